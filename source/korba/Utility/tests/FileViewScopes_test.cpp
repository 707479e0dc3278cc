#include "Utility/FileViewScopes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct MemoryFolders : ExpandedFoldersStore {
    std::vector<CString> saved{CString(u"C:\\site\\images")};
    int loads = 0;
    std::vector<CString> Load() override { return ++loads, saved; }
    void Save(const std::vector<CString>& folders) override { saved = folders; }
};

struct RecordingContext : feedback::FeedbackContext {
    int rop2 = 13;
    UINT align = 0;
    COLORREF colour = 0;
    std::vector<std::string> log;
    int SelectROP2(int v) override { log.push_back("rop2 " + std::to_string(v)); return std::exchange(rop2, v); }
    UINT SelectTextAlign(UINT v) override { log.push_back("align " + std::to_string(v)); return std::exchange(align, v); }
    COLORREF SelectTextColor(COLORREF v) override
    {
        log.push_back("colour " + std::to_string(v));
        return std::exchange(colour, v);
    }
    void AddOperation(std::unique_ptr<feedback::FeedbackOperation> op) override
    {
        if (auto* r = dynamic_cast<feedback::ROP2RestoreFeedback*>(op.get()))
            log.push_back("restore rop2 " + std::to_string(r->value));
        else if (auto* a = dynamic_cast<feedback::TextAlignRestoreFeedback*>(op.get()))
            log.push_back("restore align " + std::to_string(a->value));
        else if (auto* c = dynamic_cast<feedback::TextColorRestoreFeedback*>(op.get()))
            log.push_back("restore colour " + std::to_string(c->value));
    }
};

struct Frame : SiteFrameTreeUpdates {
    SiteFileViewBase* remote = nullptr;
    std::vector<SiteFileViewBase*> enabled;
    void EnableTreeUpdates(SiteFileViewBase* view, bool on) override
    {
        if (on)
            enabled.push_back(view);
    }
    SiteFileViewBase* RemoteFilesView() override { return remote; }
};

struct Allocator : ShellAllocator {
    std::vector<void*> freed;
    int releases = 0;
    void Free(void* block) override { freed.push_back(block); }
    void Release() override { ++releases; }
};

} // namespace

TEST(FileViewTest, RecordsItselfAndKeepsExpandedFolders)
{
    MemoryFolders store;
    SetExpandedFoldersStore(&store);
    {
        CFileView view;
        EXPECT_EQ(CFileView::LocalFilesView(), &view);
        EXPECT_EQ(view.TreeSetting(), 100);
        EXPECT_EQ(view.IdleInterval(), 2000u);
        ASSERT_EQ(view.ExpandedFolders().size(), 1u);
        view.ExpandedFolders().push_back(CString(u"C:\\site\\css"));
        view.OwnedStrings().push_back(new CString(u"owned by the view"));
    }
    EXPECT_EQ(store.saved.size(), 2u);
    EXPECT_EQ(CFileView::LocalFilesView(), nullptr);
    SetExpandedFoldersStore(nullptr);
}

TEST(FileViewTest, GuardsStopReentryUntilTheHandlerReturns)
{
    std::vector<int> handled;
    std::function<void(int)> onDrag = [&](int event) {
        if (CFileView::DraggingProcessor::IsActive())
            return;
        CFileView::DraggingProcessor guard;
        handled.push_back(event);
        onDrag(event + 100);   // a nested drag event arrives while handling
    };
    onDrag(1);
    onDrag(2);
    EXPECT_EQ(handled, (std::vector<int>{1, 2}));
    // Each guard is its own.
    CFileView::SelChangedProcessor selection;
    EXPECT_TRUE(CFileView::SelChangedProcessor::IsActive());
    EXPECT_FALSE(CFileView::OnOpenProcessor::IsActive());
    EXPECT_FALSE(stInitListRP::IsActive());
}

TEST(FileViewTest, TreeUpdatesItemListsAndFeedbackScopes)
{
    Frame frame;
    { StDisableTreeUpdates none(nullptr); }
    EXPECT_TRUE(frame.enabled.empty());
    {
        CFileView local;
        SiteFileViewBase remote(100, 2000);
        frame.remote = &remote;
        { StDisableTreeUpdates scope(&frame); }
        EXPECT_EQ(frame.enabled, (std::vector<SiteFileViewBase*>{&local, &remote}));
    }

    Allocator allocator;
    int list = 0;
    { imalloc_ref<int> owned(&allocator, &list, true); }
    { imalloc_ref<int> borrowed(&allocator, &list, false); }
    EXPECT_EQ(allocator.freed, std::vector<void*>{&list});
    EXPECT_EQ(allocator.releases, 2);

    RecordingContext context;
    {
        ROP2FeedbackScope rop(context, 7);
        TextColorFeedbackScope colour(context, 255);
        TextAlignFeedbackScope align(context, 6);
    }
    EXPECT_EQ(context.log, (std::vector<std::string>{"rop2 7", "colour 255", "align 6", "restore align 0",
                                                     "restore colour 0", "restore rop2 13"}));
}
