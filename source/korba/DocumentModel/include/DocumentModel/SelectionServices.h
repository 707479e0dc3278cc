#pragma once
// What the selection machinery needs from the views, the application object
// and the idle processor around it. The listener, provider and idle-handler
// bases are implemented by their owners; the hooks are installed at start-up
// and, until then, answer as a program without windows, frames or live view.

#include <base/WinTypes.h>

#include <cstdint>
#include <string>

class IKorbaDoc;
class IKorbaRunFactory;
class IKorbaSelection;
class LockedRegionMap;
class RunRange;

// Told of selection changes by a selection manager. The registration count says
// with how many managers the listener is registered.
class SelectionListener {
public:
    virtual ~SelectionListener() = default;
    virtual void SelectionChanged(uint32_t changeFlags, IKorbaSelection* selection) = 0;

    int32_t registrationCount = 0;
};

// A source of selections (a view). A negative result means that no selection
// can be given now.
class SelectionProvider {
public:
    virtual ~SelectionProvider() = default;
    virtual HRESULT GetSelection(IKorbaDoc** outDocument, RunRange* outRange, HWND* outView) = 0;
};

// A task of the idle processor. Run answers true while it wants to run again.
class IdleHandler {
public:
    IdleHandler(const char* label, int32_t setting1, int32_t setting2, int32_t setting3, int32_t setting4,
                bool registerNow);
    virtual ~IdleHandler();
    IdleHandler(const IdleHandler&) = delete;
    IdleHandler& operator=(const IdleHandler&) = delete;

    virtual bool Run() = 0;

    const std::string& Label() const { return label_; }
    const int32_t* Settings() const { return settings_; }

private:
    std::string label_;
    int32_t settings_[4];
};

bool IsIdleHandlerRegistered(IdleHandler* handler);
void AddIdleHandler(IdleHandler* handler);
void RemoveIdleHandler(IdleHandler* handler);

struct SelectionServices {
    // Idle processor: registration of idle handlers.
    bool (*isIdleHandlerRegistered)(IdleHandler* handler) = nullptr;
    void (*addIdleHandler)(IdleHandler* handler) = nullptr;
    void (*removeIdleHandler)(IdleHandler* handler) = nullptr;
    // Run factory of the document of the active document frame.
    IKorbaRunFactory* (*activeDocumentRunFactory)() = nullptr;
    // Windows: whether a handle still names a window, and whether that window
    // is a design view.
    bool (*isWindow)(HWND view) = nullptr;
    bool (*isDesignView)(HWND view) = nullptr;
    // The active frame shows no design view while its live browser view
    // handles a mouse activation.
    bool (*liveViewHandlingMouseActivation)() = nullptr;
    // The listener that the live browser view of the active frame designates,
    // when that view is the frame's current view; null otherwise.
    SelectionListener* (*liveViewDesignatedListener)() = nullptr;
    // Moves a selection out of locked regions: 0 unchanged, 1 moved, 3 blocked.
    int (*constrainSelection)(LockedRegionMap* map, RunRange& range, int kind) = nullptr;
};

SelectionServices& SelectionHooks();
