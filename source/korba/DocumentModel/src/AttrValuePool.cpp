#include "DocumentModel/AttrValuePool.h"

#include "SmallBlocks.h"

#include <cstdlib>
#include <cstring>
#if defined(__linux__)
#include <sys/mman.h>
#endif
#include <new>
#include <string>
#include <type_traits>

namespace {

// Hash of a value string, four code units at a time.
uint32_t HashUnits(std::u16string_view s) {
    constexpr uint64_t k = 0x9E3779B97F4A7C15ull;
    auto mix = [](uint64_t h, uint64_t v) {
        h = (h ^ v) * k;
        return h ^ (h >> 29);
    };
    uint64_t h = (s.size() + 1) * k;
    size_t i = 0;
    for (; i + 4 <= s.size(); i += 4) {
        uint64_t v;
        std::memcpy(&v, s.data() + i, sizeof v);
        h = mix(h, v);
    }
    if (i < s.size()) {
        uint64_t v = 0;
        for (size_t j = i; j < s.size(); ++j) v |= static_cast<uint64_t>(s[j]) << (16 * (j - i));
        h = mix(h, v);
    }
    return static_cast<uint32_t>(h ^ (h >> 32));
}

// Power of two. Small, so that the map of a pool holding few values stays in
// the processor's nearest cache (every value a parse sets is looked up here);
// it doubles whenever it is half full.
constexpr size_t kFirstMapSize = 256;

} // namespace

AttrValuePool::AttrValuePool(int64_t poolNumber)
    : poolNumber_(poolNumber), base_(poolNumber << kSlotBits), map_(kFirstMapSize, MapEntry{0, 0, kNoSlot}) {
    for (MapEntry& e : recent_) e = MapEntry{0, 0, kNoSlot};
}

AttrValuePool::~AttrValuePool() {
    for (int64_t i = 0; i < used_; ++i) delete[] slots_[i].string;
    std::free(slots_);
}

size_t AttrValuePool::MapFind(std::u16string_view string, uint32_t hash) const {
    size_t mask = map_.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
        const MapEntry& e = map_[i];
        if (e.slot == kNoSlot) return SIZE_MAX;
        if (e.hash == hash && e.length == string.size() &&
            std::memcmp(slots_[e.slot].string, string.data(), string.size() * sizeof(char16_t)) == 0)
            return i;
    }
}

void AttrValuePool::MapInsert(const MapEntry& entry) {
    if ((mapCount_ + 1) * 2 > map_.size()) {
        std::vector<MapEntry> old(map_.size() * 2, MapEntry{0, 0, kNoSlot});
        old.swap(map_);
        mapCount_ = 0;
        for (const MapEntry& e : old)
            if (e.slot != kNoSlot) MapInsert(e);
    }
    size_t mask = map_.size() - 1;
    size_t i = entry.hash & mask;
    while (map_[i].slot != kNoSlot) i = (i + 1) & mask;
    map_[i] = entry;
    ++mapCount_;
}

// Removes the entry at `place`, moving later entries of its probe run back so
// that no lookup stops short at the hole.
void AttrValuePool::MapErase(size_t place) {
    size_t mask = map_.size() - 1;
    size_t hole = place;
    for (size_t j = (hole + 1) & mask; map_[j].slot != kNoSlot; j = (j + 1) & mask) {
        size_t home = map_[j].hash & mask;
        // The entry may fill the hole when its home is not in (hole, j].
        bool between = hole <= j ? (home > hole && home <= j) : (home > hole || home <= j);
        if (!between) {
            map_[hole] = map_[j];
            hole = j;
        }
    }
    map_[hole].slot = kNoSlot;
    --mapCount_;
}

AttrValueHandle AttrValuePool::Intern(const char16_t* string) {
    if (!string) return kNoAttrValue;
    return Intern(std::u16string_view(string));
}

AttrValueHandle AttrValuePool::Intern(std::u16string_view string) {
    if (string.data() == nullptr) return kNoAttrValue;
    uint32_t hash = HashUnits(string);
    // A remembered entry names a live slot (releasing the last reference
    // forgets it) whose string has the remembered length.
    MapEntry& recent = recent_[hash & (kRecentSize - 1)];
    if (recent.hash == hash && recent.length == string.size() && recent.slot != kNoSlot) {
        Slot& slot = slots_[recent.slot];
        if (slot.string && std::memcmp(slot.string, string.data(), string.size() * sizeof(char16_t)) == 0) {
            ++slot.refs;
            return static_cast<AttrValueHandle>(base_ + recent.slot);
        }
    }
    size_t found = MapFind(string, hash);
    if (found != SIZE_MAX) {
        uint32_t slot = map_[found].slot;
        ++slots_[slot].refs;
        recent = map_[found];
        return static_cast<AttrValueHandle>(base_ + slot);
    }
    int64_t index;
    bool fresh = false;
    if (!freeStack_.empty()) {
        index = freeStack_.back();
    } else if (used_ < capacity_) {
        index = used_;
        fresh = true;
    } else {
        // The handle layout cannot name more slots than the index bits hold.
        int64_t newCapacity = capacity_ + growth_;
        if (newCapacity > static_cast<int64_t>(kMaxSlots)) newCapacity = kMaxSlots;
        if (newCapacity <= capacity_) return kNoAttrValue;
        auto* grown = static_cast<Slot*>(std::calloc(static_cast<size_t>(newCapacity), sizeof(Slot)));
        if (!grown) return kNoAttrValue;
        if (slots_) std::memcpy(grown, slots_, static_cast<size_t>(capacity_) * sizeof(Slot));
        std::free(slots_);
        slots_ = grown;
        index = capacity_;
        capacity_ = newCapacity;
        growth_ *= 2;
        fresh = true;
    }
    char16_t* copy = new (std::nothrow) char16_t[string.size() + 1];
    if (!copy) return kNoAttrValue;
    std::memcpy(copy, string.data(), string.size() * sizeof(char16_t));
    copy[string.size()] = 0;
    if (!fresh) freeStack_.pop_back();
    slots_[index].refs = 1;
    slots_[index].string = copy;
    MapInsert({hash, static_cast<uint32_t>(string.size()), static_cast<uint32_t>(index)});
    recent = {hash, static_cast<uint32_t>(string.size()), static_cast<uint32_t>(index)};
    if (fresh) ++used_;
    return static_cast<AttrValueHandle>(base_ + index);
}

AttrValueHandle AttrValuePool::AddRefSlot(AttrValueHandle handle) {
    uint64_t index = handle & kSlotMask;
    if (static_cast<int64_t>(index) >= capacity_) return kNoAttrValue;
    ++slots_[index].refs;
    return handle;
}

void AttrValuePool::ReleaseLast(AttrValueHandle handle) {
    uint64_t index = handle & kSlotMask;
    if (static_cast<int64_t>(index) >= capacity_) return;
    Slot& slot = slots_[index];
    if (slot.refs <= 0) return;
    if (slot.refs == 1 && slot.string) {
        std::u16string_view string(slot.string);
        uint32_t hash = HashUnits(string);
        size_t place = MapFind(string, hash);
        if (place != SIZE_MAX && map_[place].slot == index) MapErase(place);
        MapEntry& recent = recent_[hash & (kRecentSize - 1)];
        if (recent.slot == index) recent.slot = kNoSlot;
    }
    if (--slot.refs == 0) {
        delete[] slot.string;
        slot.string = nullptr;
        freeStack_.push_back(static_cast<uint32_t>(index));
    }
}

int32_t AttrValuePool::RefCount(AttrValueHandle handle) const {
    uint64_t index = handle & kSlotMask;
    if (handle == kNoAttrValue || static_cast<int64_t>(index) >= capacity_) return 0;
    return slots_[index].refs;
}

namespace {
AttrValuePool* PoolOf(AttrValueHandle handle) {
    switch (AttrValuePoolNumber(handle)) {
    case 1:
        return &MainValuePool();
    case 2:
        return &TranslatedValuePool();
    default:
        return nullptr;
    }
}
} // namespace

const char16_t* PooledStringOfOtherPool(AttrValueHandle handle, const char16_t* def) {
    AttrValuePool* pool = PoolOf(handle);
    return pool ? pool->StringOf(handle, def) : def;
}

AttrValueHandle InternAttrValue(const char16_t* string) {
    return MainValuePool().Intern(string);
}

AttrValueHandle AddRefAttrValue(AttrValueHandle handle) {
    AttrValuePool* pool = PoolOf(handle);
    return pool ? pool->AddRefSlot(handle) : kNoAttrValue;
}

void ReleaseAttrValue(AttrValueHandle handle) {
    if (AttrValuePool* pool = PoolOf(handle)) pool->Release(handle);
}



// ---------------------------------------------------------------- small blocks

namespace dmheap {
namespace {

constexpr size_t kLargestPooled = 64;       // words of the largest block kept on a free list
constexpr size_t kChunkWords = kChunkBytes / 8;
constexpr size_t kRegionBytes = 2 * 1024 * 1024;  // one huge page

// Every block carries its size in the word before it. The heap is constant-
// initialised and never destroyed: lists may still be freed by the
// destructors of other static objects. Chunks are chained through their first
// word, so that all of them stay reachable.
struct Heap {
    uint64_t* freeLists[kLargestPooled + 1];
    // Blocks freed in the open batch, first to last, chained like the lists.
    uint64_t* batchFirst[kLargestPooled + 1];
    uint64_t* batchLast[kLargestPooled + 1];
    int batchDepth;
    uint64_t* chunks;
    uint64_t* chunk;
    size_t chunkLeft;

    uint64_t* Carve(size_t words) {
        if (chunkLeft < words + 1) {
            // What is left of the old chunk stays unused: it is less than one block.
            auto* fresh = static_cast<uint64_t*>(AllocChunk());
            if (!fresh) return nullptr;
            fresh[0] = reinterpret_cast<uintptr_t>(chunks);
            chunks = fresh;
            chunk = fresh + 1;
            chunkLeft = kChunkWords - 1;
        }
        uint64_t* block = chunk + 1;
        block[-1] = words;
        chunk += words + 1;
        chunkLeft -= words + 1;
        return block;
    }
};
static_assert(std::is_trivially_destructible_v<Heap>);

constinit Heap theHeap{};

// Regions are never given back: their chunks serve the next trees.
struct Regions {
    char* region;
    size_t carved;       // bytes of the region handed out
    void* freeChunks;    // chained through their first word
};
static_assert(std::is_trivially_destructible_v<Regions>);

constinit Regions theRegions{};

} // namespace

// Under AddressSanitizer every block comes from the C heap, so that a list
// used after it was freed is still caught.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kPoolBlocks = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kPoolBlocks = false;
#else
constexpr bool kPoolBlocks = true;
#endif
#else
constexpr bool kPoolBlocks = true;
#endif

void* AllocChunk() {
    if (!kPoolBlocks) return std::malloc(kChunkBytes);
    Regions& r = theRegions;
    if (void* chunk = r.freeChunks) {
        r.freeChunks = *static_cast<void**>(chunk);
        return chunk;
    }
    if (!r.region || r.carved == kRegionBytes) {
        auto* region = static_cast<char*>(std::aligned_alloc(kRegionBytes, kRegionBytes));
        if (!region) return nullptr;
#if defined(__linux__) && defined(MADV_HUGEPAGE)
        madvise(region, kRegionBytes, MADV_HUGEPAGE);  // advice only: its failure changes nothing
#endif
        r.region = region;
        r.carved = 0;
    }
    void* chunk = r.region + r.carved;
    r.carved += kChunkBytes;
    return chunk;
}

void FreeChunk(void* chunk) {
    if (!chunk) return;
    if (!kPoolBlocks) {
        std::free(chunk);
        return;
    }
    *static_cast<void**>(chunk) = theRegions.freeChunks;
    theRegions.freeChunks = chunk;
}

uint64_t* AllocWords(size_t words) {
    if (words == 0) words = 1;
    if (words > kLargestPooled || !kPoolBlocks) {
        auto* block = static_cast<uint64_t*>(std::malloc((words + 1) * sizeof(uint64_t)));
        if (!block) return nullptr;
        block[0] = words;
        return block + 1;
    }
    Heap& heap = theHeap;
    if (uint64_t* block = heap.freeLists[words]) {
        auto* next = reinterpret_cast<uint64_t*>(block[0]);
        heap.freeLists[words] = next;
        // The next block of this size is read by the next request and written
        // by its caller; a tree's destruction leaves the lists long and cold,
        // so fetching it now keeps the next request from waiting on memory.
        if (next) __builtin_prefetch(next, 1);
        return block;
    }
    return heap.Carve(words);
}

void FreeWords(uint64_t* block) {
    if (!block) return;
    size_t words = block[-1];
    if (words > kLargestPooled || !kPoolBlocks) {
        std::free(block - 1);
        return;
    }
    Heap& heap = theHeap;
    if (heap.batchDepth > 0) {
        block[0] = 0;
        if (uint64_t* last = heap.batchLast[words])
            last[0] = reinterpret_cast<uintptr_t>(block);
        else
            heap.batchFirst[words] = block;
        heap.batchLast[words] = block;
        return;
    }
    block[0] = reinterpret_cast<uintptr_t>(heap.freeLists[words]);
    heap.freeLists[words] = block;
}

void BeginFreeBatch() { ++theHeap.batchDepth; }

void EndFreeBatch() {
    Heap& heap = theHeap;
    if (heap.batchDepth <= 0 || --heap.batchDepth > 0) return;
    for (size_t words = 0; words <= kLargestPooled; ++words) {
        uint64_t* last = heap.batchLast[words];
        if (!last) continue;
        last[0] = reinterpret_cast<uintptr_t>(heap.freeLists[words]);
        heap.freeLists[words] = heap.batchFirst[words];
        heap.batchFirst[words] = heap.batchLast[words] = nullptr;
    }
}

} // namespace dmheap
