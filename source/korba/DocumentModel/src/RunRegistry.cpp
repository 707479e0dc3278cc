#include "DocumentModel/RunRegistry.h"

#include <unordered_set>

namespace {
std::unordered_set<const void*>& Registry() {
    static std::unordered_set<const void*> set(16);
    return set;
}
bool liveCloneActive = false;
} // namespace

void RegisterLiveRun(const Run* run) { Registry().insert(run); }
void UnregisterLiveRun(const Run* run) { Registry().erase(run); }
bool IsLiveRun(const void* address) { return address && Registry().count(address) != 0; }
bool IsLiveCloneActive() { return liveCloneActive; }
void SetLiveCloneActive(bool active) { liveCloneActive = active; }
