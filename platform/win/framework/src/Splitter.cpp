#include "winfw/Splitter.h"

#include <algorithm>

IMPLEMENT_DYNAMIC(CSplitterWnd, CWnd)

BOOL CSplitterWnd::CreateStatic(CWnd* parent, int rows, int cols, DWORD style, UINT id)
{
    if (rows < 1 || cols < 1 || rows > 16 || cols > 16) return FALSE;
    m_nRows = rows;
    m_nCols = cols;
    m_rows.assign(static_cast<size_t>(rows), RowColInfo{});
    m_cols.assign(static_cast<size_t>(cols), RowColInfo{});
    RECT rc{0, 0, 0, 0};
    if (parent) ::GetClientRect(parent->m_hWnd, &rc);
    return CreateEx(0, AfxRegisterWndClass(CS_DBLCLKS, nullptr, ::GetSysColorBrush(COLOR_BTNFACE)), u"",
                    style | WS_CHILD | WS_CLIPCHILDREN, rc, parent, id);
}

BOOL CSplitterWnd::CreateView(int row, int col, CRuntimeClass* viewClass, SIZE initialSize, CCreateContext* context)
{
    if (row < 0 || row >= m_nRows || col < 0 || col >= m_nCols || GetPane(row, col)) return FALSE;
    m_cols[static_cast<size_t>(col)].idealSize = initialSize.cx;
    m_rows[static_cast<size_t>(row)].idealSize = initialSize.cy;
    CCreateContext local;
    if (!context) context = &local;
    CRuntimeClass* saved = context->m_pNewViewClass;
    context->m_pNewViewClass = viewClass;
    CObject* obj = viewClass ? viewClass->CreateObject() : nullptr;
    auto* wnd = dynamic_cast<CWnd*>(obj);
    context->m_pNewViewClass = saved;
    if (!wnd) {
        delete obj;
        return FALSE;
    }
    RECT rc{0, 0, initialSize.cx, initialSize.cy};
    if (!wnd->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, rc, this, static_cast<UINT>(IdFromRowCol(row, col)), context))
        return FALSE; // the view deleted itself
    RecalcLayout();
    return TRUE;
}

void CSplitterWnd::SetRowInfo(int row, int ideal, int min)
{
    if (row < 0 || row >= m_nRows) return;
    m_rows[static_cast<size_t>(row)].idealSize = std::max(0, ideal);
    m_rows[static_cast<size_t>(row)].minSize = std::max(0, min);
}

void CSplitterWnd::SetColumnInfo(int col, int ideal, int min)
{
    if (col < 0 || col >= m_nCols) return;
    m_cols[static_cast<size_t>(col)].idealSize = std::max(0, ideal);
    m_cols[static_cast<size_t>(col)].minSize = std::max(0, min);
}

void CSplitterWnd::GetRowInfo(int row, int& current, int& min) const
{
    current = m_rows.at(static_cast<size_t>(row)).currentSize;
    min = m_rows.at(static_cast<size_t>(row)).minSize;
}

void CSplitterWnd::GetColumnInfo(int col, int& current, int& min) const
{
    current = m_cols.at(static_cast<size_t>(col)).currentSize;
    min = m_cols.at(static_cast<size_t>(col)).minSize;
}

CWnd* CSplitterWnd::GetPane(int row, int col) const
{
    HWND h = ::GetDlgItem(m_hWnd, IdFromRowCol(row, col));
    return h ? CWnd::FromHandle(h) : nullptr;
}

BOOL CSplitterWnd::IsChildPane(CWnd* wnd, int* row, int* col) const
{
    if (!wnd || ::GetParent(wnd->m_hWnd) != m_hWnd) return FALSE;
    int id = wnd->GetDlgCtrlID() - static_cast<int>(AFX_IDW_PANE_FIRST);
    if (id < 0 || id / 16 >= m_nRows || id % 16 >= m_nCols) return FALSE;
    if (row) *row = id / 16;
    if (col) *col = id % 16;
    return TRUE;
}

CWnd* CSplitterWnd::GetActivePane(int* row, int* col)
{
    CWnd* view = nullptr;
    if (CFrameWnd* frame = GetParentFrame()) view = frame->GetActiveView();
    if (!view) view = CWnd::GetFocus();
    if (view && !IsChildPane(view, row, col)) view = nullptr;
    return view;
}

void CSplitterWnd::SetActivePane(int row, int col, CWnd* wnd)
{
    CWnd* pane = wnd ? wnd : GetPane(row, col);
    if (!pane) return;
    CFrameWnd* frame = GetParentFrame();
    if (frame && pane->IsKindOf(RUNTIME_CLASS(CView))) frame->SetActiveView(static_cast<CView*>(pane));
    else pane->SetFocus();
}

// Sizes along one direction: every pane but the last gets its ideal size (at least its
// minimum, and a pane below its minimum collapses to nothing); the last takes what is left.
static void Distribute(std::vector<int>& sizes, const std::vector<int>& ideal, const std::vector<int>& min, int total,
                       int bar)
{
    size_t n = ideal.size();
    sizes.assign(n, 0);
    int left = total;
    for (size_t i = 0; i < n; ++i) {
        if (i + 1 == n) {
            sizes[i] = std::max(0, left);
            break;
        }
        int s = std::min(ideal[i], std::max(0, left - bar));
        if (s < min[i]) s = 0;
        sizes[i] = s;
        left -= s + bar;
    }
}

void CSplitterWnd::RecalcLayout()
{
    if (!m_hWnd) return;
    RECT rc;
    ::GetClientRect(m_hWnd, &rc);
    std::vector<int> ideal, min, colSizes, rowSizes;
    for (auto& c : m_cols) {
        ideal.push_back(c.idealSize);
        min.push_back(c.minSize);
    }
    Distribute(colSizes, ideal, min, rc.right - 2 * m_cxBorder, m_cxSplitter);
    ideal.clear();
    min.clear();
    for (auto& r : m_rows) {
        ideal.push_back(r.idealSize);
        min.push_back(r.minSize);
    }
    Distribute(rowSizes, ideal, min, rc.bottom - 2 * m_cyBorder, m_cySplitter);
    int y = m_cyBorder;
    for (int r = 0; r < m_nRows; ++r) {
        m_rows[static_cast<size_t>(r)].currentSize = rowSizes[static_cast<size_t>(r)];
        int x = m_cxBorder;
        for (int c = 0; c < m_nCols; ++c) {
            m_cols[static_cast<size_t>(c)].currentSize = colSizes[static_cast<size_t>(c)];
            if (HWND pane = ::GetDlgItem(m_hWnd, IdFromRowCol(r, c)))
                ::MoveWindow(pane, x, y, colSizes[static_cast<size_t>(c)], rowSizes[static_cast<size_t>(r)], TRUE);
            x += colSizes[static_cast<size_t>(c)] + m_cxSplitter;
        }
        y += rowSizes[static_cast<size_t>(r)] + m_cySplitter;
    }
    Invalidate(TRUE);
}

bool CSplitterWnd::HitBar(CPoint pt, bool& vertical, int& index) const
{
    int x = m_cxBorder;
    for (int c = 0; c + 1 < m_nCols; ++c) {
        x += m_cols[static_cast<size_t>(c)].currentSize;
        if (pt.x >= x && pt.x < x + m_cxSplitter) {
            vertical = true;
            index = c;
            return true;
        }
        x += m_cxSplitter;
    }
    int y = m_cyBorder;
    for (int r = 0; r + 1 < m_nRows; ++r) {
        y += m_rows[static_cast<size_t>(r)].currentSize;
        if (pt.y >= y && pt.y < y + m_cySplitter) {
            vertical = false;
            index = r;
            return true;
        }
        y += m_cySplitter;
    }
    return false;
}

void CSplitterWnd::OnSize(UINT type, int cx, int cy)
{
    CWnd::OnSize(type, cx, cy);
    RecalcLayout();
}

void CSplitterWnd::OnLButtonDown(UINT, CPoint pt)
{
    bool vertical = false;
    int index = -1;
    if (!HitBar(pt, vertical, index)) return;
    m_tracking = true;
    m_trackVertical = vertical;
    m_trackIndex = index;
    // Where inside the bar it was grabbed, so the bar does not jump under the pointer.
    int start = vertical ? m_cxBorder : m_cyBorder;
    for (int i = 0; i < index; ++i)
        start += (vertical ? m_cols : m_rows)[static_cast<size_t>(i)].currentSize + (vertical ? m_cxSplitter : m_cySplitter);
    start += (vertical ? m_cols : m_rows)[static_cast<size_t>(index)].currentSize;
    m_trackOffset = (vertical ? pt.x : pt.y) - start;
    ::SetCapture(m_hWnd);
}

void CSplitterWnd::OnMouseMove(UINT, CPoint pt)
{
    if (!m_tracking) return;
    auto& infos = m_trackVertical ? m_cols : m_rows;
    int start = m_trackVertical ? m_cxBorder : m_cyBorder;
    for (int i = 0; i < m_trackIndex; ++i)
        start += infos[static_cast<size_t>(i)].currentSize + (m_trackVertical ? m_cxSplitter : m_cySplitter);
    int size = (m_trackVertical ? pt.x : pt.y) - m_trackOffset - start;
    infos[static_cast<size_t>(m_trackIndex)].idealSize = std::max(0, size);
    RecalcLayout();
}

void CSplitterWnd::OnLButtonUp(UINT flags, CPoint pt)
{
    if (!m_tracking) return;
    OnMouseMove(flags, pt);
    m_tracking = false;
    if (::GetCapture() == m_hWnd) ::ReleaseCapture();
}

void CSplitterWnd::OnCaptureChanged(CWnd*) { m_tracking = false; }

BOOL CSplitterWnd::OnSetCursor(CWnd* wnd, UINT hitTest, UINT message)
{
    POINT pt;
    ::GetCursorPos(&pt);
    ::ScreenToClient(m_hWnd, &pt);
    bool vertical = false;
    int index = -1;
    if (hitTest == HTCLIENT && (m_tracking || HitBar(CPoint(pt), vertical, index))) {
        bool v = m_tracking ? m_trackVertical : vertical;
        ::SetCursor(::LoadCursor(nullptr, MAKEINTRESOURCE(v ? 32644 : 32645))); // west-east / north-south
        return TRUE;
    }
    return CWnd::OnSetCursor(wnd, hitTest, message);
}

void CSplitterWnd::OnPaint()
{
    CPaintDC dc(this);
    RECT rc;
    GetClientRect(&rc);
    ::FillRect(dc, &rc, ::GetSysColorBrush(COLOR_BTNFACE));
}

BOOL CSplitterWnd::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // Commands from panes belong to the frame's route.
    if (CWnd::OnCommand(wParam, lParam)) return TRUE;
    CFrameWnd* frame = GetParentFrame();
    return frame ? static_cast<BOOL>(frame->SendMessage(WM_COMMAND, wParam, lParam)) : FALSE;
}

BOOL CSplitterWnd::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    if (CWnd::OnNotify(wParam, lParam, result)) return TRUE;
    CFrameWnd* frame = GetParentFrame();
    if (!frame) return FALSE;
    *result = frame->SendMessage(WM_NOTIFY, wParam, lParam);
    return TRUE;
}

WZ_DEFINE_MESSAGE_MAP(CSplitterWnd, CWnd)
