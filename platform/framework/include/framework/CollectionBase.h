// What the framework's collection templates share: positions, element comparison and the
// key hash. Each may be overloaded or specialised for a key or element type.
#pragma once

#include "base/WinTypes.h"
#include "framework/CString.h"

#include <cstdint>
#include <type_traits>

struct CollectionPosition_;
// An opaque iteration cursor; null means "no more".
using POSITION = CollectionPosition_*;
#define BEFORE_START_POSITION (reinterpret_cast<POSITION>(static_cast<intptr_t>(-1)))

template <typename TYPE, typename ARG_TYPE>
inline BOOL CompareElements(const TYPE* element1, const ARG_TYPE* element2)
{
    return *element1 == *element2;
}

// The framework's default key hash: the key's value (or address) shifted right by four bits,
// taken to 32 bits. Strings have their own overloads (h*33+c, see CString.h).
template <typename ARG_KEY>
inline UINT HashKey(ARG_KEY key)
{
    if constexpr (std::is_pointer_v<ARG_KEY>)
        return static_cast<UINT>(reinterpret_cast<uintptr_t>(key) >> 4);
    else
        return static_cast<UINT>(static_cast<uintptr_t>(key) >> 4);
}
