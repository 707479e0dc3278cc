// The framework's control objects: creation through the control classes, the member functions
// that need more than one message, and owner draw handed back to the object.
#include "win/AfxControls.h"

#include "ControlCommon.h"

#include <algorithm>

IMPLEMENT_DYNAMIC(CStatic, CWnd)
IMPLEMENT_DYNAMIC(CButton, CWnd)
IMPLEMENT_DYNAMIC(CEdit, CWnd)
IMPLEMENT_DYNAMIC(CProgressCtrl, CWnd)
IMPLEMENT_DYNAMIC(CToolTipCtrl, CWnd)
IMPLEMENT_DYNAMIC(CHeaderCtrl, CWnd)
IMPLEMENT_DYNAMIC(CTreeCtrl, CWnd)
IMPLEMENT_DYNAMIC(CSpinButtonCtrl, CWnd)
IMPLEMENT_DYNAMIC(CStatusBarCtrl, CWnd)
IMPLEMENT_DYNAMIC(CTabCtrl, CWnd)

namespace {

BOOL CreateControl(CWnd* self, LPCWSTR cls, LPCWSTR text, DWORD style, const RECT& rc, CWnd* parent, UINT id)
{
    winctl::RegisterControlClassesOnce();
    return self->CWnd::Create(cls, text, style, rc, parent, id);
}

// The owner left WM_DRAWITEM to the control: the object draws.
template <class T>
bool DrawItemNotify(T* self, UINT message, LPARAM lParam, LRESULT* result)
{
    if (message != WM_DRAWITEM) return false;
    self->DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
    if (result) *result = TRUE;
    return true;
}

} // namespace

// Static ------------------------------------------------------------------------------------------

BOOL CStatic::Create(LPCWSTR text, DWORD style, const RECT& rc, CWnd* parent, UINT id)
{
    return CreateControl(this, WC_STATIC, text, style, rc, parent, id);
}

void CStatic::DrawItem(LPDRAWITEMSTRUCT) {}

BOOL CStatic::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    if (DrawItemNotify(this, message, lParam, result)) return TRUE;
    return CWnd::OnChildNotify(message, wParam, lParam, result);
}

// Button ------------------------------------------------------------------------------------------

BOOL CButton::Create(LPCWSTR caption, DWORD style, const RECT& rc, CWnd* parent, UINT id)
{
    return CreateControl(this, WC_BUTTON, caption, style, rc, parent, id);
}

void CButton::DrawItem(LPDRAWITEMSTRUCT) {}

BOOL CButton::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    if (DrawItemNotify(this, message, lParam, result)) return TRUE;
    return CWnd::OnChildNotify(message, wParam, lParam, result);
}

// Edit --------------------------------------------------------------------------------------------

BOOL CEdit::Create(DWORD style, const RECT& rc, CWnd* parent, UINT id)
{
    return CreateControl(this, WC_EDIT, nullptr, style, rc, parent, id);
}

DWORD CEdit::GetSel() const { return static_cast<DWORD>(SendMessage(EM_GETSEL)); }

void CEdit::GetSel(int& start, int& end) const
{
    DWORD a = 0, b = 0;
    SendMessage(EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
    start = static_cast<int>(a);
    end = static_cast<int>(b);
}

void CEdit::SetSel(int start, int end, BOOL noScroll)
{
    SendMessage(EM_SETSEL, static_cast<WPARAM>(start), end);
    if (!noScroll) SendMessage(EM_SCROLLCARET);
}

void CEdit::SetSel(DWORD selection, BOOL noScroll)
{
    SetSel(static_cast<short>(LOWORD(selection)), static_cast<short>(HIWORD(selection)), noScroll);
}

CString CEdit::GetCueBanner() const
{
    WCHAR buffer[256] = {};
    if (!SendMessage(EM_GETCUEBANNER, reinterpret_cast<WPARAM>(buffer), 256)) return CString();
    return CString(buffer);
}

int CEdit::GetLine(int index, LPWSTR buffer, int maxLength) const
{
    if (!buffer || maxLength <= 0) return 0;
    // The message takes the buffer's size in its first character.
    *reinterpret_cast<WORD*>(buffer) = static_cast<WORD>(std::min(maxLength, 0xFFFF));
    return static_cast<int>(SendMessage(EM_GETLINE, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(buffer)));
}

CString CEdit::GetLine(int index) const
{
    int start = LineIndex(index);
    if (start < 0) return CString();
    int length = LineLength(start);
    CString text;
    LPWSTR buffer = text.GetBufferSetLength(std::max(length, 1));
    int n = GetLine(index, buffer, std::max(length, 1));
    text.ReleaseBuffer(std::min(n, length));
    return text;
}

CPoint CEdit::PosFromChar(UINT index) const
{
    LRESULT r = SendMessage(EM_POSFROMCHAR, index);
    if (r == -1) return CPoint(-1, -1);
    return CPoint(static_cast<short>(LOWORD(static_cast<uintptr_t>(r))), static_cast<short>(HIWORD(static_cast<uintptr_t>(r))));
}

// Progress ----------------------------------------------------------------------------------------

BOOL CProgressCtrl::Create(DWORD style, const RECT& rc, CWnd* parent, UINT id)
{
    return CreateControl(this, PROGRESS_CLASS, nullptr, style, rc, parent, id);
}

void CProgressCtrl::GetRange(int& lower, int& upper) const
{
    PBRANGE range{};
    SendMessage(PBM_GETRANGE, TRUE, reinterpret_cast<LPARAM>(&range));
    lower = range.iLow;
    upper = range.iHigh;
}

// Tooltip -----------------------------------------------------------------------------------------

BOOL CToolTipCtrl::Create(CWnd* parent, DWORD style)
{
    winctl::RegisterControlClassesOnce();
    return CreateEx(0, TOOLTIPS_CLASS, nullptr, WS_POPUP | style, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                    CW_USEDEFAULT, parent ? parent->GetSafeHwnd() : nullptr, nullptr);
}

void CToolTipCtrl::FillInToolInfo(TOOLINFOW& info, CWnd* wnd, UINT_PTR toolId)
{
    info = TOOLINFOW{};
    info.cbSize = sizeof info;
    HWND hwnd = wnd ? wnd->GetSafeHwnd() : nullptr;
    if (toolId == 0) {
        // The whole window is the tool; its parent hears about it.
        info.hwnd = hwnd ? ::GetParent(hwnd) : nullptr;
        info.uFlags = TTF_IDISHWND;
        info.uId = reinterpret_cast<UINT_PTR>(hwnd);
    } else {
        info.hwnd = hwnd;
        info.uId = toolId;
    }
}

BOOL CToolTipCtrl::AddTool(CWnd* wnd, LPCWSTR text, LPCRECT rc, UINT_PTR toolId)
{
    if (!wnd || (rc && toolId == 0)) return FALSE;
    TOOLINFOW info;
    FillInToolInfo(info, wnd, toolId);
    if (rc) info.rect = *rc;
    info.uFlags |= TTF_SUBCLASS;
    info.lpszText = const_cast<LPWSTR>(text);
    return SendMessage(TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&info)) != 0;
}

BOOL CToolTipCtrl::AddTool(CWnd* wnd, UINT textId, LPCRECT rc, UINT_PTR toolId)
{
    CString text;
    if (!text.LoadString(textId)) return FALSE;
    return AddTool(wnd, static_cast<LPCWSTR>(text), rc, toolId);
}

void CToolTipCtrl::DelTool(CWnd* wnd, UINT_PTR toolId)
{
    TOOLINFOW info;
    FillInToolInfo(info, wnd, toolId);
    SendMessage(TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&info));
}

BOOL CToolTipCtrl::GetToolInfo(TOOLINFOW& info, CWnd* wnd, UINT_PTR toolId) const
{
    FillInToolInfo(info, wnd, toolId);
    // The text is not asked for: a tool's text can be longer than any fixed buffer.
    info.lpszText = nullptr;
    return SendMessage(TTM_GETTOOLINFOW, 0, reinterpret_cast<LPARAM>(&info)) != 0;
}

void CToolTipCtrl::SetToolRect(CWnd* wnd, UINT_PTR toolId, LPCRECT rc)
{
    if (!rc) return;
    TOOLINFOW info;
    FillInToolInfo(info, wnd, toolId);
    info.rect = *rc;
    SendMessage(TTM_NEWTOOLRECTW, 0, reinterpret_cast<LPARAM>(&info));
}

void CToolTipCtrl::UpdateTipText(LPCWSTR text, CWnd* wnd, UINT_PTR toolId)
{
    TOOLINFOW info;
    FillInToolInfo(info, wnd, toolId);
    info.lpszText = const_cast<LPWSTR>(text);
    SendMessage(TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&info));
}

void CToolTipCtrl::GetText(CString& text, CWnd* wnd, UINT_PTR toolId) const
{
    TOOLINFOW info;
    FillInToolInfo(info, wnd, toolId);
    WCHAR buffer[1024] = {};
    info.lpszText = buffer;
    SendMessage(TTM_GETTEXTW, 1024, reinterpret_cast<LPARAM>(&info));
    text = buffer;
}

// Header ------------------------------------------------------------------------------------------

BOOL CHeaderCtrl::Create(DWORD style, const RECT& rc, CWnd* parent, UINT id)
{
    return CreateControl(this, WC_HEADER, nullptr, style, rc, parent, id);
}

void CHeaderCtrl::DrawItem(LPDRAWITEMSTRUCT) {}

namespace {
CImageList* ListObject(LRESULT list) { return list ? CImageList::FromHandle(reinterpret_cast<HIMAGELIST>(list)) : nullptr; }
LPARAM ListHandle(CImageList* list) { return reinterpret_cast<LPARAM>(list ? list->GetSafeHandle() : nullptr); }
} // namespace

CImageList* CHeaderCtrl::SetImageList(CImageList* list) { return ListObject(SendMessage(HDM_SETIMAGELIST, 0, ListHandle(list))); }
CImageList* CHeaderCtrl::GetImageList() const { return ListObject(SendMessage(HDM_GETIMAGELIST)); }

BOOL CHeaderCtrl::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    if (DrawItemNotify(this, message, lParam, result)) return TRUE;
    return CWnd::OnChildNotify(message, wParam, lParam, result);
}

// Tree view ---------------------------------------------------------------------------------------

BOOL CTreeCtrl::Create(DWORD style, const RECT& rc, CWnd* parent, UINT id)
{
    return CreateControl(this, WC_TREEVIEW, nullptr, style, rc, parent, id);
}

HTREEITEM CTreeCtrl::InsertItem(const TVINSERTSTRUCTW* insert)
{
    return reinterpret_cast<HTREEITEM>(SendMessage(TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(insert)));
}

HTREEITEM CTreeCtrl::InsertItem(UINT mask, LPCWSTR text, int image, int selectedImage, UINT state, UINT stateMask,
                                LPARAM param, HTREEITEM parent, HTREEITEM after)
{
    TVINSERTSTRUCTW ins{};
    ins.hParent = parent;
    ins.hInsertAfter = after;
    ins.item.mask = mask;
    ins.item.pszText = const_cast<LPWSTR>(text);
    ins.item.iImage = image;
    ins.item.iSelectedImage = selectedImage;
    ins.item.state = state;
    ins.item.stateMask = stateMask;
    ins.item.lParam = param;
    return InsertItem(&ins);
}

HTREEITEM CTreeCtrl::InsertItem(LPCWSTR text, HTREEITEM parent, HTREEITEM after)
{
    return InsertItem(TVIF_TEXT, text, 0, 0, 0, 0, 0, parent, after);
}

HTREEITEM CTreeCtrl::InsertItem(LPCWSTR text, int image, int selectedImage, HTREEITEM parent, HTREEITEM after)
{
    return InsertItem(TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE, text, image, selectedImage, 0, 0, 0, parent, after);
}

BOOL CTreeCtrl::ItemHasChildren(HTREEITEM item) const
{
    TVITEMW tv{};
    tv.mask = TVIF_CHILDREN | TVIF_HANDLE;
    tv.hItem = item;
    return GetItem(&tv) && tv.cChildren != 0;
}

CString CTreeCtrl::GetItemText(HTREEITEM item) const
{
    // Grows the buffer until the text fits, as a text can be of any length.
    for (int size = 256;; size *= 4) {
        CString text;
        TVITEMW tv{};
        tv.mask = TVIF_TEXT | TVIF_HANDLE;
        tv.hItem = item;
        tv.pszText = text.GetBufferSetLength(size);
        tv.cchTextMax = size;
        if (!GetItem(&tv)) return CString();
        text.ReleaseBuffer();
        if (text.GetLength() < size - 1 || size > (1 << 24)) return text;
    }
}

BOOL CTreeCtrl::SetItemText(HTREEITEM item, LPCWSTR text)
{
    TVITEMW tv{};
    tv.mask = TVIF_TEXT | TVIF_HANDLE;
    tv.hItem = item;
    tv.pszText = const_cast<LPWSTR>(text);
    return SetItem(&tv);
}

DWORD_PTR CTreeCtrl::GetItemData(HTREEITEM item) const
{
    TVITEMW tv{};
    tv.mask = TVIF_PARAM | TVIF_HANDLE;
    tv.hItem = item;
    return GetItem(&tv) ? static_cast<DWORD_PTR>(tv.lParam) : 0;
}

BOOL CTreeCtrl::SetItemData(HTREEITEM item, DWORD_PTR data)
{
    TVITEMW tv{};
    tv.mask = TVIF_PARAM | TVIF_HANDLE;
    tv.hItem = item;
    tv.lParam = static_cast<LPARAM>(data);
    return SetItem(&tv);
}

UINT CTreeCtrl::GetItemState(HTREEITEM item, UINT stateMask) const
{
    TVITEMW tv{};
    tv.mask = TVIF_STATE | TVIF_HANDLE;
    tv.hItem = item;
    tv.stateMask = stateMask;
    return GetItem(&tv) ? (tv.state & stateMask) : 0;
}

BOOL CTreeCtrl::SetItemState(HTREEITEM item, UINT state, UINT stateMask)
{
    TVITEMW tv{};
    tv.mask = TVIF_STATE | TVIF_HANDLE;
    tv.hItem = item;
    tv.state = state;
    tv.stateMask = stateMask;
    return SetItem(&tv);
}

BOOL CTreeCtrl::GetItemImage(HTREEITEM item, int& image, int& selectedImage) const
{
    TVITEMW tv{};
    tv.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_HANDLE;
    tv.hItem = item;
    if (!GetItem(&tv)) return FALSE;
    image = tv.iImage;
    selectedImage = tv.iSelectedImage;
    return TRUE;
}

BOOL CTreeCtrl::SetItemImage(HTREEITEM item, int image, int selectedImage)
{
    TVITEMW tv{};
    tv.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_HANDLE;
    tv.hItem = item;
    tv.iImage = image;
    tv.iSelectedImage = selectedImage;
    return SetItem(&tv);
}

BOOL CTreeCtrl::GetItemRect(HTREEITEM item, LPRECT rc, BOOL textOnly) const
{
    if (!rc) return FALSE;
    // The item goes in where the rectangle comes out.
    *reinterpret_cast<HTREEITEM*>(rc) = item;
    return SendMessage(TVM_GETITEMRECT, textOnly, reinterpret_cast<LPARAM>(rc)) != 0;
}

HTREEITEM CTreeCtrl::HitTest(CPoint pt, UINT* flags) const
{
    TVHITTESTINFO info{};
    info.pt = pt;
    HTREEITEM item = HitTest(&info);
    if (flags) *flags = info.flags;
    return item;
}

CImageList* CTreeCtrl::SetImageList(CImageList* list, int which)
{
    return ListObject(SendMessage(TVM_SETIMAGELIST, static_cast<WPARAM>(which), ListHandle(list)));
}

CImageList* CTreeCtrl::GetImageList(int which) const { return ListObject(SendMessage(TVM_GETIMAGELIST, static_cast<WPARAM>(which))); }

// Up-down -----------------------------------------------------------------------------------------

BOOL CSpinButtonCtrl::Create(DWORD style, const RECT& rc, CWnd* parent, UINT id)
{
    return CreateControl(this, UPDOWN_CLASS, nullptr, style, rc, parent, id);
}

void CSpinButtonCtrl::GetRange(int& lower, int& upper) const
{
    SendMessage(UDM_GETRANGE32, reinterpret_cast<WPARAM>(&lower), reinterpret_cast<LPARAM>(&upper));
}

CWnd* CSpinButtonCtrl::SetBuddy(CWnd* buddy)
{
    HWND old = reinterpret_cast<HWND>(SendMessage(UDM_SETBUDDY, reinterpret_cast<WPARAM>(buddy ? buddy->GetSafeHwnd() : nullptr)));
    return CWnd::FromHandle(old);
}

// Status bar --------------------------------------------------------------------------------------

BOOL CStatusBarCtrl::Create(DWORD style, const RECT& rc, CWnd* parent, UINT id)
{
    return CreateControl(this, STATUSCLASSNAME, nullptr, style, rc, parent, id);
}

int CStatusBarCtrl::GetTextLength(int pane, int* type) const
{
    LRESULT r = SendMessage(SB_GETTEXTLENGTHW, static_cast<WPARAM>(pane));
    if (type) *type = HIWORD(static_cast<uintptr_t>(r));
    return LOWORD(static_cast<uintptr_t>(r));
}

CString CStatusBarCtrl::GetText(int pane, int* type) const
{
    int length = GetTextLength(pane, type);
    CString text;
    LPWSTR buffer = text.GetBufferSetLength(length + 1);
    SendMessage(SB_GETTEXTW, static_cast<WPARAM>(pane), reinterpret_cast<LPARAM>(buffer));
    text.ReleaseBuffer(length);
    return text;
}

// Tab ---------------------------------------------------------------------------------------------

BOOL CTabCtrl::Create(DWORD style, const RECT& rc, CWnd* parent, UINT id)
{
    return CreateControl(this, WC_TABCONTROL, nullptr, style, rc, parent, id);
}

CImageList* CTabCtrl::SetImageList(CImageList* list) { return ListObject(SendMessage(TCM_SETIMAGELIST, 0, ListHandle(list))); }
CImageList* CTabCtrl::GetImageList() const { return ListObject(SendMessage(TCM_GETIMAGELIST)); }

LONG CTabCtrl::InsertItem(int index, LPCWSTR text)
{
    TCITEMW item{};
    item.mask = TCIF_TEXT;
    item.pszText = const_cast<LPWSTR>(text);
    return InsertItem(index, &item);
}
