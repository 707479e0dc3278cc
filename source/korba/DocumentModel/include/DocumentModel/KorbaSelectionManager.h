#pragma once
// The application's single point of truth for the current selection: which
// view, which document and which range. Views register as selection
// providers, panels and inspectors as listeners. A change only asks for
// synchronisation; the manager fetches the selection from the current
// provider at idle time (or when asked), compares it with the selection the
// listeners were last told of, and tells them which parts changed, highest
// priority first. User-interface thread only.

#include "DocumentModel/RunPosition.h"
#include "DocumentModel/SelectionServices.h"
#include "DocumentModel/ValidRunPtr.h"

#include <base/WinTypes.h>

#include <cstdint>

class IKorbaDoc;
class KorbaSelectionManager;
class IKorbaSelectionManager;

// Change flags handed to listeners with the selection.
enum : uint32_t {
    SelectionFinal = 0x1,
    SelectionPreliminary = 0x2,
    SelectionProviderChanged = 0x10000,
    SelectionDocumentChanged = 0x20000,
    SelectionRangeChanged = 0x40000,
    SelectionViewChanged = 0x80000,
    SelectionObjectStateChanged = 0x100000,
    SelectionAllChangedPreliminary = 0xF0002,
};

class IKorbaSelection {
public:
    virtual HRESULT GetSelection(IKorbaDoc** outDocument, RunRange* outRange, HWND* outView) = 0;
    virtual HRESULT GetSelectionWithObjectRange(IKorbaDoc** outDocument, RunRange* outRange, HWND* outView) = 0;
    virtual HRESULT GetProvider(SelectionProvider** outProvider) = 0;
    virtual ~IKorbaSelection() = default;
};

// What the application object keeps for its selection managers: the main one,
// the live view's one, which of them is active, and whether it is exiting.
struct SelectionManagerHome {
    IKorbaSelectionManager* activeManager = nullptr;
    KorbaSelectionManager* mainManager = nullptr;
    KorbaSelectionManager* liveViewManager = nullptr;
    bool exiting = false;
};

class IKorbaSelectionManager {
public:
    struct ListenerCookie;
    struct ProviderCookie;

    virtual ~IKorbaSelectionManager() = default;
    virtual HRESULT GetSelection(IKorbaSelection** outSelection) = 0;
    virtual HRESULT GetEmptySelection(IKorbaSelection** outSelection) = 0;
    virtual HRESULT SynchronizeNow() = 0;
    virtual HRESULT RequestSync() = 0;
    virtual HRESULT BeginDeferSync() = 0;
    virtual HRESULT EndDeferSync() = 0;
    virtual HRESULT AddProvider(SelectionProvider* provider, ProviderCookie** outCookie) = 0;
    virtual HRESULT RemoveProvider(ProviderCookie* cookie) = 0;
    virtual HRESULT SetActiveProvider(ProviderCookie* cookie) = 0;
    virtual HRESULT AnnounceSelectionChange(ProviderCookie* cookie, uint32_t changeFlags) = 0;
    virtual HRESULT ResetSelection(ProviderCookie* cookie) = 0;
    virtual HRESULT AddListener(SelectionListener* listener, int32_t priority, ListenerCookie** outCookie,
                                bool requestSync) = 0;
    virtual HRESULT RemoveListener(ListenerCookie* cookie) = 0;
    virtual HRESULT SetListenerPriority(ListenerCookie* cookie, int32_t priority, int32_t* outOldPriority) = 0;
    virtual HRESULT LockProvider(ProviderCookie* cookie) = 0;
    virtual HRESULT UnlockProvider(ProviderCookie* cookie) = 0;
    virtual uint8_t GetSyncSource() const = 0;

    // Holds synchronisation back for a scope; at its end optionally asks for
    // one or runs one at once.
    class StSelectionSyncDeferrer {
    public:
        explicit StSelectionSyncDeferrer(IKorbaSelectionManager* manager);
        ~StSelectionSyncDeferrer() { End(); }
        StSelectionSyncDeferrer(const StSelectionSyncDeferrer&) = delete;
        StSelectionSyncDeferrer& operator=(const StSelectionSyncDeferrer&) = delete;
        void End();

        uint8_t requestOnEnd = 0;
        uint8_t synchronizeOnEnd = 0;

    private:
        IKorbaSelectionManager* manager_;
    };
};

class KorbaSelection : public IKorbaSelection {
public:
    explicit KorbaSelection(KorbaSelectionManager* manager);
    ~KorbaSelection() override;
    KorbaSelection(const KorbaSelection&) = delete;
    KorbaSelection& operator=(const KorbaSelection&) = delete;

    HRESULT GetSelection(IKorbaDoc** outDocument, RunRange* outRange, HWND* outView) override;
    HRESULT GetSelectionWithObjectRange(IKorbaDoc** outDocument, RunRange* outRange, HWND* outView) override;
    HRESULT GetProvider(SelectionProvider** outProvider) override;

    void Reset();
    void SetRange(const RunRange& newRange);
    void SetDocument(IKorbaDoc* newDocument);
    // The runs of the range died or the range broke while its document lives.
    bool IsStale() const;

    KorbaSelectionManager* manager;
    IKorbaSelectionManager::ProviderCookie* provider = nullptr;
    IKorbaDoc* document = nullptr;
    // Nulled when the document is destroyed (see KorbaSelectionManager::DocumentDestroyed).
    IKorbaDoc* documentGuard = nullptr;
    RunRange range;
    HWND view = nullptr;
    ValidRunPtr<Run> startGuard;
    ValidRunPtr<Run> endGuard;
};

class KorbaSelectionManager : public IKorbaSelectionManager {
public:
    // flags
    enum : uint32_t {
        SyncRequested = 0x01,
        Synchronizing = 0x02,
        Notifying = 0x04,
        SyncDeferred = 0x08,
        FollowUpRequested = 0x10,
        NotifiedProviderRemoved = 0x20,
    };

    KorbaSelectionManager(SelectionManagerHome* home, bool liveView);
    ~KorbaSelectionManager() override;
    KorbaSelectionManager(const KorbaSelectionManager&) = delete;
    KorbaSelectionManager& operator=(const KorbaSelectionManager&) = delete;

    HRESULT GetSelection(IKorbaSelection** outSelection) override;
    HRESULT GetEmptySelection(IKorbaSelection** outSelection) override;
    HRESULT SynchronizeNow() override;
    HRESULT RequestSync() override;
    HRESULT BeginDeferSync() override;
    HRESULT EndDeferSync() override;
    HRESULT AddProvider(SelectionProvider* provider, ProviderCookie** outCookie) override;
    HRESULT RemoveProvider(ProviderCookie* cookie) override;
    HRESULT SetActiveProvider(ProviderCookie* cookie) override;
    HRESULT AnnounceSelectionChange(ProviderCookie* cookie, uint32_t changeFlags) override;
    HRESULT ResetSelection(ProviderCookie* cookie) override;
    HRESULT AddListener(SelectionListener* listener, int32_t priority, ListenerCookie** outCookie,
                        bool requestSync) override;
    HRESULT RemoveListener(ListenerCookie* cookie) override;
    HRESULT SetListenerPriority(ListenerCookie* cookie, int32_t priority, int32_t* outOldPriority) override;
    HRESULT LockProvider(ProviderCookie* cookie) override;
    HRESULT UnlockProvider(ProviderCookie* cookie) override;
    uint8_t GetSyncSource() const override { return syncSource_; }

    // Fetches from the current provider and notifies the listeners of what
    // changed; true when no further synchronisation is requested.
    bool Synchronize(bool idle);

    // Called by a document as it is destroyed: selections forget it.
    static void DocumentDestroyed(IKorbaDoc* document);

    uint32_t Flags() const { return flags_; }
    bool IsLiveViewManager() const { return liveView_; }
    bool IsActive() const { return home_ && home_->activeManager == this; }
    IdleHandler& GetIdleHandler() { return idleHandler_; }
    const KorbaSelection& CommittedSelection() const { return committed_; }

private:
    class SelectionIdleHandler : public IdleHandler {
    public:
        explicit SelectionIdleHandler(KorbaSelectionManager* manager);
        bool Run() override;

    private:
        KorbaSelectionManager* manager_;
    };

    bool FetchSelection(KorbaSelection& selection);
    bool Notify(uint32_t changeFlags);
    void Commit();
    void CopyUnchangedParts(uint32_t changeFlags);
    void BecomeActive();
    void InsertListener(ListenerCookie* node);
    void UnlinkListener(ListenerCookie* node);
    void ReinsertPendingListeners();
    bool HasListener(ListenerCookie* node) const;
    bool HasProvider(ProviderCookie* entry) const;
    void UnlinkProvider(ProviderCookie* entry);
    void MoveProviderToFront(ProviderCookie* entry);
    void FreeProvider(ProviderCookie* entry);

    uint32_t flags_ = 0;
    ListenerCookie* listeners_ = nullptr;
    ProviderCookie* providers_ = nullptr;
    ProviderCookie* current_ = nullptr;
    int32_t lockCount_ = 0;
    int32_t deferCount_ = 0;
    KorbaSelection committed_;
    KorbaSelection working_;
    KorbaSelection query_;
    KorbaSelection empty_;
    uint32_t followUpFlags_ = 0;
    SelectionManagerHome* home_;
    bool liveView_;
    uint8_t syncSource_ = 0;
    SelectionIdleHandler idleHandler_;
};
