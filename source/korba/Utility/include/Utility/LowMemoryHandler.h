// The low-memory warning: an idle task, disabled until memory runs short, that shows the
// optional warning dialog once and disables itself again.
#pragma once

#include "base/WinTypes.h"

#include <cstdint>

// What the warning needs of the rest of the program: the idle processor of the panels and
// the optional dialogs. The panels install the real one at start-up; until then nothing is
// scheduled and nothing is shown.
class LowMemoryServices {
public:
    virtual ~LowMemoryServices() = default;
    // Registers the handler with the idle processor.
    virtual void AddIdleHandler(class LowMemoryHandler& handler);
    // Shows the optional warning dialog modally (name and message are string resources; no
    // title; the answer is not remembered; the don't-show-again box is offered).
    virtual int ShowOptionalWarning(UINT nameId, UINT messageId, UINT templateId);
    // Whether the system can still provide this many bytes (available memory and free swap).
    virtual bool HasMemoryForBytes(uint64_t bytes);
};

LowMemoryServices& GetLowMemoryServices();
void SetLowMemoryServices(LowMemoryServices* services);

class LowMemoryHandler {
public:
    static constexpr int32_t kDisabled = static_cast<int32_t>(0x80000000u);
    static constexpr UINT kNameId = 2104;
    static constexpr UINT kMessageId = 15809;
    static constexpr UINT kTemplateId = 20504;
    // Memory below which the warning is raised.
    static constexpr uint64_t kReserveBytes = 64ull * 1024 * 1024;

    LowMemoryHandler();

    // The idle processor's call: 0 when there is nothing left to do.
    int Idler();
    // Enables the warning for the next idle time when memory is short (or an allocation was
    // refused); true when it was enabled.
    bool CheckMemory(bool allocationRefused = false);

    const char* GetLabel() const { return "LowMemoryHandler"; }
    int32_t priority = kDisabled;
    const uint32_t minimumIdle = 2000;
    const uint32_t interval = 30000;
    const uint32_t flag = 0;
};

// The process-wide handler, created and registered on first use (at start-up).
LowMemoryHandler& GetLowMemoryHandler();
// Called where the system refused memory.
void NoteLowMemory();
