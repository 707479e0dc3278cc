// The framework's hash map template and its ready-made maps.
//
// Layout and order follow the framework, because callers depend on both: the bucket of a key
// is HashKey(key) % GetHashTableSize() (17 buckets unless InitHashTable says otherwise); a new
// key goes to the front of its bucket's chain; GetStartPosition/GetNextAssoc visit bucket 0
// upward and each chain front to back.
#pragma once

#include "framework/CObject.h"
#include "framework/CString.h"
#include "framework/CollectionBase.h"
#include "framework/Exceptions.h"

#include <type_traits>
#include <utility>
#include <vector>

// The bucket count the program's maps use for an expected number of entries: the first of
// 17, 29, 53, ... 786433 that is at least 6/5 of the count (unsigned 32-bit arithmetic),
// 786433 when none is.
UINT HashTableSizeFor(UINT expectedCount);

template <typename KEY, typename ARG_KEY, typename VALUE, typename ARG_VALUE>
class CMap : public CObject {
public:
    class CPair {
    public:
        const KEY key;
        VALUE value;

    protected:
        explicit CPair(ARG_KEY k) : key(k), value() {}
    };

private:
    class CAssoc : public CPair {
    public:
        explicit CAssoc(ARG_KEY k) : CPair(k) {}
        CAssoc* pNext = nullptr;
        UINT nHashValue = 0;
    };
    static CAssoc* A(POSITION p) { return reinterpret_cast<CAssoc*>(p); }
    static POSITION P(CAssoc* a) { return reinterpret_cast<POSITION>(a); }

public:
    explicit CMap(INT_PTR blockSize = 10) {}
    ~CMap() override { RemoveAll(); }

    INT_PTR GetCount() const { return m_count; }
    INT_PTR GetSize() const { return m_count; }
    BOOL IsEmpty() const { return m_count == 0; }
    UINT GetHashTableSize() const { return m_hashTableSize; }

    // Sets the bucket count (the table is made now or at the first insertion). Entries
    // already present move to their new buckets.
    void InitHashTable(UINT hashSize, BOOL allocNow = TRUE)
    {
        if (hashSize == 0) AfxThrowInvalidArgException();
        std::vector<CAssoc*> old;
        old.swap(m_table);
        m_hashTableSize = hashSize;
        if (allocNow || m_count) m_table.assign(hashSize, nullptr);
        for (CAssoc* head : old) {
            for (CAssoc* a = head; a;) {
                CAssoc* next = a->pNext;
                CAssoc*& bucket = m_table[a->nHashValue % m_hashTableSize];
                a->pNext = bucket;
                bucket = a;
                a = next;
            }
        }
    }

    BOOL Lookup(ARG_KEY key, VALUE& value) const
    {
        UINT bucket, hash;
        CAssoc* a = GetAssocAt(key, bucket, hash);
        if (!a) return FALSE;
        value = a->value;
        return TRUE;
    }
    const CPair* PLookup(ARG_KEY key) const
    {
        UINT bucket, hash;
        return GetAssocAt(key, bucket, hash);
    }
    CPair* PLookup(ARG_KEY key)
    {
        UINT bucket, hash;
        return GetAssocAt(key, bucket, hash);
    }
    // Finds or adds the key (a new value is value-initialised).
    VALUE& operator[](ARG_KEY key)
    {
        UINT bucket, hash;
        CAssoc* a = GetAssocAt(key, bucket, hash);
        if (!a) {
            if (m_table.empty()) m_table.assign(m_hashTableSize, nullptr);
            a = new CAssoc(key);
            a->nHashValue = hash;
            a->pNext = m_table[bucket];
            m_table[bucket] = a;
            ++m_count;
        }
        return a->value;
    }
    void SetAt(ARG_KEY key, ARG_VALUE newValue) { (*this)[key] = newValue; }
    BOOL RemoveKey(ARG_KEY key)
    {
        if (m_table.empty()) return FALSE;
        UINT hash = HashKey(key);
        CAssoc** link = &m_table[hash % m_hashTableSize];
        for (CAssoc* a = *link; a; link = &a->pNext, a = a->pNext) {
            if (a->nHashValue == hash && CompareElements(&a->key, &key)) {
                *link = a->pNext;
                delete a;
                --m_count;
                return TRUE;
            }
        }
        return FALSE;
    }
    void RemoveAll()
    {
        for (CAssoc* head : m_table) {
            for (CAssoc* a = head; a;) {
                CAssoc* next = a->pNext;
                delete a;
                a = next;
            }
        }
        m_table.clear();
        m_table.shrink_to_fit();
        m_count = 0;
    }

    POSITION GetStartPosition() const { return m_count == 0 ? nullptr : BEFORE_START_POSITION; }
    void GetNextAssoc(POSITION& next, KEY& key, VALUE& value) const
    {
        CAssoc* a = Step(next);
        key = a->key;
        value = a->value;
    }
    const CPair* PGetFirstAssoc() const { return First(); }
    CPair* PGetFirstAssoc() { return First(); }
    const CPair* PGetNextAssoc(const CPair* pair) const { return After(static_cast<const CAssoc*>(pair)); }
    CPair* PGetNextAssoc(const CPair* pair) { return After(static_cast<const CAssoc*>(pair)); }

    void Serialize(CArchive& ar) override;

private:
    CAssoc* GetAssocAt(ARG_KEY key, UINT& bucket, UINT& hash) const
    {
        hash = HashKey(key);
        bucket = hash % m_hashTableSize;
        if (m_table.empty()) return nullptr;
        for (CAssoc* a = m_table[bucket]; a; a = a->pNext)
            if (a->nHashValue == hash && CompareElements(&a->key, &key)) return a;
        return nullptr;
    }
    CAssoc* First() const
    {
        for (CAssoc* head : m_table)
            if (head) return head;
        return nullptr;
    }
    CAssoc* After(const CAssoc* a) const
    {
        if (!a) return nullptr;
        if (a->pNext) return a->pNext;
        for (UINT b = a->nHashValue % m_hashTableSize + 1; b < m_table.size(); ++b)
            if (m_table[b]) return m_table[b];
        return nullptr;
    }
    CAssoc* Step(POSITION& next) const
    {
        if (!next) AfxThrowInvalidArgException();
        CAssoc* a = next == BEFORE_START_POSITION ? First() : A(next);
        if (!a) AfxThrowInvalidArgException();
        next = P(After(a));
        return a;
    }

    std::vector<CAssoc*> m_table;
    UINT m_hashTableSize = 17;
    INT_PTR m_count = 0;
};

class CMapStringToPtr : public CMap<CString, const char16_t*, void*, void*> {
    DECLARE_DYNAMIC(CMapStringToPtr)
public:
    using CMap::CMap;
};
class CMapStringToOb : public CMap<CString, const char16_t*, CObject*, CObject*> {
    DECLARE_SERIAL(CMapStringToOb)
public:
    using CMap::CMap;
};
class CMapStringToString : public CMap<CString, const char16_t*, CString, const char16_t*> {
    DECLARE_SERIAL(CMapStringToString)
public:
    using CMap::CMap;
};
class CMapPtrToPtr : public CMap<void*, void*, void*, void*> {
    DECLARE_DYNAMIC(CMapPtrToPtr)
public:
    using CMap::CMap;
};
class CMapPtrToWord : public CMap<void*, void*, WORD, WORD> {
    DECLARE_DYNAMIC(CMapPtrToWord)
public:
    using CMap::CMap;
};
class CMapWordToPtr : public CMap<WORD, WORD, void*, void*> {
    DECLARE_DYNAMIC(CMapWordToPtr)
public:
    using CMap::CMap;
};
class CMapWordToOb : public CMap<WORD, WORD, CObject*, CObject*> {
    DECLARE_SERIAL(CMapWordToOb)
public:
    using CMap::CMap;
};

// A map with typed pointer values (and keys) over one of the ready-made maps.
template <typename BASE_CLASS, typename KEY, typename VALUE>
class CTypedPtrMap : public BASE_CLASS {
    using Base = BASE_CLASS;

public:
    using Base::Base;
    BOOL Lookup(KEY key, VALUE& value) const
    {
        auto* pair = Base::PLookup(key);
        if (!pair) return FALSE;
        value = static_cast<VALUE>(pair->value);
        return TRUE;
    }
    VALUE& operator[](KEY key) { return reinterpret_cast<VALUE&>(Base::operator[](key)); }
    void SetAt(KEY key, VALUE newValue) { Base::SetAt(key, newValue); }
    BOOL RemoveKey(KEY key) { return Base::RemoveKey(key); }
    void GetNextAssoc(POSITION& next, KEY& key, VALUE& value) const
    {
        using BaseKey = std::remove_cv_t<decltype(std::declval<const typename Base::CPair&>().key)>;
        using BaseValue = decltype(std::declval<typename Base::CPair&>().value);
        BaseKey k{};
        BaseValue v{};
        Base::GetNextAssoc(next, k, v);
        key = static_cast<KEY>(k);
        value = static_cast<VALUE>(v);
    }
};

#include "framework/SerializeElements.h"

template <typename KEY, typename ARG_KEY, typename VALUE, typename ARG_VALUE>
void CMap<KEY, ARG_KEY, VALUE, ARG_VALUE>::Serialize(CArchive& ar)
{
    CObject::Serialize(ar);
    if (ar.IsStoring()) {
        ar.WriteCount(static_cast<DWORD_PTR>(m_count));
        for (CAssoc* head : m_table) {
            for (CAssoc* a = head; a; a = a->pNext) {
                KEY key(a->key);
                SerializeElements<KEY>(ar, &key, 1);
                SerializeElements<VALUE>(ar, &a->value, 1);
            }
        }
        return;
    }
    for (DWORD_PTR count = ar.ReadCount(); count; --count) {
        KEY key{};
        VALUE value{};
        SerializeElements<KEY>(ar, &key, 1);
        SerializeElements<VALUE>(ar, &value, 1);
        SetAt(key, value);
    }
}
