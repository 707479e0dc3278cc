// CListBox and CComboBox.
#include "win/AfxListBox.h"

#include "ControlCommon.h"

IMPLEMENT_DYNAMIC(CListBox, CWnd)
IMPLEMENT_DYNAMIC(CComboBox, CWnd)
IMPLEMENT_DYNAMIC(CComboBoxEx, CComboBox)

namespace {

// Owner-draw messages reflected to a list or combo control; false for any other message.
template <class Control>
bool OwnerDrawNotify(Control* c, UINT message, LPARAM lParam, LRESULT* result)
{
    switch (message) {
    case WM_DRAWITEM:
        c->DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
        break;
    case WM_MEASUREITEM:
        c->MeasureItem(reinterpret_cast<LPMEASUREITEMSTRUCT>(lParam));
        break;
    case WM_COMPAREITEM: {
        int r = c->CompareItem(reinterpret_cast<LPCOMPAREITEMSTRUCT>(lParam));
        if (result) *result = r;
        return true;
    }
    case WM_DELETEITEM:
        c->DeleteItem(reinterpret_cast<LPDELETEITEMSTRUCT>(lParam));
        break;
    default:
        return false;
    }
    if (result) *result = TRUE;
    return true;
}

} // namespace

BOOL CListBox::Create(DWORD style, const RECT& rc, CWnd* parent, UINT id)
{
    winctl::RegisterControlClassesOnce();
    return CWnd::Create(WC_LISTBOX, nullptr, style, rc, parent, id);
}

void CListBox::GetText(int index, CString& text) const
{
    int n = GetTextLen(index);
    if (n == LB_ERR) {
        text.Empty();
        return;
    }
    GetText(index, text.GetBufferSetLength(n));
    text.ReleaseBuffer(n);
}

UINT CListBox::ItemFromPoint(CPoint pt, BOOL& outside) const
{
    LRESULT r = SendMessage(LB_ITEMFROMPOINT, 0, MAKELPARAM(pt.x, pt.y));
    outside = HIWORD(static_cast<uintptr_t>(r)) != 0;
    return LOWORD(static_cast<uintptr_t>(r));
}

BOOL CListBox::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    if (OwnerDrawNotify(this, message, lParam, result)) return TRUE;
    if (message == WM_VKEYTOITEM || message == WM_CHARTOITEM) {
        // The owner asks the list itself when it has no handler of its own.
        int r = message == WM_VKEYTOITEM ? VKeyToItem(LOWORD(wParam), HIWORD(wParam)) : CharToItem(LOWORD(wParam), HIWORD(wParam));
        if (result) *result = r;
        return TRUE;
    }
    return CWnd::OnChildNotify(message, wParam, lParam, result);
}

BOOL CComboBox::Create(DWORD style, const RECT& rc, CWnd* parent, UINT id)
{
    winctl::RegisterControlClassesOnce();
    return CWnd::Create(WC_COMBOBOX, nullptr, style, rc, parent, id);
}

void CComboBox::GetLBText(int index, CString& text) const
{
    int n = GetLBTextLen(index);
    if (n == CB_ERR) {
        text.Empty();
        return;
    }
    GetLBText(index, text.GetBufferSetLength(n));
    text.ReleaseBuffer(n);
}

BOOL CComboBox::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    if (OwnerDrawNotify(this, message, lParam, result)) return TRUE;
    return CWnd::OnChildNotify(message, wParam, lParam, result);
}

BOOL CComboBoxEx::Create(DWORD style, const RECT& rc, CWnd* parent, UINT id)
{
    winctl::RegisterControlClassesOnce();
    return CWnd::Create(WC_COMBOBOXEX, nullptr, style, rc, parent, id);
}

CComboBox* CComboBoxEx::GetComboBoxCtrl() const
{
    m_innerCombo.m_hWnd = reinterpret_cast<HWND>(SendMessage(CBEM_GETCOMBOCONTROL));
    return m_innerCombo.m_hWnd ? &m_innerCombo : nullptr;
}
