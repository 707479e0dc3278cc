#pragma once
// A guarded pointer to a run kept across calls. Runs are recycled, so the
// guard remembers the run's serial and reports the pointer invalid once the
// run has been destroyed, even when its memory already holds another run. The
// guard also pins the run, so that the factory keeps its memory readable.

#include "DocumentModel/Run.h"

// Set by the live view while it clones a document: guards neither change nor validate.
extern bool RunGuardsSuspended;

namespace runguard {
// Pins saturate: a count that reached its limit stays there, so that the
// memory of a run pinned that often is never handed back while guards remain.
inline void Pin(Run* run) {
    if (run && run->pinCount < 255) ++run->pinCount;
}
inline void Unpin(Run* run) {
    if (run && run->pinCount > 0 && run->pinCount < 255) --run->pinCount;
}
} // namespace runguard

template <typename T>
class ValidRunPtr {
public:
    ValidRunPtr() = default;
    explicit ValidRunPtr(T* r) { Assign(r); }
    ValidRunPtr(const ValidRunPtr& other) { Assign(other.IsValid() ? other.run : nullptr); }
    ValidRunPtr& operator=(const ValidRunPtr& other) {
        if (this != &other) Assign(other.IsValid() ? other.run : nullptr);
        return *this;
    }
    virtual ~ValidRunPtr() {
        if (RunGuardsSuspended) return;
        runguard::Unpin(run);
        run = nullptr;
        serial = RunSerial{};
    }

    T* Assign(T* r) {
        if (RunGuardsSuspended) return run;
        runguard::Unpin(run);
        run = r;
        serial = r ? r->serial : RunSerial{};
        runguard::Pin(r);
        return run;
    }
    bool IsValid() const {
        if (!run || RunGuardsSuspended) return false;
        return run->serial.selfRef == serial.selfRef && run->serial.generation == serial.generation &&
               run->kind >= 1 && run->kind <= 7;
    }
    // The run when it is still the one guarded, else null.
    T* Get() const { return IsValid() ? run : nullptr; }
    bool DiffersFrom(const T* other) const { return IsValid() ? other != run : other != nullptr; }

    T* run = nullptr;
    RunSerial serial;
};
