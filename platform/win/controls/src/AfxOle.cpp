// The framework's OLE data and drop objects over the in-process drag loop and the clipboard.
#include "win/AfxOle.h"
#include "win/Environment.h"

#include "base/Time.h"
#include "framework/Exceptions.h"

#include <algorithm>
#include <cstring>

namespace {

std::vector<uint8_t> BlockBytes(HGLOBAL h)
{
    std::vector<uint8_t> out;
    if (!h) return out;
    SIZE_T n = GlobalSize(h);
    const void* p = GlobalLock(h);
    if (p && n) out.assign(static_cast<const uint8_t*>(p), static_cast<const uint8_t*>(p) + n);
    GlobalUnlock(h);
    return out;
}

HGLOBAL NewBlock(const std::vector<uint8_t>& bytes)
{
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    if (!h) return nullptr;
    if (!bytes.empty()) {
        void* p = GlobalLock(h);
        std::memcpy(p, bytes.data(), bytes.size());
        GlobalUnlock(h);
    }
    return h;
}

FORMATETC DefaultEtc(CLIPFORMAT format) { return FORMATETC{format, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL}; }

// The source on the clipboard: kept alive until another source replaces it or it is flushed.
std::unique_ptr<COleDataSource>& ClipboardSource()
{
    static std::unique_ptr<COleDataSource> source;
    return source;
}

} // namespace

void ReleaseStgMedium(STGMEDIUM* medium)
{
    if (!medium) return;
    if (medium->tymed == TYMED_HGLOBAL && medium->hGlobal && !medium->pUnkForRelease) GlobalFree(medium->hGlobal);
    medium->tymed = TYMED_NULL;
    medium->hGlobal = nullptr;
    medium->pUnkForRelease = nullptr;
}

BOOL AfxOleInit() { return SUCCEEDED(OleInitialize(nullptr)); }

// COleDataSource ---------------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(COleDataSource, CCmdTarget)

COleDataSource::COleDataSource() = default;

COleDataSource::~COleDataSource()
{
    Empty();
    if (ClipboardSource().get() == this) ClipboardSource().release(); // destroyed by its owner after all
}

void COleDataSource::CacheGlobalData(CLIPFORMAT format, HGLOBAL data, LPFORMATETC etc)
{
    for (auto& [f, e] : m_entries) {
        if (f != format) continue;
        if (e.cached && e.cached != data) GlobalFree(e.cached);
        e.cached = data;
        e.etc = etc ? *etc : DefaultEtc(format);
        return;
    }
    m_entries.emplace_back(format, Entry{data, etc ? *etc : DefaultEtc(format)});
}

void COleDataSource::CacheData(CLIPFORMAT format, LPSTGMEDIUM medium, LPFORMATETC etc)
{
    if (!medium || medium->tymed != TYMED_HGLOBAL) return;
    CacheGlobalData(format, medium->hGlobal, etc);
    medium->hGlobal = nullptr; // the source owns it now
    medium->tymed = TYMED_NULL;
}

void COleDataSource::DelayRenderData(CLIPFORMAT format, LPFORMATETC etc)
{
    CacheGlobalData(format, nullptr, etc);
}

void COleDataSource::Empty()
{
    for (auto& [f, e] : m_entries)
        if (e.cached) GlobalFree(e.cached);
    m_entries.clear();
}

std::vector<CLIPFORMAT> COleDataSource::Formats() const
{
    std::vector<CLIPFORMAT> out;
    for (auto& [f, e] : m_entries) out.push_back(f);
    return out;
}

BOOL COleDataSource::OnRenderData(LPFORMATETC etc, LPSTGMEDIUM medium)
{
    if (!etc || !medium) return FALSE;
    HGLOBAL h = medium->tymed == TYMED_HGLOBAL ? medium->hGlobal : nullptr;
    if (OnRenderGlobalData(etc, &h) && h) {
        medium->tymed = TYMED_HGLOBAL;
        medium->hGlobal = h;
        medium->pUnkForRelease = nullptr;
        return TRUE;
    }
    CMemFile file;
    if (!OnRenderFileData(etc, &file)) return FALSE;
    ULONGLONG n = file.GetLength();
    std::vector<uint8_t> bytes(static_cast<size_t>(n));
    file.SeekToBegin();
    if (n) file.Read(bytes.data(), static_cast<UINT>(n));
    medium->tymed = TYMED_HGLOBAL;
    medium->hGlobal = NewBlock(bytes);
    medium->pUnkForRelease = nullptr;
    return medium->hGlobal != nullptr;
}

BOOL COleDataSource::OnRenderGlobalData(LPFORMATETC, HGLOBAL*) { return FALSE; }
BOOL COleDataSource::OnRenderFileData(LPFORMATETC, CFile*) { return FALSE; }

bool COleDataSource::Render(CLIPFORMAT format, std::vector<uint8_t>& data)
{
    for (auto& [f, e] : m_entries) {
        if (f != format) continue;
        if (e.cached) {
            data = BlockBytes(e.cached);
            return true;
        }
        FORMATETC etc = e.etc;
        STGMEDIUM medium{TYMED_HGLOBAL, nullptr, nullptr};
        if (!OnRenderData(&etc, &medium) || medium.tymed != TYMED_HGLOBAL || !medium.hGlobal) return false;
        data = BlockBytes(medium.hGlobal);
        ReleaseStgMedium(&medium);
        return true;
    }
    return false;
}

HRESULT COleDataSource::Adapter::GetData(CLIPFORMAT format, std::vector<uint8_t>& data)
{
    return m_owner->Render(format, data) ? S_OK : DV_E_FORMATETC;
}

HRESULT COleDataSource::Adapter::QueryGetData(CLIPFORMAT format)
{
    for (auto& [f, e] : m_owner->m_entries)
        if (f == format) return S_OK;
    return DV_E_FORMATETC;
}

DROPEFFECT COleDataSource::DoDragDrop(DWORD effects, LPCRECT startRect, COleDropSource* dropSource)
{
    COleDropSource fallback;
    COleDropSource* source = dropSource ? dropSource : &fallback;
    // The gesture started where the message that led here happened (the press, or the move
    // that made a control report a drag), not where the pointer may be by now.
    DWORD pos = GetMessagePos();
    POINT at{GET_X_LPARAM(pos), GET_Y_LPARAM(pos)};
    if (startRect) {
        source->m_rectStartDrag = *startRect;
    } else {
        int cx = GetSystemMetrics(SM_CXDRAG), cy = GetSystemMetrics(SM_CYDRAG);
        source->m_rectStartDrag = CRect(at.x - cx, at.y - cy, at.x + cx + 1, at.y + cy + 1);
    }
    // The window the drag starts from: the one that has the mouse, or the one under it.
    HWND from = GetCapture();
    if (!from) from = WindowFromPoint(at);
    if (!source->OnBeginDrag(CWnd::FromHandle(from))) return DROPEFFECT_NONE;

    struct Bridge : IDropSource {
        COleDropSource* s;
        HRESULT QueryContinueDrag(BOOL escape, DWORD keys) override { return s->QueryContinueDrag(escape, keys); }
        HRESULT GiveFeedback(DROPEFFECT e) override { return s->GiveFeedback(e); }
    } bridge;
    bridge.s = source;
    DWORD effect = DROPEFFECT_NONE;
    HRESULT hr = ::DoDragDrop(GetDataObject(), &bridge, effects, &effect);
    return hr == DRAGDROP_S_DROP ? effect : DROPEFFECT_NONE;
}

void COleDataSource::SetClipboard()
{
    if (!OpenClipboard(nullptr)) AfxThrowOleException(CLIPBRD_E_CANT_OPEN);
    EmptyClipboard();
    for (CLIPFORMAT f : Formats()) {
        std::vector<uint8_t> bytes;
        if (!Render(f, bytes)) continue;
        if (HGLOBAL h = NewBlock(bytes)) SetClipboardData(f, h);
    }
    CloseClipboard();
    if (ClipboardSource().get() != this) ClipboardSource().reset(this);
}

COleDataSource* COleDataSource::GetClipboardOwner() { return ClipboardSource().get(); }

void COleDataSource::FlushClipboard()
{
    // The clipboard already holds copies of every format: only the source goes.
    ClipboardSource().reset();
}

// COleDataObject ---------------------------------------------------------------------------------

COleDataObject::~COleDataObject() { Release(); }

void COleDataObject::Attach(IDataObject* data, BOOL)
{
    Release();
    m_data = data;
}

IDataObject* COleDataObject::Detach()
{
    IDataObject* d = m_data;
    m_data = nullptr;
    return d;
}

void COleDataObject::Release()
{
    m_data = nullptr;
    m_clipboard.reset();
    m_enum.clear();
    m_next = 0;
}

BOOL COleDataObject::AttachClipboard()
{
    Release();
    if (!OpenClipboard(nullptr)) return FALSE;
    auto copy = std::make_unique<win::MemoryDataObject>();
    for (UINT f = EnumClipboardFormats(0); f; f = EnumClipboardFormats(f))
        if (HANDLE h = GetClipboardData(f)) copy->Set(static_cast<CLIPFORMAT>(f), BlockBytes(h));
    CloseClipboard();
    m_clipboard = std::move(copy);
    m_data = m_clipboard.get();
    return TRUE;
}

BOOL COleDataObject::IsDataAvailable(CLIPFORMAT format, LPFORMATETC)
{
    return m_data && m_data->QueryGetData(format) == S_OK;
}

HGLOBAL COleDataObject::GetGlobalData(CLIPFORMAT format, LPFORMATETC)
{
    std::vector<uint8_t> bytes;
    if (!m_data || m_data->GetData(format, bytes) != S_OK) return nullptr;
    return NewBlock(bytes);
}

BOOL COleDataObject::GetData(CLIPFORMAT format, LPSTGMEDIUM medium, LPFORMATETC etc)
{
    if (!medium) return FALSE;
    HGLOBAL h = GetGlobalData(format, etc);
    if (!h) return FALSE;
    *medium = STGMEDIUM{TYMED_HGLOBAL, h, nullptr};
    return TRUE;
}

void COleDataObject::BeginEnumFormats()
{
    m_enum = m_data ? m_data->Formats() : std::vector<CLIPFORMAT>{};
    m_next = 0;
}

BOOL COleDataObject::GetNextFormat(LPFORMATETC etc)
{
    if (!etc || m_next >= m_enum.size()) return FALSE;
    *etc = DefaultEtc(m_enum[m_next++]);
    return TRUE;
}

// COleDropSource ---------------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(COleDropSource, CCmdTarget)

SCODE COleDropSource::QueryContinueDrag(BOOL escapePressed, DWORD keyState)
{
    if (escapePressed || (m_dwButtonCancel && (keyState & m_dwButtonCancel))) return DRAGDROP_S_CANCEL;
    DWORD drop = m_dwButtonDrop ? m_dwButtonDrop : (MK_LBUTTON | MK_RBUTTON);
    if (!(keyState & drop)) return DRAGDROP_S_DROP;
    return S_OK;
}

SCODE COleDropSource::GiveFeedback(DROPEFFECT) { return DRAGDROP_S_USEDEFAULTCURSORS; }

BOOL COleDropSource::OnBeginDrag(CWnd* wnd)
{
    m_bDragStarted = FALSE;
    // The button held drops; the other one cancels.
    m_dwButtonDrop = m_dwButtonCancel = 0;
    if (GetKeyState(VK_LBUTTON) < 0) {
        m_dwButtonDrop = MK_LBUTTON;
        m_dwButtonCancel = MK_RBUTTON;
    } else if (GetKeyState(VK_RBUTTON) < 0) {
        m_dwButtonDrop = MK_RBUTTON;
        m_dwButtonCancel = MK_LBUTTON;
    } else {
        return FALSE; // the button is already up: there is nothing to drag
    }
    HWND h = wnd ? wnd->GetSafeHwnd() : nullptr;
    if (!h) return FALSE;
    constexpr UINT_PTR kTimer = 0x7D1A;
    DWORD started = GetTickCount();
    SetCapture(h);
    SetTimer(h, kTimer, kDragDelay, nullptr);
    MSG msg;
    bool done = false;
    while (!done && GetCapture() == h) {
        if (!PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
            WaitMessage();
            continue;
        }
        if (msg.message == WM_QUIT) break; // left for the loop that owns it
        // The move that starts the drag stays queued, for the drag loop to begin with.
        if (msg.message == WM_MOUSEMOVE && !m_rectStartDrag.PtInRect(msg.pt)) {
            m_bDragStarted = TRUE;
            break;
        }
        PeekMessage(&msg, nullptr, msg.message, msg.message, PM_REMOVE);
        switch (msg.message) {
        case WM_MOUSEMOVE:
            break;
        case WM_TIMER:
            if (msg.hwnd == h && msg.wParam == kTimer) {
                if (GetTickCount() - started >= kDragDelay) m_bDragStarted = done = true;
            } else {
                DispatchMessage(&msg);
            }
            break;
        case WM_LBUTTONUP:
        case WM_RBUTTONUP:
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN:
            done = true; // released, or the other button: no drag
            break;
        case WM_KEYDOWN:
            if (msg.wParam == VK_ESCAPE) done = true;
            break;
        default:
            if (msg.message >= WM_MOUSEFIRST && msg.message <= WM_MOUSELAST) break;
            TranslateMessage(&msg);
            DispatchMessage(&msg);
            break;
        }
    }
    KillTimer(h, kTimer);
    if (GetCapture() == h) ReleaseCapture();
    return m_bDragStarted;
}

// COleDropTarget ---------------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(COleDropTarget, CCmdTarget)

COleDropTarget::COleDropTarget() = default;

COleDropTarget::~COleDropTarget() { Revoke(); }

BOOL COleDropTarget::Register(CWnd* wnd)
{
    HWND h = wnd ? wnd->GetSafeHwnd() : nullptr;
    if (!h || m_hWnd) return FALSE;
    if (RegisterDragDrop(h, &m_adapter) != S_OK) return FALSE;
    m_hWnd = h;
    return TRUE;
}

void COleDropTarget::Revoke()
{
    if (!m_hWnd) return;
    RevokeDragDrop(m_hWnd);
    m_hWnd = nullptr;
}

namespace {

CView* AsView(CWnd* wnd) { return wnd && wnd->IsKindOf(RUNTIME_CLASS(CView)) ? static_cast<CView*>(wnd) : nullptr; }

// Whether the bar can still move one line in 'direction' (-1 back, 1 on).
bool CanScroll(HWND h, int bar, int direction)
{
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = SIF_ALL;
    if (!GetScrollInfo(h, bar, &si)) return false;
    int last = si.nMax - std::max(static_cast<int>(si.nPage) - 1, 0);
    return direction < 0 ? si.nPos > si.nMin : si.nPos < last;
}

} // namespace

DROPEFFECT COleDropTarget::OnDragEnter(CWnd* wnd, COleDataObject* data, DWORD keyState, CPoint point)
{
    CView* view = AsView(wnd);
    return view ? view->OnDragEnter(data, keyState, point) : DROPEFFECT_NONE;
}

DROPEFFECT COleDropTarget::OnDragOver(CWnd* wnd, COleDataObject* data, DWORD keyState, CPoint point)
{
    CView* view = AsView(wnd);
    return view ? view->OnDragOver(data, keyState, point) : DROPEFFECT_NONE;
}

void COleDropTarget::OnDragLeave(CWnd* wnd)
{
    if (CView* view = AsView(wnd)) view->OnDragLeave();
}

BOOL COleDropTarget::OnDrop(CWnd* wnd, COleDataObject* data, DROPEFFECT dropEffect, CPoint point)
{
    CView* view = AsView(wnd);
    return view ? view->OnDrop(data, dropEffect, point) : FALSE;
}

DROPEFFECT COleDropTarget::OnDropEx(CWnd* wnd, COleDataObject* data, DROPEFFECT dropDefault, DROPEFFECT dropList, CPoint point)
{
    CView* view = AsView(wnd);
    return view ? view->OnDropEx(data, dropDefault, dropList, point) : static_cast<DROPEFFECT>(-1);
}

DROPEFFECT COleDropTarget::OnDragScroll(CWnd* wnd, DWORD keyState, CPoint point)
{
    CView* view = AsView(wnd);
    if (!view) return DROPEFFECT_NONE;
    DROPEFFECT e = view->OnDragScroll(keyState, point);
    return e == DROPEFFECT_SCROLL ? ScrollNearEdges(wnd, keyState, point) : e;
}

DROPEFFECT COleDropTarget::ScrollNearEdges(CWnd* wnd, DWORD keyState, CPoint point)
{
    HWND h = wnd->GetSafeHwnd();
    RECT client{};
    GetClientRect(h, &client);
    CRect outer(client), inner(client);
    inner.DeflateRect(kScrollInset, kScrollInset);
    int dx = 0, dy = 0;
    if (outer.PtInRect(point) && !inner.PtInRect(point)) {
        LONG style = GetWindowLong(h, GWL_STYLE);
        if (style & WS_VSCROLL) dy = point.y < inner.top ? -1 : point.y >= inner.bottom ? 1 : 0;
        if (style & WS_HSCROLL) dx = point.x < inner.left ? -1 : point.x >= inner.right ? 1 : 0;
        if (dy && !CanScroll(h, SB_VERT, dy)) dy = 0;
        if (dx && !CanScroll(h, SB_HORZ, dx)) dx = 0;
    }
    if (!dx && !dy) {
        m_scrolling = false;
        return DROPEFFECT_NONE;
    }
    DWORD now = win::TimerClock();
    if (!m_scrolling) {
        m_scrolling = true;
        m_scrollTick = now;
        m_scrollWait = kScrollDelay;
    } else if (now - m_scrollTick >= m_scrollWait) {
        if (dy) SendMessage(h, WM_VSCROLL, MAKEWPARAM(dy < 0 ? SB_LINEUP : SB_LINEDOWN, 0), 0);
        if (dx) SendMessage(h, WM_HSCROLL, MAKEWPARAM(dx < 0 ? SB_LINELEFT : SB_LINERIGHT, 0), 0);
        m_scrollTick = now;
        m_scrollWait = kScrollInterval;
    }
    // What a drop here would do, as the drag loop shows it while the view scrolls.
    return DROPEFFECT_SCROLL | ((keyState & MK_CONTROL) ? DROPEFFECT_COPY : DROPEFFECT_MOVE);
}

CPoint COleDropTarget::Adapter::Client(POINTL pt) const
{
    POINT p{pt.x, pt.y};
    ScreenToClient(m_owner->m_hWnd, &p);
    return CPoint(p.x, p.y);
}

HRESULT COleDropTarget::Adapter::DragEnter(IDataObject* data, DWORD keyState, POINTL pt, DWORD* effect)
{
    COleDropTarget* t = m_owner;
    CWnd* wnd = CWnd::FromHandle(t->m_hWnd);
    t->m_data.Attach(data, FALSE);
    DWORD allowed = *effect;
    t->m_scrolling = false;
    // The window always learns that a drag came in, even one that enters through the band
    // where it scrolls: what it sets up there, its leave or drop undoes.
    DROPEFFECT scroll = t->OnDragScroll(wnd, keyState, Client(pt));
    DROPEFFECT entered = t->OnDragEnter(wnd, &t->m_data, keyState, Client(pt));
    DROPEFFECT e = (scroll & DROPEFFECT_SCROLL) ? scroll : entered;
    t->m_lastEffect = e & (allowed | DROPEFFECT_SCROLL);
    *effect = t->m_lastEffect;
    return S_OK;
}

HRESULT COleDropTarget::Adapter::DragOver(DWORD keyState, POINTL pt, DWORD* effect)
{
    COleDropTarget* t = m_owner;
    CWnd* wnd = CWnd::FromHandle(t->m_hWnd);
    DWORD allowed = *effect;
    DROPEFFECT scroll = t->OnDragScroll(wnd, keyState, Client(pt));
    DROPEFFECT e = (scroll & DROPEFFECT_SCROLL) ? scroll : t->OnDragOver(wnd, &t->m_data, keyState, Client(pt));
    t->m_lastEffect = e & (allowed | DROPEFFECT_SCROLL);
    *effect = t->m_lastEffect;
    return S_OK;
}

HRESULT COleDropTarget::Adapter::DragLeave()
{
    COleDropTarget* t = m_owner;
    t->OnDragLeave(CWnd::FromHandle(t->m_hWnd));
    t->m_data.Release();
    return S_OK;
}

HRESULT COleDropTarget::Adapter::Drop(IDataObject* data, DWORD keyState, POINTL pt, DWORD* effect)
{
    COleDropTarget* t = m_owner;
    CWnd* wnd = CWnd::FromHandle(t->m_hWnd);
    t->m_data.Attach(data, FALSE);
    (void)keyState;
    DROPEFFECT list = *effect | (t->m_lastEffect & ~DROPEFFECT_SCROLL);
    DROPEFFECT def = t->m_lastEffect & ~DROPEFFECT_SCROLL;
    DROPEFFECT taken = t->OnDropEx(wnd, &t->m_data, def, list, Client(pt));
    if (taken == static_cast<DROPEFFECT>(-1)) taken = t->OnDrop(wnd, &t->m_data, def, Client(pt)) ? def : DROPEFFECT_NONE;
    *effect = taken;
    t->m_data.Release();
    t->m_lastEffect = DROPEFFECT_NONE;
    return S_OK;
}
