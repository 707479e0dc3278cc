// The framework's list-view object: a CWnd wrapper of "SysListView32" whose member functions
// send the list view's messages. With LVS_OWNERDRAWFIXED, DrawItem is called when the owner
// leaves WM_DRAWITEM to the control, as the framework's windows do.
#pragma once

#include "framework/CString.h"
#include "framework/CollectionBase.h"
#include "win/AfxControls.h"
#include "win/AfxImageList.h"
#include "win/CommCtrl.h"
#include "winfw/Wnd.h"

#include <memory>

class CListCtrl : public CWnd {
    DECLARE_DYNAMIC(CListCtrl)
public:
    CListCtrl() = default;
    ~CListCtrl() override;
    BOOL Create(DWORD style, const RECT& rc, CWnd* parent, UINT id);
    BOOL CreateEx(DWORD exStyle, DWORD style, const RECT& rc, CWnd* parent, UINT id);

    // Items.
    int GetItemCount() const { return Int(LVM_GETITEMCOUNT); }
    BOOL SetItemCountEx(int count) { return static_cast<BOOL>(SendMessage(LVM_SETITEMCOUNT, static_cast<WPARAM>(count))); }
    int InsertItem(const LVITEMW* item) { return Int(LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(item)); }
    int InsertItem(int index, LPCWSTR text);
    int InsertItem(int index, LPCWSTR text, int image);
    int InsertItem(UINT mask, int index, LPCWSTR text, UINT state, UINT stateMask, int image, LPARAM lParam);
    BOOL DeleteItem(int index) { return static_cast<BOOL>(SendMessage(LVM_DELETEITEM, static_cast<WPARAM>(index))); }
    BOOL DeleteAllItems() { return static_cast<BOOL>(SendMessage(LVM_DELETEALLITEMS)); }
    BOOL GetItem(LVITEMW* item) const { return static_cast<BOOL>(SendMessage(LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(item))); }
    BOOL SetItem(const LVITEMW* item) { return static_cast<BOOL>(SendMessage(LVM_SETITEMW, 0, reinterpret_cast<LPARAM>(item))); }
    BOOL SetItem(int index, int sub, UINT mask, LPCWSTR text, int image, UINT state, UINT stateMask, LPARAM lParam);
    CString GetItemText(int index, int sub) const;
    int GetItemText(int index, int sub, LPWSTR buffer, int size) const;
    BOOL SetItemText(int index, int sub, LPCWSTR text);
    DWORD_PTR GetItemData(int index) const;
    BOOL SetItemData(int index, DWORD_PTR data);
    UINT GetItemState(int index, UINT mask) const { return static_cast<UINT>(SendMessage(LVM_GETITEMSTATE, static_cast<WPARAM>(index), mask)); }
    BOOL SetItemState(int index, UINT state, UINT mask);
    BOOL SetItemState(int index, LVITEMW* item) { return static_cast<BOOL>(SendMessage(LVM_SETITEMSTATE, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(item))); }
    BOOL GetCheck(int index) const { return ((GetItemState(index, LVIS_STATEIMAGEMASK) >> 12) - 1) > 0; }
    BOOL SetCheck(int index, BOOL check = TRUE) { return SetItemState(index, INDEXTOSTATEIMAGEMASK(check ? 2 : 1), LVIS_STATEIMAGEMASK); }
    int GetNextItem(int index, int flags) const { return Int(LVM_GETNEXTITEM, static_cast<WPARAM>(index), flags); }
    UINT GetSelectedCount() const { return static_cast<UINT>(SendMessage(LVM_GETSELECTEDCOUNT)); }
    // Walks the selected items: the position is the index plus one, null at the end.
    POSITION GetFirstSelectedItemPosition() const;
    int GetNextSelectedItem(POSITION& pos) const;
    int GetSelectionMark() const { return Int(LVM_GETSELECTIONMARK); }
    int SetSelectionMark(int index) { return Int(LVM_SETSELECTIONMARK, 0, index); }
    int FindItem(LVFINDINFOW* info, int start = -1) const { return Int(LVM_FINDITEMW, static_cast<WPARAM>(start), reinterpret_cast<LPARAM>(info)); }
    BOOL SortItems(PFNLVCOMPARE compare, DWORD_PTR data);
    BOOL SortItemsEx(PFNLVCOMPARE compare, DWORD_PTR data);

    // Geometry and scrolling.
    BOOL GetItemRect(int index, LPRECT rc, UINT code) const;
    BOOL GetSubItemRect(int index, int sub, int area, CRect& rc) const;
    BOOL GetItemPosition(int index, LPPOINT pt) const { return static_cast<BOOL>(SendMessage(LVM_GETITEMPOSITION, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(pt))); }
    BOOL SetItemPosition(int index, POINT pt) { return static_cast<BOOL>(SendMessage(LVM_SETITEMPOSITION32, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&pt))); }
    int HitTest(LVHITTESTINFO* info) const { return Int(LVM_HITTEST, 0, reinterpret_cast<LPARAM>(info)); }
    int HitTest(CPoint pt, UINT* flags = nullptr) const;
    int SubItemHitTest(LVHITTESTINFO* info) { return Int(LVM_SUBITEMHITTEST, 0, reinterpret_cast<LPARAM>(info)); }
    BOOL EnsureVisible(int index, BOOL partialOk) { return static_cast<BOOL>(SendMessage(LVM_ENSUREVISIBLE, static_cast<WPARAM>(index), partialOk)); }
    BOOL Scroll(CSize size) { return static_cast<BOOL>(SendMessage(LVM_SCROLL, static_cast<WPARAM>(size.cx), size.cy)); }
    int GetTopIndex() const { return Int(LVM_GETTOPINDEX); }
    int GetCountPerPage() const { return Int(LVM_GETCOUNTPERPAGE); }
    BOOL GetOrigin(LPPOINT pt) const { return static_cast<BOOL>(SendMessage(LVM_GETORIGIN, 0, reinterpret_cast<LPARAM>(pt))); }
    BOOL GetViewRect(LPRECT rc) const { return static_cast<BOOL>(SendMessage(LVM_GETVIEWRECT, 0, reinterpret_cast<LPARAM>(rc))); }
    BOOL Arrange(UINT code) { return static_cast<BOOL>(SendMessage(LVM_ARRANGE, code)); }
    BOOL RedrawItems(int first, int last) { return static_cast<BOOL>(SendMessage(LVM_REDRAWITEMS, static_cast<WPARAM>(first), last)); }
    BOOL Update(int index) { return static_cast<BOOL>(SendMessage(LVM_UPDATE, static_cast<WPARAM>(index))); }
    CSize SetIconSpacing(int cx, int cy);
    int GetStringWidth(LPCWSTR text) const { return Int(LVM_GETSTRINGWIDTHW, 0, reinterpret_cast<LPARAM>(text)); }

    // Columns (report view).
    int InsertColumn(int index, const LVCOLUMNW* column) { return Int(LVM_INSERTCOLUMNW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(column)); }
    int InsertColumn(int index, LPCWSTR heading, int format = LVCFMT_LEFT, int width = -1, int subItem = -1);
    BOOL DeleteColumn(int index) { return static_cast<BOOL>(SendMessage(LVM_DELETECOLUMN, static_cast<WPARAM>(index))); }
    BOOL GetColumn(int index, LVCOLUMNW* column) const { return static_cast<BOOL>(SendMessage(LVM_GETCOLUMNW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(column))); }
    BOOL SetColumn(int index, const LVCOLUMNW* column) { return static_cast<BOOL>(SendMessage(LVM_SETCOLUMNW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(column))); }
    int GetColumnWidth(int index) const { return Int(LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(index)); }
    BOOL SetColumnWidth(int index, int cx) { return static_cast<BOOL>(SendMessage(LVM_SETCOLUMNWIDTH, static_cast<WPARAM>(index), MAKELPARAM(cx, 0))); }
    HWND GetHeaderWindow() const { return reinterpret_cast<HWND>(SendMessage(LVM_GETHEADER)); }
    // The header of the report view: the object attached to it when that is a header object,
    // otherwise a wrapper kept by this list that never owns the window (a caller may still
    // subclass the header with its own object, which is then the one returned).
    CHeaderCtrl* GetHeaderCtrl() const;
    // The list's own tooltip (labels cut off), and a replacement for it (the previous one returned).
    HWND GetToolTipsWindow() const { return reinterpret_cast<HWND>(SendMessage(LVM_GETTOOLTIPS)); }
    HWND SetToolTipsWindow(HWND tip) { return reinterpret_cast<HWND>(SendMessage(LVM_SETTOOLTIPS, reinterpret_cast<WPARAM>(tip))); }

    // Looks and images.
    DWORD GetExtendedStyle() const { return static_cast<DWORD>(SendMessage(LVM_GETEXTENDEDLISTVIEWSTYLE)); }
    DWORD SetExtendedStyle(DWORD style) { return static_cast<DWORD>(SendMessage(LVM_SETEXTENDEDLISTVIEWSTYLE, 0, style)); }
    DWORD GetView() const { return static_cast<DWORD>(SendMessage(LVM_GETVIEW)); }
    int SetView(DWORD view) { return Int(LVM_SETVIEW, view); }
    COLORREF GetBkColor() const { return static_cast<COLORREF>(SendMessage(LVM_GETBKCOLOR)); }
    BOOL SetBkColor(COLORREF c) { return static_cast<BOOL>(SendMessage(LVM_SETBKCOLOR, 0, c)); }
    COLORREF GetTextColor() const { return static_cast<COLORREF>(SendMessage(LVM_GETTEXTCOLOR)); }
    BOOL SetTextColor(COLORREF c) { return static_cast<BOOL>(SendMessage(LVM_SETTEXTCOLOR, 0, c)); }
    COLORREF GetTextBkColor() const { return static_cast<COLORREF>(SendMessage(LVM_GETTEXTBKCOLOR)); }
    BOOL SetTextBkColor(COLORREF c) { return static_cast<BOOL>(SendMessage(LVM_SETTEXTBKCOLOR, 0, c)); }
    // The list that was set before, as a wrapper that does not own it.
    CImageList* SetImageList(CImageList* list, int which);
    CImageList* GetImageList(int which) const;
    // A new image list of the item for dragging it (the caller deletes it); 'corner' receives the
    // item's top left in client coordinates.
    CImageList* CreateDragImage(int index, LPPOINT corner);

    // Label editing: the edit child while one runs.
    HWND EditLabel(int index) { return reinterpret_cast<HWND>(SendMessage(LVM_EDITLABELW, static_cast<WPARAM>(index))); }
    HWND GetEditControl() const { return reinterpret_cast<HWND>(SendMessage(LVM_GETEDITCONTROL)); }
    BOOL CancelEditLabel() { SendMessage(LVM_CANCELEDITLABEL); return TRUE; }

    virtual void DrawItem(LPDRAWITEMSTRUCT) {}
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

private:
    int Int(UINT msg, WPARAM w = 0, LPARAM l = 0) const { return static_cast<int>(SendMessage(msg, w, l)); }
    mutable std::unique_ptr<CHeaderCtrl> m_headerWrapper;
};
