// How the collection templates write and read their elements in an archive. Strings use the
// string forms, CObject pointers the object tags, other plain values their bytes
// (little-endian, as the framework stores them). Specialise SerializeElements for other
// types before the collection is instantiated.
#pragma once

#include "framework/CArchive.h"

#include <type_traits>

template <typename TYPE>
void SerializeElements(CArchive& ar, TYPE* elements, INT_PTR count)
{
    if (count <= 0) return;
    if constexpr (std::is_same_v<TYPE, CString> || std::is_same_v<TYPE, CStringA>) {
        for (INT_PTR i = 0; i < count; ++i) {
            if (ar.IsStoring())
                ar << elements[i];
            else
                ar >> elements[i];
        }
    } else if constexpr (std::is_same_v<std::remove_cv_t<TYPE>, CObject*>) {
        for (INT_PTR i = 0; i < count; ++i) {
            if (ar.IsStoring())
                ar.WriteObject(elements[i]);
            else
                elements[i] = ar.ReadObject(nullptr);
        }
    } else if constexpr (std::is_pointer_v<TYPE>) {
        // Raw addresses mean nothing in another process. (Only CObject* elements are
        // archived as objects: the pointee of other pointers may not even be complete here.)
        AfxThrowNotSupportedException();
    } else if constexpr (std::is_trivially_copyable_v<TYPE>) {
        const UINT bytes = static_cast<UINT>(sizeof(TYPE) * static_cast<size_t>(count));
        if (ar.IsStoring()) {
            ar.Write(elements, bytes);
        } else if (ar.Read(elements, bytes) != bytes) {
            AfxThrowArchiveException(CArchiveException::endOfFile);
        }
    } else {
        AfxThrowNotSupportedException();
    }
}
