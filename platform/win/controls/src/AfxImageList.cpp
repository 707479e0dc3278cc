// The framework's image-list object.
#include "win/AfxImageList.h"

#include <map>
#include <memory>

IMPLEMENT_DYNCREATE(CImageList, CObject)

CImageList::~CImageList()
{
    if (m_owned) DeleteImageList();
}

BOOL CImageList::Create(int cx, int cy, UINT flags, int initial, int grow)
{
    return Attach(ImageList_Create(cx, cy, flags, initial, grow));
}

BOOL CImageList::Create(UINT bitmapId, int cx, int grow, COLORREF mask)
{
    return Attach(ImageList_LoadBitmap(nullptr, reinterpret_cast<LPCWSTR>(static_cast<uintptr_t>(bitmapId)), cx, grow, mask));
}

BOOL CImageList::Create(LPCWSTR bitmapName, int cx, int grow, COLORREF mask)
{
    return Attach(ImageList_LoadBitmap(nullptr, bitmapName, cx, grow, mask));
}

BOOL CImageList::Create(CImageList* other)
{
    return other && Attach(ImageList_Duplicate(other->m_hImageList));
}

BOOL CImageList::Attach(HIMAGELIST list)
{
    if (!list || m_hImageList) return FALSE;
    m_hImageList = list;
    m_owned = true;
    return TRUE;
}

HIMAGELIST CImageList::Detach()
{
    HIMAGELIST l = m_hImageList;
    m_hImageList = nullptr;
    return l;
}

BOOL CImageList::DeleteImageList()
{
    if (!m_hImageList) return FALSE;
    BOOL ok = ImageList_Destroy(m_hImageList);
    m_hImageList = nullptr;
    return ok;
}

CImageList* CImageList::FromHandle(HIMAGELIST list)
{
    if (!list) return nullptr;
    // Wrappers that never own their list; one per handle, kept for the thread's life.
    thread_local std::map<HIMAGELIST, std::unique_ptr<CImageList>> wrappers;
    auto& slot = wrappers[list];
    if (!slot) {
        slot = std::make_unique<CImageList>();
        slot->m_hImageList = list;
        slot->m_owned = false;
    }
    return slot.get();
}

CImageList* CImageList::GetDragImage(LPPOINT position, LPPOINT hotSpot)
{
    return FromHandle(ImageList_GetDragImage(position, hotSpot));
}
