#include "DocumentModel/RunRegistry.h"

#include "DocumentModel/Run.h"

#include <functional>
#include <map>
#include <unordered_set>

namespace {
std::unordered_set<const void*>& Registry() {
    static std::unordered_set<const void*> set(16);
    return set;
}
// Chunks by their first byte.
std::map<const char*, const RunMemoryChunk*, std::less<>>& Chunks() {
    static std::map<const char*, const RunMemoryChunk*, std::less<>> chunks;
    return chunks;
}
const void* expectedPooledRun = nullptr;
bool liveCloneActive = false;
} // namespace

void AddRunMemory(const RunMemoryChunk* chunk) { Chunks()[chunk->begin] = chunk; }

void RemoveRunMemory(const RunMemoryChunk* chunk) {
    auto it = Chunks().find(chunk->begin);
    if (it != Chunks().end() && it->second == chunk) Chunks().erase(it);
}

const RunMemoryChunk* FindRunMemory(const void* address) {
    auto& chunks = Chunks();
    auto it = chunks.upper_bound(static_cast<const char*>(address));
    if (it == chunks.begin()) return nullptr;
    --it;
    return it->second->Holds(address) ? it->second : nullptr;
}

void ExpectPooledRun(const void* address) { expectedPooledRun = address; }

void RegisterLiveRun(const Run* run) {
    if (run == expectedPooledRun) {
        expectedPooledRun = nullptr;
        return;
    }
    Registry().insert(run);
}

void UnregisterLiveRun(const Run* run) {
    auto& set = Registry();
    if (!set.empty()) set.erase(run);
}

bool IsLiveRun(const void* address) {
    if (!address) return false;
    if (const RunMemoryChunk* chunk = FindRunMemory(address)) {
        size_t offset = static_cast<size_t>(static_cast<const char*>(address) - chunk->begin);
        size_t slot = offset / chunk->slotSize;
        if (offset % chunk->slotSize == 0 && slot < chunk->carved && chunk->inUse[slot] &&
            static_cast<const Run*>(address)->kind != RunKindDead)
            return true;
    }
    return Registry().count(address) != 0;
}

bool IsLiveCloneActive() { return liveCloneActive; }
void SetLiveCloneActive(bool active) { liveCloneActive = active; }
