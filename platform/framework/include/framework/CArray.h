// The framework's array template and its ready-made arrays. Indexes are int; reaching
// outside the array throws CInvalidArgException (a pointer, as all framework exceptions).
#pragma once

#include "framework/CObject.h"
#include "framework/CString.h"
#include "framework/CollectionBase.h"
#include "framework/Exceptions.h"

#include <algorithm>
#include <utility>
#include <vector>

template <typename TYPE, typename ARG_TYPE = const TYPE&>
class CArray : public CObject {
public:
    CArray() = default;

    INT_PTR GetSize() const { return static_cast<INT_PTR>(m_data.size()); }
    INT_PTR GetCount() const { return GetSize(); }
    BOOL IsEmpty() const { return m_data.empty(); }
    INT_PTR GetUpperBound() const { return GetSize() - 1; }

    // growBy -1 keeps the current step; 0 lets the array pick (size/8 within 4..1024).
    void SetSize(INT_PTR newSize, INT_PTR growBy = -1)
    {
        if (newSize < 0) AfxThrowInvalidArgException();
        if (growBy >= 0) m_growBy = growBy;
        const size_t n = static_cast<size_t>(newSize);
        if (n > m_data.capacity()) {
            INT_PTR step = m_growBy;
            if (step == 0) step = std::clamp<INT_PTR>(GetSize() / 8, 4, 1024);
            m_data.reserve(std::max(n, m_data.capacity() + static_cast<size_t>(step)));
        }
        m_data.resize(n);
    }
    void FreeExtra() { m_data.shrink_to_fit(); }
    void RemoveAll() { m_data.clear(); m_data.shrink_to_fit(); }

    const TYPE& GetAt(INT_PTR index) const { return m_data[Check(index)]; }
    TYPE& GetAt(INT_PTR index) { return m_data[Check(index)]; }
    void SetAt(INT_PTR index, ARG_TYPE element) { m_data[Check(index)] = element; }
    TYPE& ElementAt(INT_PTR index) { return m_data[Check(index)]; }
    const TYPE& ElementAt(INT_PTR index) const { return m_data[Check(index)]; }
    const TYPE* GetData() const { return m_data.data(); }
    TYPE* GetData() { return m_data.data(); }
    TYPE& operator[](INT_PTR index) { return ElementAt(index); }
    const TYPE& operator[](INT_PTR index) const { return GetAt(index); }

    void SetAtGrow(INT_PTR index, ARG_TYPE element)
    {
        if (index < 0) AfxThrowInvalidArgException();
        if (index >= GetSize()) {
            TYPE copy(element);  // the argument may live inside this array
            SetSize(index + 1);
            m_data[static_cast<size_t>(index)] = std::move(copy);
        } else {
            m_data[static_cast<size_t>(index)] = element;
        }
    }
    INT_PTR Add(ARG_TYPE element)
    {
        const INT_PTR index = GetSize();
        SetAtGrow(index, element);
        return index;
    }
    // Returns the index of the first appended element.
    INT_PTR Append(const CArray& src)
    {
        const INT_PTR old = GetSize();
        const std::vector<TYPE> items(src.m_data);  // src may be this array
        SetSize(old + static_cast<INT_PTR>(items.size()));
        std::copy(items.begin(), items.end(), m_data.begin() + old);
        return old;
    }
    void Copy(const CArray& src)
    {
        if (&src == this) return;
        SetSize(src.GetSize());
        std::copy(src.m_data.begin(), src.m_data.end(), m_data.begin());
    }

    // Inserting past the end grows the array (the gap is default elements).
    void InsertAt(INT_PTR index, ARG_TYPE element, INT_PTR count = 1)
    {
        if (index < 0 || count < 0) AfxThrowInvalidArgException();
        if (count == 0) return;
        TYPE copy(element);
        const INT_PTR old = GetSize();
        if (index >= old) {
            SetSize(index + count);
        } else {
            SetSize(old + count);
            std::move_backward(m_data.begin() + index, m_data.begin() + old, m_data.begin() + old + count);
        }
        std::fill(m_data.begin() + index, m_data.begin() + index + count, copy);
    }
    void InsertAt(INT_PTR startIndex, const CArray* src)
    {
        if (!src || startIndex < 0) AfxThrowInvalidArgException();
        if (src->GetSize() == 0) return;
        std::vector<TYPE> items(src->m_data);
        InsertAt(startIndex, items[0], static_cast<INT_PTR>(items.size()));
        std::copy(items.begin(), items.end(), m_data.begin() + startIndex);
    }
    void RemoveAt(INT_PTR index, INT_PTR count = 1)
    {
        if (index < 0 || count < 0 || index + count > GetSize()) AfxThrowInvalidArgException();
        m_data.erase(m_data.begin() + index, m_data.begin() + index + count);
    }

    // Iteration in range-for.
    TYPE* begin() { return m_data.data(); }
    TYPE* end() { return m_data.data() + m_data.size(); }
    const TYPE* begin() const { return m_data.data(); }
    const TYPE* end() const { return m_data.data() + m_data.size(); }

    void Serialize(CArchive& ar) override;

private:
    size_t Check(INT_PTR index) const
    {
        if (index < 0 || index >= GetSize()) AfxThrowInvalidArgException();
        return static_cast<size_t>(index);
    }

    std::vector<TYPE> m_data;
    INT_PTR m_growBy = 0;
};

class CPtrArray : public CArray<void*, void*> {
    DECLARE_DYNAMIC(CPtrArray)
};
class CObArray : public CArray<CObject*, CObject*> {
    DECLARE_SERIAL(CObArray)
};
class CByteArray : public CArray<BYTE, BYTE> {
    DECLARE_SERIAL(CByteArray)
};
class CWordArray : public CArray<WORD, WORD> {
    DECLARE_SERIAL(CWordArray)
};
class CDWordArray : public CArray<DWORD, DWORD> {
    DECLARE_SERIAL(CDWordArray)
};
class CUIntArray : public CArray<UINT, UINT> {
    DECLARE_DYNAMIC(CUIntArray)
};
class CStringArray : public CArray<CString, const CString&> {
    DECLARE_SERIAL(CStringArray)
public:
    using CArray<CString, const CString&>::Add;
    INT_PTR Add(const char16_t* text) { return CArray::Add(CString(text)); }
};

// An array of typed pointers over CPtrArray or CObArray.
template <typename BASE_CLASS, typename TYPE>
class CTypedPtrArray : public BASE_CLASS {
    using Base = BASE_CLASS;

public:
    TYPE GetAt(INT_PTR index) const { return static_cast<TYPE>(Base::GetAt(index)); }
    TYPE& ElementAt(INT_PTR index) { return reinterpret_cast<TYPE&>(Base::ElementAt(index)); }
    void SetAt(INT_PTR index, TYPE element) { Base::SetAt(index, element); }
    void SetAtGrow(INT_PTR index, TYPE element) { Base::SetAtGrow(index, element); }
    INT_PTR Add(TYPE element) { return Base::Add(element); }
    INT_PTR Append(const CTypedPtrArray& src) { return Base::Append(src); }
    void Copy(const CTypedPtrArray& src) { Base::Copy(src); }
    void InsertAt(INT_PTR index, TYPE element, INT_PTR count = 1) { Base::InsertAt(index, element, count); }
    void InsertAt(INT_PTR startIndex, CTypedPtrArray* src) { Base::InsertAt(startIndex, src); }
    TYPE operator[](INT_PTR index) const { return GetAt(index); }
    TYPE& operator[](INT_PTR index) { return ElementAt(index); }
    TYPE* GetData() { return reinterpret_cast<TYPE*>(Base::GetData()); }
    const TYPE* GetData() const { return reinterpret_cast<const TYPE*>(Base::GetData()); }
};

#include "framework/SerializeElements.h"

template <typename TYPE, typename ARG_TYPE>
void CArray<TYPE, ARG_TYPE>::Serialize(CArchive& ar)
{
    CObject::Serialize(ar);
    if (ar.IsStoring()) {
        ar.WriteCount(static_cast<DWORD_PTR>(GetSize()));
        SerializeElements<TYPE>(ar, GetData(), GetSize());
        return;
    }
    // Grow as the data arrives, so a damaged count ends at the end of the data rather than
    // in one huge allocation.
    DWORD_PTR remaining = ar.ReadCount();
    SetSize(0);
    while (remaining) {
        const INT_PTR chunk = static_cast<INT_PTR>(remaining < 4096 ? remaining : 4096);
        const INT_PTR old = GetSize();
        SetSize(old + chunk);
        SerializeElements<TYPE>(ar, GetData() + old, chunk);
        remaining -= static_cast<DWORD_PTR>(chunk);
    }
}
