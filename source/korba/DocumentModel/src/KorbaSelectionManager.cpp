#include "DocumentModel/KorbaSelectionManager.h"

#include "DocumentModel/SelectionState.h"

#include <algorithm>
#include <new>
#include <vector>

struct IKorbaSelectionManager::ListenerCookie {
    ListenerCookie* next = nullptr;
    ListenerCookie* prev = nullptr;
    int32_t priority = 0;
    SelectionListener* listener = nullptr;
    uint32_t flags = 0;
};

struct IKorbaSelectionManager::ProviderCookie {
    ProviderCookie* next = nullptr;
    ProviderCookie* prev = nullptr;
    SelectionProvider* provider = nullptr;
    uint32_t flags = 0;
};

namespace {

// Listener node flags. A node whose priority changed while it was being called
// keeps its place until the pass ends and is re-sorted then.
enum : uint32_t { NodeBeingCalled = 0x1, NodeRemoved = 0x2, NodeResortPending = 0x4 };
// Provider entry flags.
enum : uint32_t { EntryPending = 0x1 };

std::vector<KorbaSelection*>& LiveSelections() {
    static std::vector<KorbaSelection*> selections;
    return selections;
}

bool StatesDiffer(const RunRange& a, const RunRange& b) {
    SelectionState* first = RunRange::GetSelectionState(a, false);
    SelectionState* second = RunRange::GetSelectionState(b, false);
    if (!first || !second) return first != second;
    return first != second && !first->IsSameAs(second);
}

} // namespace

// ------------------------------------------------------------------ deferrer

IKorbaSelectionManager::StSelectionSyncDeferrer::StSelectionSyncDeferrer(IKorbaSelectionManager* manager)
    : manager_(manager) {
    if (manager_) manager_->BeginDeferSync();
}

void IKorbaSelectionManager::StSelectionSyncDeferrer::End() {
    IKorbaSelectionManager* manager = manager_;
    manager_ = nullptr;
    if (!manager) return;
    manager->EndDeferSync();
    if (requestOnEnd) manager->RequestSync();
    if (synchronizeOnEnd) manager->SynchronizeNow();
}

// ------------------------------------------------------------------ selection

KorbaSelection::KorbaSelection(KorbaSelectionManager* manager) : manager(manager) {
    LiveSelections().push_back(this);
}

KorbaSelection::~KorbaSelection() {
    auto& all = LiveSelections();
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
}

void KorbaSelection::Reset() {
    provider = nullptr;
    document = nullptr;
    documentGuard = nullptr;
    range.kind = 0;
    view = nullptr;
    startGuard.Assign(nullptr);
    endGuard.Assign(nullptr);
}

void KorbaSelection::SetRange(const RunRange& newRange) {
    range = newRange;
    if (range.kind && range.start.run && range.end.run && range.IsValid()) {
        startGuard.Assign(range.start.run);
        endGuard.Assign(range.end.run);
    } else {
        startGuard.Assign(nullptr);
        endGuard.Assign(nullptr);
    }
}

void KorbaSelection::SetDocument(IKorbaDoc* newDocument) {
    document = newDocument;
    documentGuard = newDocument;
}

bool KorbaSelection::IsStale() const {
    if (!range.kind || !range.start.run || !range.end.run || !documentGuard) return false;
    return !startGuard.IsValid() || !endGuard.IsValid() || !range.IsValid();
}

HRESULT KorbaSelection::GetSelection(IKorbaDoc** outDocument, RunRange* outRange, HWND* outView) {
    if (outDocument) *outDocument = documentGuard;
    if (outRange) *outRange = range;
    if (outView) *outView = view;
    return S_OK;
}

HRESULT KorbaSelection::GetSelectionWithObjectRange(IKorbaDoc** outDocument, RunRange* outRange, HWND* outView) {
    GetSelection(outDocument, outRange, outView);
    if (outRange)
        if (SelectionState* state = RunRange::GetSelectionState(range, false)) {
            RunRange own = *outRange;
            if (state->GetInnerRange(own)) *outRange = own;
        }
    return S_OK;
}

HRESULT KorbaSelection::GetProvider(SelectionProvider** outProvider) {
    if (!outProvider) return E_INVALIDARG;
    *outProvider = provider ? provider->provider : nullptr;
    return *outProvider ? S_OK : E_FAIL;
}

// ------------------------------------------------------------------ manager

KorbaSelectionManager::SelectionIdleHandler::SelectionIdleHandler(KorbaSelectionManager* manager)
    : IdleHandler("SelectionIdleHandler", 0x7fffffff, 0, 0, 0, true), manager_(manager) {}

bool KorbaSelectionManager::SelectionIdleHandler::Run() {
    if (manager_->IsActive() || !manager_->IsLiveViewManager()) return !manager_->Synchronize(true);
    // The live view's manager sleeps while the main one is active.
    RemoveIdleHandler(this);
    return false;
}

KorbaSelectionManager::KorbaSelectionManager(SelectionManagerHome* home, bool liveView)
    : committed_(this), working_(this), query_(this), empty_(this), home_(home), liveView_(liveView),
      idleHandler_(this) {}

KorbaSelectionManager::~KorbaSelectionManager() {
    while (listeners_) {
        ListenerCookie* node = listeners_;
        listeners_ = node->next;
        if (node->listener && node->listener->registrationCount > 0) --node->listener->registrationCount;
        delete node;
    }
    while (providers_) {
        ProviderCookie* entry = providers_;
        providers_ = entry->next;
        delete entry;
    }
    current_ = nullptr;
    if (home_ && home_->activeManager == this) home_->activeManager = nullptr;
}

void KorbaSelectionManager::DocumentDestroyed(IKorbaDoc* document) {
    if (!document) return;
    for (KorbaSelection* selection : LiveSelections())
        if (selection->documentGuard == document) selection->documentGuard = nullptr;
}

void KorbaSelectionManager::BecomeActive() {
    if (home_) home_->activeManager = this;
    if (!IsIdleHandlerRegistered(&idleHandler_)) AddIdleHandler(&idleHandler_);
}

// Listener list: descending priority, equal priorities in registration order.
void KorbaSelectionManager::InsertListener(ListenerCookie* node) {
    ListenerCookie* before = listeners_;
    ListenerCookie* last = nullptr;
    while (before && before->priority >= node->priority) {
        last = before;
        before = before->next;
    }
    node->prev = last;
    node->next = before;
    if (before) before->prev = node;
    if (last)
        last->next = node;
    else
        listeners_ = node;
}

void KorbaSelectionManager::UnlinkListener(ListenerCookie* node) {
    if (node->prev)
        node->prev->next = node->next;
    else
        listeners_ = node->next;
    if (node->next) node->next->prev = node->prev;
    node->next = node->prev = nullptr;
}

void KorbaSelectionManager::ReinsertPendingListeners() {
    std::vector<ListenerCookie*> pending;
    for (ListenerCookie* node = listeners_; node; node = node->next)
        if (node->flags & NodeResortPending) pending.push_back(node);
    for (ListenerCookie* node : pending) {
        node->flags &= ~NodeResortPending;
        UnlinkListener(node);
        InsertListener(node);
    }
}

bool KorbaSelectionManager::HasListener(ListenerCookie* node) const {
    for (ListenerCookie* n = listeners_; n; n = n->next)
        if (n == node) return true;
    return false;
}

bool KorbaSelectionManager::HasProvider(ProviderCookie* entry) const {
    for (ProviderCookie* e = providers_; e; e = e->next)
        if (e == entry) return true;
    return false;
}

void KorbaSelectionManager::UnlinkProvider(ProviderCookie* entry) {
    if (entry->prev)
        entry->prev->next = entry->next;
    else
        providers_ = entry->next;
    if (entry->next) entry->next->prev = entry->prev;
    entry->next = entry->prev = nullptr;
}

void KorbaSelectionManager::MoveProviderToFront(ProviderCookie* entry) {
    if (providers_ == entry) return;
    UnlinkProvider(entry);
    entry->next = providers_;
    if (providers_) providers_->prev = entry;
    providers_ = entry;
}

void KorbaSelectionManager::FreeProvider(ProviderCookie* entry) {
    // Nothing may keep pointing at a freed entry: the selections forget it
    // (their provider then reads as changed), and a removed current provider
    // takes its locks with it.
    for (KorbaSelection* s : {&committed_, &working_, &query_, &empty_})
        if (s->provider == entry) s->provider = nullptr;
    if (current_ == entry) {
        current_ = nullptr;
        lockCount_ = 0;
    }
    delete entry;
}

bool KorbaSelectionManager::FetchSelection(KorbaSelection& selection) {
    selection.Reset();
    if (flags_ & NotifiedProviderRemoved) return false;
    if (!current_) {
        if (lockCount_ != 0) return true;
        current_ = providers_;
        if (!current_) return true;
    }
    IKorbaDoc* document = nullptr;
    RunRange range;
    HWND view = nullptr;
    HRESULT hr = current_->provider ? current_->provider->GetSelection(&document, &range, &view) : E_FAIL;
    if (hr >= 0) {
        selection.SetDocument(document);
        selection.SetRange(range);
        selection.view = view;
        current_->flags &= ~EntryPending;
        selection.provider = current_;
        return true;
    }
    current_->flags |= EntryPending;
    selection.Reset();
    selection.provider = current_;
    return false;
}

void KorbaSelectionManager::Commit() {
    committed_.provider = working_.provider;
    committed_.document = working_.document;
    committed_.documentGuard = working_.documentGuard;
    committed_.view = working_.view;
    committed_.SetRange(working_.range);
}

void KorbaSelectionManager::CopyUnchangedParts(uint32_t changeFlags) {
    if (!(changeFlags & SelectionProviderChanged)) working_.provider = committed_.provider;
    if (!(changeFlags & SelectionDocumentChanged)) {
        working_.document = committed_.document;
        working_.documentGuard = committed_.documentGuard;
    }
    if (!(changeFlags & SelectionRangeChanged)) working_.SetRange(committed_.range);
    if (!(changeFlags & SelectionViewChanged)) working_.view = committed_.view;
}

bool KorbaSelectionManager::Notify(uint32_t changeFlags) {
    if (liveView_ && !IsActive()) return false;
    flags_ &= ~FollowUpRequested;
    followUpFlags_ = 0;
    flags_ |= Notifying;

    ListenerCookie* node = listeners_;
    while (node) {
        node->flags |= NodeBeingCalled;
        SelectionListener* listener = node->listener;
        bool call = IsActive() || listener->registrationCount <= 1;
        if (!call && home_ && home_->liveViewManager && home_->activeManager == home_->liveViewManager)
            if (auto designated = SelectionHooks().liveViewDesignatedListener) call = designated() == listener;
        if (call) listener->SelectionChanged(changeFlags, &working_);
        node->flags &= ~NodeBeingCalled;
        ListenerCookie* next = node->next;
        if (node->flags & NodeRemoved) {
            UnlinkListener(node);
            delete node;
        }
        node = next;

        if (flags_ & NotifiedProviderRemoved) {
            working_.Reset();
            RequestSync();
            ReinsertPendingListeners();
            flags_ &= ~Notifying;
            return false;
        }
        if (flags_ & FollowUpRequested) {
            flags_ &= ~FollowUpRequested;
            if (!(changeFlags & SelectionPreliminary)) {
                if (working_.provider) working_.provider->flags |= EntryPending;
                Commit();
                working_.Reset();
                CopyUnchangedParts(followUpFlags_);
                RequestSync();
                ReinsertPendingListeners();
                changeFlags = (followUpFlags_ & ~(SelectionFinal | 0x4u | 0x8u)) | SelectionPreliminary;
                node = listeners_;
            }
        }
    }
    Commit();
    ReinsertPendingListeners();
    flags_ &= ~Notifying;
    return true;
}

bool KorbaSelectionManager::Synchronize(bool idle) {
    const uint8_t savedSource = syncSource_;
    syncSource_ = idle ? 1 : 0;
    struct Restore {
        uint8_t& target;
        uint8_t value;
        ~Restore() { target = value; }
    } restore{syncSource_, savedSource};

    if (!idle && home_ && home_->activeManager && home_->activeManager != this) home_->activeManager->SynchronizeNow();
    if (flags_ & Synchronizing) return false;
    if (flags_ & SyncDeferred) return true;

    flags_ |= Synchronizing;
    FetchSelection(working_);
    uint32_t change = 0;
    if (working_.provider != committed_.provider) change |= SelectionProviderChanged;
    if (working_.document != committed_.document) change |= SelectionDocumentChanged;
    if (working_.range.NotEquals(committed_.range)) change |= SelectionRangeChanged;
    if (working_.view != committed_.view) {
        change |= SelectionViewChanged;
    } else if (working_.view) {
        const SelectionServices& hooks = SelectionHooks();
        if (hooks.isWindow && hooks.isWindow(working_.view) && hooks.isDesignView &&
            hooks.isDesignView(working_.view) && StatesDiffer(working_.range, committed_.range))
            change |= SelectionObjectStateChanged;
    }
    if (!committed_.IsStale() || Notify(change | SelectionPreliminary)) {
        if ((flags_ & SyncRequested) || change) {
            flags_ &= ~SyncRequested;
            Notify(change | SelectionFinal);
        }
    }
    flags_ &= ~Synchronizing;
    if (flags_ & NotifiedProviderRemoved) {
        flags_ &= ~NotifiedProviderRemoved;
        working_.Reset();
        RequestSync();
        return Synchronize(idle);
    }
    return !(flags_ & SyncRequested);
}

HRESULT KorbaSelectionManager::GetSelection(IKorbaSelection** outSelection) {
    if (!outSelection) return E_INVALIDARG;
    *outSelection = &query_;
    return FetchSelection(query_) ? S_OK : E_FAIL;
}

HRESULT KorbaSelectionManager::GetEmptySelection(IKorbaSelection** outSelection) {
    if (!outSelection) return E_INVALIDARG;
    empty_.Reset();
    *outSelection = &empty_;
    return S_OK;
}

HRESULT KorbaSelectionManager::SynchronizeNow() {
    Synchronize(false);
    return S_OK;
}

HRESULT KorbaSelectionManager::RequestSync() {
    if (home_ && home_->activeManager && home_->activeManager != this) home_->activeManager->RequestSync();
    if (!(flags_ & Synchronizing)) flags_ |= SyncRequested;
    return S_OK;
}

HRESULT KorbaSelectionManager::BeginDeferSync() {
    ++deferCount_;
    flags_ |= SyncDeferred;
    return S_OK;
}

HRESULT KorbaSelectionManager::EndDeferSync() {
    if (deferCount_ > 0) --deferCount_;
    if (deferCount_ == 0) flags_ &= ~SyncDeferred;
    return S_OK;
}

HRESULT KorbaSelectionManager::AddProvider(SelectionProvider* provider, ProviderCookie** outCookie) {
    if (!provider || !outCookie) return E_INVALIDARG;
    auto* entry = new (std::nothrow) ProviderCookie;
    *outCookie = entry;
    if (!entry) return E_OUTOFMEMORY;
    entry->provider = provider;
    entry->next = providers_;
    if (providers_) providers_->prev = entry;
    providers_ = entry;
    return S_OK;
}

HRESULT KorbaSelectionManager::RemoveProvider(ProviderCookie* cookie) {
    HRESULT hr = S_OK;
    if (!cookie || !HasProvider(cookie)) {
        hr = E_INVALIDARG;
    } else if (flags_ & Notifying) {
        if (cookie == working_.provider) {
            UnlinkProvider(cookie);
            FreeProvider(cookie);
            flags_ |= NotifiedProviderRemoved;
        } else {
            const bool wasCurrent = cookie == current_;
            UnlinkProvider(cookie);
            FreeProvider(cookie);
            if (wasCurrent) RequestSync();
        }
    } else {
        const bool wasCurrent = cookie == current_;
        UnlinkProvider(cookie);
        if (wasCurrent) {
            current_ = nullptr;
            lockCount_ = 0;
            RequestSync();
        }
        if ((cookie == committed_.provider || !current_) && !(home_ && home_->exiting)) {
            working_.Reset();
            Notify(SelectionAllChangedPreliminary);
        }
        FreeProvider(cookie);
    }
    if (!current_ && liveView_ && IsActive() && home_) home_->activeManager = home_->mainManager;
    return hr;
}

HRESULT KorbaSelectionManager::SetActiveProvider(ProviderCookie* cookie) {
    auto mouseHook = SelectionHooks().liveViewHandlingMouseActivation;
    const bool suppress = mouseHook && mouseHook();
    if (!IsActive()) {
        committed_.Reset();
        if (!suppress) RequestSync();
    }
    BecomeActive();
    if (!cookie || !HasProvider(cookie)) return E_INVALIDARG;
    if (providers_ == cookie) {
        if (cookie == current_) return 1;
        if (lockCount_) return S_OK;
    } else {
        MoveProviderToFront(cookie);
        if (lockCount_) return S_OK;
    }
    current_ = nullptr;
    if (!suppress) RequestSync();
    return S_OK;
}

HRESULT KorbaSelectionManager::AnnounceSelectionChange(ProviderCookie* cookie, uint32_t changeFlags) {
    if (!cookie) return E_INVALIDARG;
    if (flags_ & Notifying) {
        if (cookie != working_.provider) return 1;
        followUpFlags_ = changeFlags;
        flags_ |= FollowUpRequested;
        return S_OK;
    }
    if (cookie != committed_.provider) return 1;
    if (cookie->flags & EntryPending) return 1;
    cookie->flags |= EntryPending;
    working_.Reset();
    CopyUnchangedParts(changeFlags);
    Notify((changeFlags & ~(SelectionFinal | 0x4u | 0x8u)) | SelectionPreliminary);
    return S_OK;
}

HRESULT KorbaSelectionManager::ResetSelection(ProviderCookie* cookie) {
    for (KorbaSelection* s : {&working_, &committed_}) {
        s->Reset();
        s->provider = cookie;
    }
    Notify(SelectionAllChangedPreliminary);
    return S_OK;
}

HRESULT KorbaSelectionManager::AddListener(SelectionListener* listener, int32_t priority,
                                           ListenerCookie** outCookie, bool requestSync) {
    if (!listener || !outCookie || *outCookie) return E_INVALIDARG;
    ++listener->registrationCount;
    auto* node = new (std::nothrow) ListenerCookie;
    if (!node) {
        --listener->registrationCount;
        return E_OUTOFMEMORY;
    }
    node->priority = priority;
    node->listener = listener;
    InsertListener(node);
    if (requestSync) RequestSync();
    *outCookie = node;
    return S_OK;
}

HRESULT KorbaSelectionManager::RemoveListener(ListenerCookie* cookie) {
    if (!cookie || !HasListener(cookie)) return E_INVALIDARG;
    if (cookie->listener->registrationCount > 0) --cookie->listener->registrationCount;
    if (cookie->flags & NodeBeingCalled) {
        cookie->flags |= NodeRemoved;
    } else {
        UnlinkListener(cookie);
        delete cookie;
    }
    return S_OK;
}

HRESULT KorbaSelectionManager::SetListenerPriority(ListenerCookie* cookie, int32_t priority,
                                                   int32_t* outOldPriority) {
    if (!cookie || !HasListener(cookie)) return E_INVALIDARG;
    if (outOldPriority) *outOldPriority = cookie->priority;
    if (cookie->priority == priority) return 1;
    cookie->priority = priority;
    if (cookie->flags & NodeBeingCalled) {
        cookie->flags |= NodeResortPending;
    } else {
        UnlinkListener(cookie);
        InsertListener(cookie);
    }
    return S_OK;
}

HRESULT KorbaSelectionManager::LockProvider(ProviderCookie* cookie) {
    BecomeActive();
    if (!cookie || !HasProvider(cookie)) return E_INVALIDARG;
    if (lockCount_) {
        if (cookie != current_) return E_FAIL;
        ++lockCount_;
        return 1;
    }
    MoveProviderToFront(cookie);
    if (current_ != cookie) {
        current_ = cookie;
        RequestSync();
    }
    ++lockCount_;
    return S_OK;
}

HRESULT KorbaSelectionManager::UnlockProvider(ProviderCookie* cookie) {
    if (!cookie || !HasProvider(cookie)) return E_INVALIDARG;
    if (!lockCount_ || cookie != current_) return E_FAIL;
    if (--lockCount_) return 1;
    if (providers_ != cookie) {
        current_ = nullptr;
        RequestSync();
    }
    return S_OK;
}
