#include "TestParent.h"

#include "win/AfxListCtrl.h"

#include <gtest/gtest.h>

using namespace ctltest;
namespace wt = win::testing;

TEST(AfxListCtrl, ItemsColumnsSelectionAndImageLists)
{
    wt::Environment env;
    Parent p;
    CListCtrl list;
    ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SHAREIMAGELISTS, CRect(0, 0, 300, 200), CWnd::FromHandle(p.hwnd), 7));
    EXPECT_EQ(list.InsertColumn(0, u"Name", LVCFMT_LEFT, 120), 0);
    EXPECT_EQ(list.InsertColumn(1, u"Size", LVCFMT_RIGHT, 60, 1), 1);
    EXPECT_EQ(list.GetColumnWidth(1), 60);
    EXPECT_EQ(list.InsertItem(0, u"index.htm"), 0);
    EXPECT_EQ(list.InsertItem(1, u"a.css", 2), 1);
    EXPECT_EQ(list.InsertItem(LVIF_TEXT | LVIF_PARAM, 2, u"b.js", 0, 0, 0, 77), 2);
    EXPECT_TRUE(list.SetItemText(1, 1, u"3 KB"));
    EXPECT_EQ(list.GetItemText(1, 1), CString(u"3 KB"));
    EXPECT_EQ(list.GetItemText(1, 5), CString());
    EXPECT_EQ(list.GetItemData(2), 77u);
    EXPECT_TRUE(list.SetItemData(0, 5));
    EXPECT_EQ(list.GetItemData(0), 5u);
    LVITEMW it{};
    it.mask = LVIF_IMAGE;
    it.iItem = 1;
    list.GetItem(&it);
    EXPECT_EQ(it.iImage, 2);

    list.SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
    list.SetItemState(2, LVIS_SELECTED, LVIS_SELECTED);
    std::vector<int> selected;
    for (POSITION pos = list.GetFirstSelectedItemPosition(); pos;) selected.push_back(list.GetNextSelectedItem(pos));
    EXPECT_EQ(selected, (std::vector<int>{0, 2}));
    EXPECT_EQ(list.GetSelectedCount(), 2u);

    list.SetExtendedStyle(LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT);
    EXPECT_FALSE(list.GetCheck(1));
    list.SetCheck(1);
    EXPECT_TRUE(list.GetCheck(1));

    CImageList small;
    ASSERT_TRUE(small.Create(16, 16, ILC_COLOR32 | ILC_MASK, 0, 4));
    EXPECT_EQ(list.SetImageList(&small, LVSIL_SMALL), nullptr);
    EXPECT_EQ(list.GetImageList(LVSIL_SMALL)->GetSafeHandle(), small.GetSafeHandle());
    CImageList* dragImage = list.CreateDragImage(1, nullptr);
    ASSERT_TRUE(dragImage);
    EXPECT_EQ(dragImage->GetImageCount(), 1);
    HIMAGELIST h = dragImage->GetSafeHandle();
    delete dragImage;
    EXPECT_EQ(ImageList_GetImageCount(h), 0) << "the object owned it";
    EXPECT_EQ(list.HitTest(CPoint(-5, -5)), -1);
    EXPECT_TRUE(IsWindow(list.GetToolTipsWindow()));
    EXPECT_EQ(list.GetHeaderWindow(), reinterpret_cast<HWND>(list.SendMessage(LVM_GETHEADER)));
    list.DestroyWindow();
    int cx = 0, cy = 0;
    EXPECT_TRUE(ImageList_GetIconSize(small, &cx, &cy)) << "shared: still the object's";
}

TEST(AfxImageList, OwnershipAndDragImages)
{
    wt::Environment env;
    HIMAGELIST kept;
    {
        CImageList a;
        ASSERT_TRUE(a.Create(8, 8, ILC_COLOR24, 1, 1));
        EXPECT_FALSE(a.Create(8, 8, ILC_COLOR24, 1, 1)) << "one list per object";
        CImageList copy;
        EXPECT_TRUE(copy.Create(&a));
        kept = copy.Detach();
        EXPECT_EQ(CImageList::FromHandle(kept)->GetSafeHandle(), kept);
    }
    int cx = 0, cy = 0;
    EXPECT_TRUE(ImageList_GetIconSize(kept, &cx, &cy)) << "detached lists outlive their object";
    HBITMAP b = CreateBitmap(8, 8, 1, 32, nullptr);
    CImageList* wrapper = CImageList::FromHandle(kept);
    EXPECT_EQ(wrapper->Add(b, static_cast<HBITMAP>(nullptr)), 0);
    DeleteObject(b);
    EXPECT_TRUE(wrapper->BeginDrag(0, CPoint(2, 2)));
    EXPECT_TRUE(CImageList::DragEnter(nullptr, CPoint(700, 500)));
    POINT pos{}, hot{};
    CImageList* drag = CImageList::GetDragImage(&pos, &hot);
    ASSERT_TRUE(drag);
    EXPECT_EQ(pos.x, 700);
    EXPECT_EQ(hot.x, 2);
    CImageList::EndDrag();
    EXPECT_EQ(CImageList::GetDragImage(nullptr, nullptr), nullptr);
    EXPECT_TRUE(ImageList_Destroy(kept));
}

TEST(AfxListCtrl, HeaderObjectCanBeTakenAndSubclassed)
{
    wt::Environment env;
    Parent p;
    CHeaderCtrl own;
    {
        CListCtrl list;
        ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT, CRect(0, 0, 300, 200), CWnd::FromHandle(p.hwnd), 8));
        list.InsertColumn(0, u"Name", LVCFMT_LEFT, 120);
        list.InsertColumn(1, u"Modified", LVCFMT_LEFT, 90);
        CHeaderCtrl* header = list.GetHeaderCtrl();
        ASSERT_NE(header, nullptr);
        EXPECT_EQ(header->m_hWnd, list.GetHeaderWindow());
        EXPECT_EQ(header->GetItemCount(), 2);
        EXPECT_EQ(list.GetHeaderCtrl(), header) << "the same wrapper serves every call";

        // A program's own header object takes the window; from then on it is the one handed out.
        ASSERT_TRUE(own.SubclassWindow(header->m_hWnd));
        EXPECT_EQ(list.GetHeaderCtrl(), &own);
        HDITEMW item{};
        item.mask = HDI_WIDTH;
        ASSERT_TRUE(own.GetItem(1, &item));
        EXPECT_EQ(item.cxy, 90);
        list.DestroyWindow();
    }
    EXPECT_EQ(own.m_hWnd, nullptr) << "the header went with its list";
    // A list without a window has no header.
    CListCtrl none;
    EXPECT_EQ(none.GetHeaderCtrl(), nullptr);
}
