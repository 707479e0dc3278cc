#include "Utility/ElementArray.h"

#include <cstdlib>
#include <cstring>
#include <new>

void ElementArray::Init(uint16_t elementSize, int64_t initialCapacity)
{
    Free();
    m_elementSize = elementSize;
    m_shift = -1;
    for (int16_t bit = 0; bit < 16; ++bit) {
        if (elementSize == (1u << bit)) {
            m_shift = bit;
            break;
        }
    }
    m_count = 0;
    if (initialCapacity > 0)
        Reallocate(initialCapacity);
}

void ElementArray::Reallocate(int64_t capacity)
{
    if (capacity <= 0) {
        std::free(m_data);
        m_data = nullptr;
        m_capacity = 0;
        return;
    }
    void* data = std::realloc(m_data, static_cast<size_t>(capacity) * m_elementSize);
    if (!data)
        throw std::bad_alloc();
    m_data = static_cast<uint8_t*>(data);
    m_capacity = capacity;
}

void* ElementArray::At(int64_t index) const
{
    if (m_shift >= 0)
        return m_data + (index << m_shift);
    return m_data + index * m_elementSize;
}

void ElementArray::Resize(int64_t count)
{
    if (m_capacity < count)
        Reallocate(count + count / 4 + 4);
    m_count = count;
    if (2 * count + 8 < m_capacity)
        Reallocate(count + count / 8 + 2);
}

void ElementArray::Append(const void* element)
{
    Resize(m_count + 1);
    std::memcpy(At(m_count - 1), element, m_elementSize);
}

void ElementArray::Free()
{
    std::free(m_data);
    m_data = nullptr;
    m_capacity = 0;
    m_count = 0;
}
