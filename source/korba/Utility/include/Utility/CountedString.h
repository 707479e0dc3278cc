// Interned, reference-counted strings. A pool holds each distinct text once; holders keep
// SmartPointer references, and the entry leaves the pool with its last reference. Pools also
// write the texts a set of records uses as one archive table, the records as indexes into it.
// Everything runs on the UI thread: counts and pools are not locked. A pool must outlive
// every reference to its entries.
#pragma once

#include "framework/CArchive.h"
#include "framework/CArray.h"

#include <cstdint>
#include <set>
#include <string>
#include <vector>

class RefCounted {
public:
    virtual ~RefCounted() = default;
    virtual void AddRef() { ++m_refCount; }
    virtual void Release()
    {
        if (--m_refCount == 0)
            delete this;
    }
    int32_t GetRefCount() const { return m_refCount; }

protected:
    int32_t m_refCount = 0;
};

template <typename T>
class SmartPointer {
public:
    SmartPointer() = default;
    SmartPointer(T* p) : m_p(p)
    {
        if (m_p)
            m_p->AddRef();
    }
    SmartPointer(const SmartPointer& other) : SmartPointer(other.m_p) {}
    SmartPointer(SmartPointer&& other) noexcept : m_p(other.m_p) { other.m_p = nullptr; }
    ~SmartPointer()
    {
        if (m_p)
            m_p->Release();
    }
    SmartPointer& operator=(T* p)
    {
        // The new value is referenced before the old one is let go: assigning an entry to
        // itself must not free it on the way.
        if (p)
            p->AddRef();
        T* old = m_p;
        m_p = p;
        if (old)
            old->Release();
        return *this;
    }
    SmartPointer& operator=(const SmartPointer& other) { return *this = other.m_p; }
    SmartPointer& operator=(SmartPointer&& other) noexcept
    {
        if (this != &other) {
            T* old = m_p;
            m_p = other.m_p;
            other.m_p = nullptr;
            if (old)
                old->Release();
        }
        return *this;
    }
    T* get() const { return m_p; }
    T* operator->() const { return m_p; }
    T& operator*() const { return *m_p; }
    explicit operator bool() const { return m_p != nullptr; }

private:
    T* m_p = nullptr;
};

class CountedStringPool;

class CountedString : public RefCounted {
public:
    CountedString(std::u16string text, CountedStringPool* pool) : m_text(std::move(text)), m_pool(pool) {}
    // At zero the entry removes itself from its pool (which destroys it).
    void Release() override;
    void MarkForArchive();

    const std::u16string& GetText() const { return m_text; }
    const char16_t* c_str() const { return m_text.c_str(); }
    CountedStringPool* GetPool() const { return m_pool; }
    uint32_t GetMark() const { return m_mark; }

    struct Less {
        using is_transparent = void;
        bool operator()(const CountedString& a, const CountedString& b) const { return a.m_text < b.m_text; }
        bool operator()(const CountedString& a, const std::u16string& b) const { return a.m_text < b; }
        bool operator()(const std::u16string& a, const CountedString& b) const { return a < b.m_text; }
    };

private:
    friend class CountedStringPool;
    std::u16string m_text;
    CountedStringPool* m_pool;
    uint32_t m_mark = 0;
};

using CountedStringPtr = SmartPointer<CountedString>;

class CountedStringPool {
public:
    explicit CountedStringPool(const char16_t* name);
    virtual ~CountedStringPool();
    CountedStringPool(const CountedStringPool&) = delete;
    CountedStringPool& operator=(const CountedStringPool&) = delete;

    // 'created' tells whether the entry was made by this call.
    void Intern(CountedStringPtr& out, const char16_t* text, bool* created = nullptr);
    void Intern(CountedStringPtr& out, const std::u16string& text, bool* created = nullptr);
    // The table element of an archive being read; the empty text outside the table.
    CountedStringPtr GetByIndex(int64_t index);

    void ResetMarks(CArchive& ar);
    void ClearTable(CArchive& ar);
    void SerializeTable(CArchive& ar);

    const std::u16string& GetName() const { return m_name; }
    size_t GetEntryCount() const { return m_entries.size(); }
    uint32_t GetMarkedCount() const { return m_markedCount; }
    bool Contains(const std::u16string& text) const { return m_entries.count(text) != 0; }

private:
    friend class CountedString;
    void Remove(CountedString* entry);

    std::u16string m_name;
    std::set<CountedString, CountedString::Less> m_entries;
    std::vector<CountedStringPtr> m_table;
    uint32_t m_markedCount = 0;
};

// Pointers to pooled strings, one reference per element; reads intern into its pool.
class CountedStringPtrArray : public CTypedPtrArray<CPtrArray, CountedString*> {
public:
    explicit CountedStringPtrArray(CountedStringPool* pool = nullptr) : m_pool(pool) {}
    CountedStringPtrArray(const CountedStringPtrArray&) = delete;
    CountedStringPtrArray& operator=(const CountedStringPtrArray&) = delete;
    ~CountedStringPtrArray() override { RemoveAll(); }

    // Appends with a reference of its own.
    void AddString(CountedString* entry);
    void RemoveAll();
    void Copy(const CountedStringPtrArray& source);
    void Serialize(CArchive& ar) override;
    void SetPool(CountedStringPool* pool) { m_pool = pool; }

private:
    CountedStringPool* m_pool;
};

class PooledStringVector : public std::vector<CountedStringPtr> {
public:
    explicit PooledStringVector(CountedStringPool* pool = nullptr) : m_pool(pool) {}
    void MarkForArchive(CArchive& ar);
    void Serialize(CArchive& ar);
    void SetPool(CountedStringPool* pool) { m_pool = pool; }

private:
    CountedStringPool* m_pool;
};

// The program's shared pools. They are never destroyed, so that holders inside other
// process-wide objects may still let go of their references at exit.
CountedStringPool& GetBrowserIdStringPool();
CountedStringPool& GetExtDataStringPool();
CountedStringPool& GetSiteMgrStringPool();
CountedStringPool& GetTagDatabaseStringPool();
