// CListCtrl.
#include "win/AfxListCtrl.h"

#include "ControlCommon.h"

IMPLEMENT_DYNAMIC(CListCtrl, CWnd)

CListCtrl::~CListCtrl()
{
    if (m_headerWrapper) m_headerWrapper->m_hWnd = nullptr; // the wrapper never owned the header
}

CHeaderCtrl* CListCtrl::GetHeaderCtrl() const
{
    HWND header = GetHeaderWindow();
    if (!header) return nullptr;
    if (auto* own = dynamic_cast<CHeaderCtrl*>(CWnd::FromHandlePermanent(header))) return own;
    if (!m_headerWrapper) m_headerWrapper = std::make_unique<CHeaderCtrl>();
    m_headerWrapper->m_hWnd = header;
    return m_headerWrapper.get();
}

BOOL CListCtrl::Create(DWORD style, const RECT& rc, CWnd* parent, UINT id)
{
    winctl::RegisterControlClassesOnce();
    return CWnd::Create(WC_LISTVIEW, nullptr, style, rc, parent, id);
}

BOOL CListCtrl::CreateEx(DWORD exStyle, DWORD style, const RECT& rc, CWnd* parent, UINT id)
{
    winctl::RegisterControlClassesOnce();
    return CWnd::CreateEx(exStyle, WC_LISTVIEW, nullptr, style, rc, parent, id);
}

int CListCtrl::InsertItem(int index, LPCWSTR text)
{
    return InsertItem(LVIF_TEXT, index, text, 0, 0, 0, 0);
}

int CListCtrl::InsertItem(int index, LPCWSTR text, int image)
{
    return InsertItem(LVIF_TEXT | LVIF_IMAGE, index, text, 0, 0, image, 0);
}

int CListCtrl::InsertItem(UINT mask, int index, LPCWSTR text, UINT state, UINT stateMask, int image, LPARAM lParam)
{
    LVITEMW it{};
    it.mask = mask;
    it.iItem = index;
    it.pszText = const_cast<LPWSTR>(text);
    it.state = state;
    it.stateMask = stateMask;
    it.iImage = image;
    it.lParam = lParam;
    return InsertItem(&it);
}

BOOL CListCtrl::SetItem(int index, int sub, UINT mask, LPCWSTR text, int image, UINT state, UINT stateMask, LPARAM lParam)
{
    LVITEMW it{};
    it.mask = mask;
    it.iItem = index;
    it.iSubItem = sub;
    it.pszText = const_cast<LPWSTR>(text);
    it.iImage = image;
    it.state = state;
    it.stateMask = stateMask;
    it.lParam = lParam;
    return SetItem(&it);
}

int CListCtrl::GetItemText(int index, int sub, LPWSTR buffer, int size) const
{
    LVITEMW it{};
    it.iSubItem = sub;
    it.pszText = buffer;
    it.cchTextMax = size;
    return Int(LVM_GETITEMTEXTW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&it));
}

CString CListCtrl::GetItemText(int index, int sub) const
{
    // Grow until the text fits with room to spare.
    for (int size = 256;; size *= 4) {
        CString text;
        int n = GetItemText(index, sub, text.GetBufferSetLength(size), size);
        text.ReleaseBuffer(n);
        if (n < size - 1 || size > (1 << 24)) return text;
    }
}

BOOL CListCtrl::SetItemText(int index, int sub, LPCWSTR text)
{
    LVITEMW it{};
    it.iSubItem = sub;
    it.pszText = const_cast<LPWSTR>(text);
    return static_cast<BOOL>(SendMessage(LVM_SETITEMTEXTW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&it)));
}

DWORD_PTR CListCtrl::GetItemData(int index) const
{
    LVITEMW it{};
    it.mask = LVIF_PARAM;
    it.iItem = index;
    return GetItem(&it) ? static_cast<DWORD_PTR>(it.lParam) : 0;
}

BOOL CListCtrl::SetItemData(int index, DWORD_PTR data)
{
    return SetItem(index, 0, LVIF_PARAM, nullptr, 0, 0, 0, static_cast<LPARAM>(data));
}

BOOL CListCtrl::SetItemState(int index, UINT state, UINT mask)
{
    LVITEMW it{};
    it.state = state;
    it.stateMask = mask;
    return SetItemState(index, &it);
}

POSITION CListCtrl::GetFirstSelectedItemPosition() const
{
    int first = GetNextItem(-1, LVNI_SELECTED);
    return first < 0 ? nullptr : reinterpret_cast<POSITION>(static_cast<intptr_t>(first) + 1);
}

int CListCtrl::GetNextSelectedItem(POSITION& pos) const
{
    int index = static_cast<int>(reinterpret_cast<intptr_t>(pos)) - 1;
    int next = GetNextItem(index, LVNI_SELECTED);
    pos = next < 0 ? nullptr : reinterpret_cast<POSITION>(static_cast<intptr_t>(next) + 1);
    return index;
}

BOOL CListCtrl::SortItems(PFNLVCOMPARE compare, DWORD_PTR data)
{
    return static_cast<BOOL>(SendMessage(LVM_SORTITEMS, static_cast<WPARAM>(data), reinterpret_cast<LPARAM>(compare)));
}

BOOL CListCtrl::SortItemsEx(PFNLVCOMPARE compare, DWORD_PTR data)
{
    return static_cast<BOOL>(SendMessage(LVM_SORTITEMSEX, static_cast<WPARAM>(data), reinterpret_cast<LPARAM>(compare)));
}

BOOL CListCtrl::GetItemRect(int index, LPRECT rc, UINT code) const
{
    if (!rc) return FALSE;
    rc->left = static_cast<LONG>(code);
    return static_cast<BOOL>(SendMessage(LVM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(rc)));
}

BOOL CListCtrl::GetSubItemRect(int index, int sub, int area, CRect& rc) const
{
    rc.left = area;
    rc.top = sub;
    return static_cast<BOOL>(SendMessage(LVM_GETSUBITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(static_cast<RECT*>(&rc))));
}

int CListCtrl::HitTest(CPoint pt, UINT* flags) const
{
    LVHITTESTINFO info{};
    info.pt = pt;
    int r = HitTest(&info);
    if (flags) *flags = info.flags;
    return r;
}

CSize CListCtrl::SetIconSpacing(int cx, int cy)
{
    DWORD old = static_cast<DWORD>(SendMessage(LVM_SETICONSPACING, 0, MAKELPARAM(cx, cy)));
    return CSize(LOWORD(old), HIWORD(old));
}

int CListCtrl::InsertColumn(int index, LPCWSTR heading, int format, int width, int subItem)
{
    LVCOLUMNW col{};
    col.mask = LVCF_TEXT | LVCF_FMT;
    col.pszText = const_cast<LPWSTR>(heading);
    col.fmt = format;
    if (width != -1) {
        col.mask |= LVCF_WIDTH;
        col.cx = width;
    }
    if (subItem != -1) {
        col.mask |= LVCF_SUBITEM;
        col.iSubItem = subItem;
    }
    return InsertColumn(index, &col);
}

CImageList* CListCtrl::SetImageList(CImageList* list, int which)
{
    auto old = reinterpret_cast<HIMAGELIST>(
        SendMessage(LVM_SETIMAGELIST, static_cast<WPARAM>(which), reinterpret_cast<LPARAM>(list ? list->GetSafeHandle() : nullptr)));
    return CImageList::FromHandle(old);
}

CImageList* CListCtrl::GetImageList(int which) const
{
    return CImageList::FromHandle(reinterpret_cast<HIMAGELIST>(SendMessage(LVM_GETIMAGELIST, static_cast<WPARAM>(which))));
}

CImageList* CListCtrl::CreateDragImage(int index, LPPOINT corner)
{
    auto h = reinterpret_cast<HIMAGELIST>(SendMessage(LVM_CREATEDRAGIMAGE, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(corner)));
    if (!h) return nullptr;
    auto* list = new CImageList;
    list->Attach(h);
    return list;
}

BOOL CListCtrl::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    if (message == WM_DRAWITEM) {
        DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
        if (result) *result = TRUE;
        return TRUE;
    }
    return CWnd::OnChildNotify(message, wParam, lParam, result);
}
