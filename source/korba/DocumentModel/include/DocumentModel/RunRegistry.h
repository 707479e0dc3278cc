#pragma once
// The set of the addresses of constructed runs, and the flag the live view sets
// while it copies a document. An address read back from outside (a live-edit
// tag id) is trusted as a run only when the registry holds it.
//
// Runs a factory builds live in its pooled memory, which the registry knows by
// chunk: such a run is live while its slot is handed out and the run in it is
// not dead, so building and destroying it costs no bookkeeping. Runs built
// anywhere else are kept in an address set.

#include <cstddef>
#include <cstdint>
#include <vector>

class Run;

// One chunk of equally sized slots of a factory's memory.
struct RunMemoryChunk {
    char* begin = nullptr;
    size_t slotSize = 0;
    size_t slots = 0;
    size_t carved = 0;            // slots handed out at least once, from the front
    std::vector<uint8_t> inUse;   // per carved slot: handed out and not freed

    bool Holds(const void* address) const {
        auto* p = static_cast<const char*>(address);
        return p >= begin && p < begin + slots * slotSize;
    }
};

void AddRunMemory(const RunMemoryChunk* chunk);
void RemoveRunMemory(const RunMemoryChunk* chunk);
// The chunk holding an address, or null.
const RunMemoryChunk* FindRunMemory(const void* address);
// Says that the next run constructed at this address is built in pooled memory.
void ExpectPooledRun(const void* address);

void RegisterLiveRun(const Run* run);
void UnregisterLiveRun(const Run* run);
bool IsLiveRun(const void* address);
bool IsLiveCloneActive();
void SetLiveCloneActive(bool active);
