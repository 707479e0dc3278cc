// The framework's list box and combo box objects: CWnd wrappers of "ListBox" and "ComboBox"
// whose member functions send the control messages, and whose owner-draw virtuals (DrawItem,
// MeasureItem, CompareItem, DeleteItem) and key virtuals (VKeyToItem, CharToItem) are called
// when the owner leaves those messages to the control, as the framework's windows do.
#pragma once

#include "framework/CString.h"
#include "win/CommCtrl.h"
#include "win/Controls.h"
#include "winfw/Wnd.h"

class CListBox : public CWnd {
    DECLARE_DYNAMIC(CListBox)
public:
    CListBox() = default;
    BOOL Create(DWORD style, const RECT& rc, CWnd* parent, UINT id);

    int GetCount() const { return Int(LB_GETCOUNT); }
    int GetHorizontalExtent() const { return Int(LB_GETHORIZONTALEXTENT); }
    void SetHorizontalExtent(int cx) { SendMessage(LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(cx)); }
    int GetTopIndex() const { return Int(LB_GETTOPINDEX); }
    int SetTopIndex(int index) { return SendMessage(LB_SETTOPINDEX, static_cast<WPARAM>(index)) == LB_ERR ? LB_ERR : 0; }
    DWORD_PTR GetItemData(int index) const { return static_cast<DWORD_PTR>(SendMessage(LB_GETITEMDATA, static_cast<WPARAM>(index))); }
    void* GetItemDataPtr(int index) const { return reinterpret_cast<void*>(GetItemData(index)); }
    int SetItemData(int index, DWORD_PTR data) { return Int(LB_SETITEMDATA, static_cast<WPARAM>(index), static_cast<LPARAM>(data)); }
    int SetItemDataPtr(int index, void* data) { return SetItemData(index, reinterpret_cast<DWORD_PTR>(data)); }
    int GetItemRect(int index, LPRECT rc) const { return Int(LB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(rc)); }
    int GetSel(int index) const { return Int(LB_GETSEL, static_cast<WPARAM>(index)); }
    int GetText(int index, LPWSTR buffer) const { return Int(LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(buffer)); }
    void GetText(int index, CString& text) const;
    int GetTextLen(int index) const { return Int(LB_GETTEXTLEN, static_cast<WPARAM>(index)); }
    int GetItemHeight(int index) const { return Int(LB_GETITEMHEIGHT, static_cast<WPARAM>(index)); }
    int SetItemHeight(int index, UINT height) { return Int(LB_SETITEMHEIGHT, static_cast<WPARAM>(index), static_cast<LPARAM>(height)); }
    // Single selection.
    int GetCurSel() const { return Int(LB_GETCURSEL); }
    int SetCurSel(int select) { return Int(LB_SETCURSEL, static_cast<WPARAM>(select)); }
    // Multiple selection.
    int SetSel(int index, BOOL select = TRUE) { return Int(LB_SETSEL, static_cast<WPARAM>(select), index); }
    int GetCaretIndex() const { return Int(LB_GETCARETINDEX); }
    int SetCaretIndex(int index, BOOL scroll = TRUE) { return Int(LB_SETCARETINDEX, static_cast<WPARAM>(index), scroll); }
    int GetSelCount() const { return Int(LB_GETSELCOUNT); }
    int GetSelItems(int maxItems, int* items) const { return Int(LB_GETSELITEMS, static_cast<WPARAM>(maxItems), reinterpret_cast<LPARAM>(items)); }
    void SetAnchorIndex(int index) { SendMessage(LB_SETANCHORINDEX, static_cast<WPARAM>(index)); }
    int GetAnchorIndex() const { return Int(LB_GETANCHORINDEX); }
    int SelItemRange(BOOL select, int first, int last) { return Int(LB_SELITEMRANGE, static_cast<WPARAM>(select), MAKELPARAM(first, last)); }
    // Strings.
    int AddString(LPCWSTR item) { return Int(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item)); }
    int DeleteString(UINT index) { return Int(LB_DELETESTRING, index); }
    int InsertString(int index, LPCWSTR item) { return Int(LB_INSERTSTRING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(item)); }
    void ResetContent() { SendMessage(LB_RESETCONTENT); }
    int FindString(int startAfter, LPCWSTR item) const { return Int(LB_FINDSTRING, static_cast<WPARAM>(startAfter), reinterpret_cast<LPARAM>(item)); }
    int FindStringExact(int startAfter, LPCWSTR item) const { return Int(LB_FINDSTRINGEXACT, static_cast<WPARAM>(startAfter), reinterpret_cast<LPARAM>(item)); }
    int SelectString(int startAfter, LPCWSTR item) { return Int(LB_SELECTSTRING, static_cast<WPARAM>(startAfter), reinterpret_cast<LPARAM>(item)); }
    // The item at a client point; 'outside' is set when the point is beyond every item.
    UINT ItemFromPoint(CPoint pt, BOOL& outside) const;

    // Owner draw and keys.
    virtual void DrawItem(LPDRAWITEMSTRUCT) {}
    virtual void MeasureItem(LPMEASUREITEMSTRUCT) {}
    virtual int CompareItem(LPCOMPAREITEMSTRUCT) { return 0; }
    virtual void DeleteItem(LPDELETEITEMSTRUCT) {}
    // -1: the default action, -2: done, otherwise the index to act on.
    virtual int VKeyToItem(UINT, UINT) { return -1; }
    virtual int CharToItem(UINT, UINT) { return -1; }

    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

private:
    int Int(UINT msg, WPARAM w = 0, LPARAM l = 0) const { return static_cast<int>(SendMessage(msg, w, l)); }
};

class CComboBox : public CWnd {
    DECLARE_DYNAMIC(CComboBox)
public:
    CComboBox() = default;
    BOOL Create(DWORD style, const RECT& rc, CWnd* parent, UINT id);

    int GetCount() const { return Int(CB_GETCOUNT); }
    int GetCurSel() const { return Int(CB_GETCURSEL); }
    int SetCurSel(int select) { return Int(CB_SETCURSEL, static_cast<WPARAM>(select)); }
    DWORD GetEditSel() const { return static_cast<DWORD>(SendMessage(CB_GETEDITSEL)); }
    BOOL LimitText(int maxChars) { return Int(CB_LIMITTEXT, static_cast<WPARAM>(maxChars)); }
    // Start and end of the selection in the edit field; -1 as start removes it.
    BOOL SetEditSel(int start, int end) { return Int(CB_SETEDITSEL, 0, MAKELPARAM(start, end)); }
    DWORD_PTR GetItemData(int index) const { return static_cast<DWORD_PTR>(SendMessage(CB_GETITEMDATA, static_cast<WPARAM>(index))); }
    void* GetItemDataPtr(int index) const { return reinterpret_cast<void*>(GetItemData(index)); }
    int SetItemData(int index, DWORD_PTR data) { return Int(CB_SETITEMDATA, static_cast<WPARAM>(index), static_cast<LPARAM>(data)); }
    int SetItemDataPtr(int index, void* data) { return SetItemData(index, reinterpret_cast<DWORD_PTR>(data)); }
    int GetLBText(int index, LPWSTR buffer) const { return Int(CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(buffer)); }
    void GetLBText(int index, CString& text) const;
    int GetLBTextLen(int index) const { return Int(CB_GETLBTEXTLEN, static_cast<WPARAM>(index)); }
    int SetItemHeight(int index, UINT height) { return Int(CB_SETITEMHEIGHT, static_cast<WPARAM>(index), static_cast<LPARAM>(height)); }
    int GetItemHeight(int index) const { return Int(CB_GETITEMHEIGHT, static_cast<WPARAM>(index)); }
    int SetExtendedUI(BOOL extended = TRUE) { return Int(CB_SETEXTENDEDUI, static_cast<WPARAM>(extended)); }
    BOOL GetExtendedUI() const { return Int(CB_GETEXTENDEDUI); }
    void GetDroppedControlRect(LPRECT rc) const { SendMessage(CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(rc)); }
    BOOL GetDroppedState() const { return Int(CB_GETDROPPEDSTATE); }
    int GetDroppedWidth() const { return Int(CB_GETDROPPEDWIDTH); }
    int SetDroppedWidth(UINT width) { return Int(CB_SETDROPPEDWIDTH, width); }
    int GetTopIndex() const { return Int(CB_GETTOPINDEX); }
    int SetTopIndex(int index) { return Int(CB_SETTOPINDEX, static_cast<WPARAM>(index)); }
    BOOL SetMinVisibleItems(int count) { return Int(CB_SETMINVISIBLE, static_cast<WPARAM>(count)); }
    int GetMinVisible() const { return Int(CB_GETMINVISIBLE); }
    BOOL GetComboBoxInfo(PCOMBOBOXINFO info) const { return ::GetComboBoxInfo(m_hWnd, info); }
    void ShowDropDown(BOOL show = TRUE) { SendMessage(CB_SHOWDROPDOWN, static_cast<WPARAM>(show)); }
    int AddString(LPCWSTR item) { return Int(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item)); }
    int DeleteString(UINT index) { return Int(CB_DELETESTRING, index); }
    int InsertString(int index, LPCWSTR item) { return Int(CB_INSERTSTRING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(item)); }
    void ResetContent() { SendMessage(CB_RESETCONTENT); }
    int FindString(int startAfter, LPCWSTR item) const { return Int(CB_FINDSTRING, static_cast<WPARAM>(startAfter), reinterpret_cast<LPARAM>(item)); }
    int FindStringExact(int startAfter, LPCWSTR item) const { return Int(CB_FINDSTRINGEXACT, static_cast<WPARAM>(startAfter), reinterpret_cast<LPARAM>(item)); }
    int SelectString(int startAfter, LPCWSTR item) { return Int(CB_SELECTSTRING, static_cast<WPARAM>(startAfter), reinterpret_cast<LPARAM>(item)); }
    // The edit field's clipboard commands (drop-down combos).
    void Clear() { SendMessage(WM_CLEAR); }
    void Copy() { SendMessage(WM_COPY); }
    void Cut() { SendMessage(WM_CUT); }
    void Paste() { SendMessage(WM_PASTE); }

    virtual void DrawItem(LPDRAWITEMSTRUCT) {}
    virtual void MeasureItem(LPMEASUREITEMSTRUCT) {}
    virtual int CompareItem(LPCOMPAREITEMSTRUCT) { return 0; }
    virtual void DeleteItem(LPDELETEITEMSTRUCT) {}

    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

private:
    int Int(UINT msg, WPARAM w = 0, LPARAM l = 0) const { return static_cast<int>(SendMessage(msg, w, l)); }
};

// The extended combo box ("ComboBoxEx32"): items with images. The CComboBox members reach the
// combo box inside it.
class CComboBoxEx : public CComboBox {
    DECLARE_DYNAMIC(CComboBoxEx)
public:
    CComboBoxEx() = default;
    BOOL Create(DWORD style, const RECT& rc, CWnd* parent, UINT id);

    int InsertItem(const COMBOBOXEXITEMW* item) { return static_cast<int>(SendMessage(CBEM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(item))); }
    // The number of items left, or CB_ERR.
    int DeleteItem(int index) { return static_cast<int>(SendMessage(CBEM_DELETEITEM, static_cast<WPARAM>(index))); }
    using CComboBox::DeleteItem;
    BOOL GetItem(COMBOBOXEXITEMW* item) { return SendMessage(CBEM_GETITEMW, 0, reinterpret_cast<LPARAM>(item)) != 0; }
    BOOL SetItem(const COMBOBOXEXITEMW* item) { return SendMessage(CBEM_SETITEMW, 0, reinterpret_cast<LPARAM>(item)) != 0; }
    HIMAGELIST SetImageList(HIMAGELIST images) { return reinterpret_cast<HIMAGELIST>(SendMessage(CBEM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(images))); }
    HIMAGELIST GetImageList() const { return reinterpret_cast<HIMAGELIST>(SendMessage(CBEM_GETIMAGELIST)); }
    CComboBox* GetComboBoxCtrl() const;
    // The edit field of an editable combo (null for a drop-down list).
    CWnd* GetEditCtrl() const { return CWnd::FromHandle(reinterpret_cast<HWND>(SendMessage(CBEM_GETEDITCONTROL))); }
    DWORD GetExtendedStyle() const { return static_cast<DWORD>(SendMessage(CBEM_GETEXTENDEDSTYLE)); }
    DWORD SetExtendedStyle(DWORD mask, DWORD styles) { return static_cast<DWORD>(SendMessage(CBEM_SETEXTENDEDSTYLE, mask, static_cast<LPARAM>(styles))); }
    BOOL HasEditChanged() const { return SendMessage(CBEM_HASEDITCHANGED) != 0; }

private:
    mutable CComboBox m_innerCombo; // names the combo inside; never owns it
};
