// Small user-interface-thread pieces of the Files panel and the site window: the site file
// view's construction and teardown, the scope guards that stop re-entrant event handling and
// tree redraws, a holder of shell item-id lists, and scopes that change a drawing state of the
// design view's feedback drawing and restore it afterwards.
#pragma once

#include "base/WinTypes.h"
#include "framework/CString.h"

#include <list>
#include <memory>
#include <vector>

// What the site file view takes from its base (the site tree-list view).
class SiteFileViewBase {
public:
    SiteFileViewBase(int treeSetting, UINT idleIntervalMs) : m_treeSetting(treeSetting), m_idleInterval(idleIntervalMs) {}
    virtual ~SiteFileViewBase() = default;
    int TreeSetting() const { return m_treeSetting; }
    UINT IdleInterval() const { return m_idleInterval; }

private:
    int m_treeSetting;
    UINT m_idleInterval;
};

// A re-entrancy guard: the handler returns at once while its guard is active, else it creates
// one; the guard clears the mark when it goes.
template <class Tag>
class ReentrancyGuard {
public:
    ReentrancyGuard() { Flag() = true; }
    virtual ~ReentrancyGuard() { Flag() = false; }
    ReentrancyGuard(const ReentrancyGuard&) = delete;
    ReentrancyGuard& operator=(const ReentrancyGuard&) = delete;
    static bool IsActive() { return Flag(); }

private:
    static bool& Flag()
    {
        static bool active = false;
        return active;
    }
};

// Where the Files panel keeps the list of expanded folders between runs.
class ExpandedFoldersStore {
public:
    virtual ~ExpandedFoldersStore() = default;
    virtual std::vector<CString> Load() = 0;
    virtual void Save(const std::vector<CString>& folders) = 0;
};
// Null: nothing is kept. The caller keeps ownership.
void SetExpandedFoldersStore(ExpandedFoldersStore* store);

class CFileView : public SiteFileViewBase {
public:
    struct DraggingTag {};
    struct FolderChangeTag {};
    struct OnOpenTag {};
    struct SelChangedTag {};
    struct ServerValidateEditTag {};
    using DraggingProcessor = ReentrancyGuard<DraggingTag>;
    using FolderChangeProcessor = ReentrancyGuard<FolderChangeTag>;
    using OnOpenProcessor = ReentrancyGuard<OnOpenTag>;
    using SelChangedProcessor = ReentrancyGuard<SelChangedTag>;
    using ServerValidateEditProcessor = ReentrancyGuard<ServerValidateEditTag>;

    // Records itself as the local files view and loads its expanded folders.
    CFileView();
    // Saves the expanded folders and frees the strings it owns.
    ~CFileView() override;

    // The process-wide local files view (the site window switches its tree updates).
    static CFileView* LocalFilesView();

    void LoadExpandedFolders();
    void SaveExpandedFolders();
    std::vector<CString>& ExpandedFolders() { return m_expandedFolders; }
    std::vector<CString*>& OwnedStrings() { return m_ownedStrings; }

private:
    std::vector<CString> m_expandedFolders;
    CString m_text;
    std::list<CString> m_names1;
    std::list<CString> m_names2;
    std::vector<CString*> m_ownedStrings;   // the view's
    CString m_more;
    int m_index = -1;
    char16_t m_separator = u'\\';
    int m_counter = 0;
    bool m_flag = true;
};

struct InitListTag {};
using stInitListRP = ReentrancyGuard<InitListTag>;

// The site window frame as its tree-update scope sees it.
class SiteFrameTreeUpdates {
public:
    virtual ~SiteFrameTreeUpdates() = default;
    virtual void EnableTreeUpdates(SiteFileViewBase* view, bool enable) = 0;
    virtual SiteFileViewBase* RemoteFilesView() = 0;
};

// Switches tree updates back on for both file views of the held frame when it goes.
class StDisableTreeUpdates {
public:
    explicit StDisableTreeUpdates(SiteFrameTreeUpdates* frame) : m_frame(frame) {}
    virtual ~StDisableTreeUpdates();
    StDisableTreeUpdates(const StDisableTreeUpdates&) = delete;
    StDisableTreeUpdates& operator=(const StDisableTreeUpdates&) = delete;

private:
    SiteFrameTreeUpdates* m_frame;
};

// The shell's allocator of item-id lists.
class ShellAllocator {
public:
    virtual ~ShellAllocator() = default;
    virtual void Free(void* block) = 0;
    virtual void Release() = 0;
};

// Holds an item-id list; frees it through the allocator when it owns it, then releases the
// allocator.
template <class T>
class imalloc_ref {
public:
    imalloc_ref(ShellAllocator* allocator, T* list, bool owns) : m_allocator(allocator), m_list(list), m_owns(owns) {}
    ~imalloc_ref()
    {
        if (m_owns && m_list && m_allocator)
            m_allocator->Free(m_list);
        if (m_allocator)
            m_allocator->Release();
    }
    imalloc_ref(const imalloc_ref&) = delete;
    imalloc_ref& operator=(const imalloc_ref&) = delete;
    T* get() const { return m_list; }

private:
    ShellAllocator* m_allocator;
    T* m_list;
    bool m_owns;
};

namespace feedback {

class FeedbackOperation {
public:
    virtual ~FeedbackOperation() = default;
};

class ROP2RestoreFeedback : public FeedbackOperation {
public:
    explicit ROP2RestoreFeedback(int rop2) : value(rop2) {}
    int value;
};
class TextAlignRestoreFeedback : public FeedbackOperation {
public:
    explicit TextAlignRestoreFeedback(UINT align) : value(align) {}
    UINT value;
};
class TextColorRestoreFeedback : public FeedbackOperation {
public:
    explicit TextColorRestoreFeedback(COLORREF colour) : value(colour) {}
    COLORREF value;
};

// The design view's feedback drawing as the scopes use it.
class FeedbackContext {
public:
    virtual ~FeedbackContext() = default;
    // Each records the change as a feedback operation and returns the previous value.
    virtual int SelectROP2(int rop2) = 0;
    virtual UINT SelectTextAlign(UINT align) = 0;
    virtual COLORREF SelectTextColor(COLORREF colour) = 0;
    // Takes the operation over.
    virtual void AddOperation(std::unique_ptr<FeedbackOperation> operation) = 0;
};

} // namespace feedback

class ROP2FeedbackScope {
public:
    ROP2FeedbackScope(feedback::FeedbackContext& context, int rop2)
        : m_context(context), m_previous(context.SelectROP2(rop2)) {}
    ~ROP2FeedbackScope() { m_context.AddOperation(std::make_unique<feedback::ROP2RestoreFeedback>(m_previous)); }

private:
    feedback::FeedbackContext& m_context;
    int m_previous;
};

class TextAlignFeedbackScope {
public:
    TextAlignFeedbackScope(feedback::FeedbackContext& context, UINT align)
        : m_context(context), m_previous(context.SelectTextAlign(align)) {}
    ~TextAlignFeedbackScope()
    {
        m_context.AddOperation(std::make_unique<feedback::TextAlignRestoreFeedback>(m_previous));
    }

private:
    feedback::FeedbackContext& m_context;
    UINT m_previous;
};

class TextColorFeedbackScope {
public:
    TextColorFeedbackScope(feedback::FeedbackContext& context, COLORREF colour)
        : m_context(context), m_previous(context.SelectTextColor(colour)) {}
    ~TextColorFeedbackScope()
    {
        m_context.AddOperation(std::make_unique<feedback::TextColorRestoreFeedback>(m_previous));
    }

private:
    feedback::FeedbackContext& m_context;
    COLORREF m_previous;
};
