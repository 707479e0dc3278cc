// The framework's image-list object: owns an HIMAGELIST (destroyed with the object unless
// detached) and wraps the ImageList_* calls, drag images included.
#pragma once

#include "framework/CObject.h"
#include "framework/Geometry.h"
#include "win/ImageList.h"
#include "winfw/Wnd.h"

class CImageList : public CObject {
    DECLARE_DYNCREATE(CImageList)
public:
    CImageList() = default;
    ~CImageList() override;
    CImageList(const CImageList&) = delete;
    CImageList& operator=(const CImageList&) = delete;

    HIMAGELIST m_hImageList = nullptr;
    operator HIMAGELIST() const { return m_hImageList; }
    HIMAGELIST GetSafeHandle() const { return m_hImageList; }

    BOOL Create(int cx, int cy, UINT flags, int initial, int grow);
    // From a bitmap resource of the program cut into images 'cx' wide; 'mask' CLR_NONE for none.
    BOOL Create(UINT bitmapId, int cx, int grow, COLORREF mask);
    BOOL Create(LPCWSTR bitmapName, int cx, int grow, COLORREF mask);
    BOOL Create(CImageList* other); // a copy
    BOOL Attach(HIMAGELIST list);
    HIMAGELIST Detach();
    BOOL DeleteImageList();
    static CImageList* FromHandle(HIMAGELIST list); // a wrapper that does not own the list

    int GetImageCount() const { return ImageList_GetImageCount(m_hImageList); }
    BOOL SetImageCount(UINT count) { return ImageList_SetImageCount(m_hImageList, count); }
    COLORREF SetBkColor(COLORREF colour) { return ImageList_SetBkColor(m_hImageList, colour); }
    COLORREF GetBkColor() const { return ImageList_GetBkColor(m_hImageList); }
    BOOL GetImageInfo(int index, IMAGEINFO* info) const { return ImageList_GetImageInfo(m_hImageList, index, info); }
    BOOL GetIconSize(int* cx, int* cy) const { return ImageList_GetIconSize(m_hImageList, cx, cy); }

    int Add(HBITMAP image, HBITMAP mask) { return ImageList_Add(m_hImageList, image, mask); }
    int Add(HBITMAP image, COLORREF maskColour) { return ImageList_AddMasked(m_hImageList, image, maskColour); }
    int Add(HICON icon) { return ImageList_AddIcon(m_hImageList, icon); }
    BOOL Remove(int index) { return ImageList_Remove(m_hImageList, index); }
    BOOL Replace(int index, HBITMAP image, HBITMAP mask) { return ImageList_Replace(m_hImageList, index, image, mask); }
    int Replace(int index, HICON icon) { return ImageList_ReplaceIcon(m_hImageList, index, icon); }
    HICON ExtractIcon(int index) { return ImageList_GetIcon(m_hImageList, index, ILD_NORMAL); }
    BOOL SetOverlayImage(int image, int overlay) { return ImageList_SetOverlayImage(m_hImageList, image, overlay); }
    BOOL Copy(int dst, int src, UINT flags = ILCF_MOVE) { return ImageList_Copy(m_hImageList, dst, m_hImageList, src, flags); }

    BOOL Draw(CDC* dc, int image, POINT pt, UINT style)
    {
        return ImageList_Draw(m_hImageList, image, dc ? dc->GetSafeHdc() : nullptr, pt.x, pt.y, style);
    }
    BOOL DrawEx(CDC* dc, int image, POINT pt, SIZE sz, COLORREF bk, COLORREF fg, UINT style)
    {
        return ImageList_DrawEx(m_hImageList, image, dc ? dc->GetSafeHdc() : nullptr, pt.x, pt.y, sz.cx, sz.cy, bk, fg, style);
    }

    // Drag images.
    BOOL BeginDrag(int image, CPoint hotSpot) { return ImageList_BeginDrag(m_hImageList, image, hotSpot.x, hotSpot.y); }
    static void EndDrag() { ImageList_EndDrag(); }
    static BOOL DragEnter(CWnd* lock, CPoint pt) { return ImageList_DragEnter(lock ? lock->GetSafeHwnd() : nullptr, pt.x, pt.y); }
    static BOOL DragLeave(CWnd* lock) { return ImageList_DragLeave(lock ? lock->GetSafeHwnd() : nullptr); }
    static BOOL DragMove(CPoint pt) { return ImageList_DragMove(pt.x, pt.y); }
    static BOOL DragShowNolock(BOOL show) { return ImageList_DragShowNolock(show); }
    BOOL SetDragCursorImage(int image, CPoint hotSpot) { return ImageList_SetDragCursorImage(m_hImageList, image, hotSpot.x, hotSpot.y); }
    // The drag image list, as a wrapper that does not own it.
    static CImageList* GetDragImage(LPPOINT position, LPPOINT hotSpot);

private:
    bool m_owned = true;
};
