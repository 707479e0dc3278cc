// A growable array of fixed-size elements (the code view's text rendering keeps its runs in
// these). Growing leaves room for a quarter more; shrinking gives memory back once the array
// is less than half full.
#pragma once

#include <cstddef>
#include <cstdint>

class ElementArray {
public:
    ElementArray() = default;
    ~ElementArray() { Free(); }
    ElementArray(const ElementArray&) = delete;
    ElementArray& operator=(const ElementArray&) = delete;

    void Init(uint16_t elementSize, int64_t initialCapacity);
    // Grows by one and copies the element into the new last slot.
    void Append(const void* element);
    void* At(int64_t index) const;
    // Allocation failures throw std::bad_alloc and leave the array as it was.
    void Resize(int64_t count);
    void Free();

    int64_t Count() const { return m_count; }
    int64_t Capacity() const { return m_capacity; }
    uint16_t ElementSize() const { return m_elementSize; }
    int16_t Shift() const { return m_shift; }

private:
    void Reallocate(int64_t capacity);

    uint8_t* m_data = nullptr;
    int64_t m_capacity = 0;
    int64_t m_count = 0;
    uint16_t m_elementSize = 0;
    int16_t m_shift = -1;
};
