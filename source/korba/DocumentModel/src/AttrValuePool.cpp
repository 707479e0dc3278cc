#include "DocumentModel/AttrValuePool.h"

#include <cstdlib>
#include <cstring>
#include <new>

AttrValuePool::AttrValuePool(int64_t poolNumber)
    : poolNumber_(poolNumber), base_(poolNumber << kSlotBits) {
    map_.reserve(5009);
}

AttrValuePool::~AttrValuePool() {
    for (int64_t i = 0; i < used_; ++i) delete[] slots_[i].string;
    std::free(slots_);
}

AttrValueHandle AttrValuePool::Intern(const char16_t* string) {
    if (!string) return kNoAttrValue;
    return Intern(std::u16string_view(string));
}

AttrValueHandle AttrValuePool::Intern(std::u16string_view string) {
    if (string.data() == nullptr) return kNoAttrValue;
    auto it = map_.find(string);
    if (it != map_.end()) {
        ++slots_[it->second & kSlotMask].refs;
        return it->second;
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
    AttrValueHandle handle = static_cast<AttrValueHandle>(base_ + index);
    map_.emplace(std::u16string_view(copy, string.size()), handle);
    if (fresh) ++used_;
    return handle;
}

AttrValueHandle AttrValuePool::AddRefSlot(AttrValueHandle handle) {
    uint64_t index = handle & kSlotMask;
    if (static_cast<int64_t>(index) >= capacity_) return kNoAttrValue;
    ++slots_[index].refs;
    return handle;
}

void AttrValuePool::Release(AttrValueHandle handle) {
    uint64_t index = handle & kSlotMask;
    if (static_cast<int64_t>(index) >= capacity_) return;
    Slot& slot = slots_[index];
    if (slot.refs <= 0) return;
    if (slot.refs == 1 && slot.string) map_.erase(std::u16string_view(slot.string));
    if (--slot.refs == 0) {
        delete[] slot.string;
        slot.string = nullptr;
        freeStack_.push_back(static_cast<uint32_t>(index));
    }
}

const char16_t* AttrValuePool::StringOf(AttrValueHandle handle, const char16_t* def) const {
    if (handle == kNoAttrValue) return def;
    uint64_t index = handle & kSlotMask;
    if (static_cast<int64_t>(index) >= capacity_) return def;
    return slots_[index].string;
}

int32_t AttrValuePool::RefCount(AttrValueHandle handle) const {
    uint64_t index = handle & kSlotMask;
    if (handle == kNoAttrValue || static_cast<int64_t>(index) >= capacity_) return 0;
    return slots_[index].refs;
}

AttrValuePool& MainValuePool() {
    static AttrValuePool pool(1);
    return pool;
}

AttrValuePool& TranslatedValuePool() {
    static AttrValuePool pool(2);
    return pool;
}

AttrValuePool& AuxValuePool() {
    static AttrValuePool pool(1);
    return pool;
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

const char16_t* GetPooledString(AttrValueHandle handle, const char16_t* def) {
    AttrValuePool* pool = PoolOf(handle);
    return pool ? pool->StringOf(handle, def) : def;
}

const char16_t* GetAuxPooledString(AttrValueHandle handle, const char16_t* def) {
    return AuxValuePool().StringOf(handle, def);
}
