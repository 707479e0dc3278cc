#pragma once
// Interned, reference-counted attribute-value strings addressed by 64-bit
// handles. Identical values share one copy, so equal values have equal handles.
//
// Handle layout (shared by every reader of attribute values):
//   pool number = handle >> 22 for handles below 0xFFC00000, else 0;
//   slot index  = handle & 0x3FFFFF;  -1 (all bits set) = no value.

#include <cstdint>
#include <string_view>
#include <vector>

using AttrValueHandle = uint64_t;
constexpr AttrValueHandle kNoAttrValue = static_cast<AttrValueHandle>(-1);

class AttrValuePool {
public:
    static constexpr uint64_t kSlotBits = 22;
    static constexpr uint64_t kSlotMask = (uint64_t(1) << kSlotBits) - 1;
    static constexpr uint64_t kMaxSlots = uint64_t(1) << kSlotBits;

    explicit AttrValuePool(int64_t poolNumber);
    ~AttrValuePool();
    AttrValuePool(const AttrValuePool&) = delete;
    AttrValuePool& operator=(const AttrValuePool&) = delete;

    // Returns the handle of the string with one more reference; -1 for a null
    // string or when memory runs out.
    AttrValueHandle Intern(const char16_t* string);
    AttrValueHandle Intern(std::u16string_view string);
    // One more reference; -1 when the index is not below the capacity.
    AttrValueHandle AddRefSlot(AttrValueHandle handle);
    // Inline for the common case of a value still held elsewhere after this.
    void Release(AttrValueHandle handle) {
        uint64_t index = handle & kSlotMask;
        if (static_cast<int64_t>(index) < capacity_ && slots_[index].refs > 1) {
            --slots_[index].refs;
            return;
        }
        ReleaseLast(handle);
    }
    // The string of a slot (null when free), or def for an index beyond capacity.
    const char16_t* StringOf(AttrValueHandle handle, const char16_t* def) const {
        if (handle == kNoAttrValue) return def;
        uint64_t index = handle & kSlotMask;
        if (static_cast<int64_t>(index) >= capacity_) return def;
        return slots_[index].string;
    }
    int32_t RefCount(AttrValueHandle handle) const;

    int64_t PoolNumber() const { return poolNumber_; }
    int64_t Base() const { return base_; }
    int64_t Capacity() const { return capacity_; }
    int64_t Used() const { return used_; }

private:
    struct Slot {
        int32_t refs;
        char16_t* string;
    };
    // Entry of the string map: open addressing with linear probing over a
    // power-of-two table; slot kNoSlot marks an empty place.
    struct MapEntry {
        uint32_t hash;
        uint32_t length;
        uint32_t slot;
    };
    static constexpr uint32_t kNoSlot = UINT32_MAX;
    // The strings interned last, by the low bits of their hash: most values a
    // parse sets are a few short ones ("1", tag names), found here without a
    // probe of the map, which a page's many distinct values make large.
    static constexpr size_t kRecentSize = 64;

    void ReleaseLast(AttrValueHandle handle);
    size_t MapFind(std::u16string_view string, uint32_t hash) const;
    void MapInsert(const MapEntry& entry);
    void MapErase(size_t place);

    int64_t poolNumber_;
    int64_t base_;
    Slot* slots_ = nullptr;
    std::vector<MapEntry> map_;
    size_t mapCount_ = 0;
    int64_t capacity_ = 0;
    int64_t used_ = 0;
    int64_t growth_ = 64;
    std::vector<uint32_t> freeStack_;
    MapEntry recent_[kRecentSize];
};

// The process-wide pools (created on first use, kept to the end of the process).
inline AttrValuePool& MainValuePool() {
    static AttrValuePool pool(1);
    return pool;
}
inline AttrValuePool& TranslatedValuePool() {
    static AttrValuePool pool(2);
    return pool;
}
inline AttrValuePool& AuxValuePool() {
    static AttrValuePool pool(1);
    return pool;
}

// Pool number of a handle (see the layout above).
inline int64_t AttrValuePoolNumber(AttrValueHandle h) {
    return h < 0xFFC00000u ? static_cast<int64_t>(h >> AttrValuePool::kSlotBits) : 0;
}

// These resolve a handle by its pool number: 1 is the main pool, 2 the
// translated pool; any other number resolves to nothing. Never give them an
// auxiliary-pool handle.
AttrValueHandle InternAttrValue(const char16_t* string);
AttrValueHandle AddRefAttrValue(AttrValueHandle handle);
void ReleaseAttrValue(AttrValueHandle handle);
const char16_t* PooledStringOfOtherPool(AttrValueHandle handle, const char16_t* def);
// Inline for the main pool, which holds nearly every value a writer reads.
inline const char16_t* GetPooledString(AttrValueHandle handle, const char16_t* def) {
    if (AttrValuePoolNumber(handle) == 1) return MainValuePool().StringOf(handle, def);
    return PooledStringOfOtherPool(handle, def);
}
inline const char16_t* GetAuxPooledString(AttrValueHandle handle, const char16_t* def) {
    return AuxValuePool().StringOf(handle, def);
}
