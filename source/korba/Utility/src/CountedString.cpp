#include "Utility/CountedString.h"

#include "framework/Exceptions.h"

void CountedString::Release()
{
    if (--m_refCount == 0 && m_pool)
        m_pool->Remove(this);
}

void CountedString::MarkForArchive()
{
    if (m_mark == 0) {
        m_mark = 1;
        if (m_pool)
            ++m_pool->m_markedCount;
    }
}

CountedStringPool::CountedStringPool(const char16_t* name) : m_name(name ? name : u"") {}

CountedStringPool::~CountedStringPool()
{
    // The entries live inside the set: every holder must have let go before this point.
    m_table.clear();
    m_entries.clear();
}

void CountedStringPool::Remove(CountedString* entry)
{
    const auto it = m_entries.find(entry->m_text);
    if (it != m_entries.end() && &*it == entry)
        m_entries.erase(it);
}

void CountedStringPool::Intern(CountedStringPtr& out, const std::u16string& text, bool* created)
{
    auto it = m_entries.find(text);
    const bool isNew = it == m_entries.end();
    if (isNew)
        it = m_entries.emplace(text, this).first;
    if (created)
        *created = isNew;
    out = const_cast<CountedString*>(&*it);
}

void CountedStringPool::Intern(CountedStringPtr& out, const char16_t* text, bool* created)
{
    Intern(out, std::u16string(text ? text : u""), created);
}

CountedStringPtr CountedStringPool::GetByIndex(int64_t index)
{
    if (index >= 0 && static_cast<uint64_t>(index) < m_table.size())
        return m_table[static_cast<size_t>(index)];
    CountedStringPtr empty;
    Intern(empty, u"");
    return empty;
}

void CountedStringPool::ResetMarks(CArchive& ar)
{
    if (!ar.IsStoring())
        return;
    for (const CountedString& entry : m_entries)
        const_cast<CountedString&>(entry).m_mark = 0;
    m_markedCount = 0;
}

void CountedStringPool::ClearTable(CArchive& ar)
{
    if (ar.IsLoading())
        m_table.clear();
}

void CountedStringPool::SerializeTable(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar.WriteCount(m_markedCount);
        uint32_t index = 0;
        for (const CountedString& entry : m_entries) {
            if (entry.m_mark == 0)
                continue;
            const_cast<CountedString&>(entry).m_mark = index++;
            ar << CString(entry.m_text.c_str(), static_cast<int>(entry.m_text.size()));
        }
        return;
    }
    const DWORD_PTR count = ar.ReadCount();
    m_table.clear();
    // Grown as the strings arrive: a damaged count ends at the end of the data.
    for (DWORD_PTR i = 0; i < count; ++i) {
        CString text;
        ar >> text;
        CountedStringPtr entry;
        Intern(entry, std::u16string(text.GetString(), static_cast<size_t>(text.GetLength())));
        m_table.push_back(std::move(entry));
    }
}

void CountedStringPtrArray::AddString(CountedString* entry)
{
    if (entry)
        entry->AddRef();
    Add(entry);
}

void CountedStringPtrArray::RemoveAll()
{
    for (INT_PTR i = 0; i < GetSize(); ++i) {
        if (CountedString* entry = GetAt(i))
            entry->Release();
    }
    CTypedPtrArray<CPtrArray, CountedString*>::RemoveAll();
}

void CountedStringPtrArray::Copy(const CountedStringPtrArray& source)
{
    if (&source == this)
        return;
    RemoveAll();
    for (INT_PTR i = 0; i < source.GetSize(); ++i) {
        if (CountedString* entry = source.GetAt(i))
            AddString(entry);
    }
}

void CountedStringPtrArray::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        DWORD count = 0;
        for (INT_PTR i = 0; i < GetSize(); ++i)
            if (GetAt(i))
                ++count;
        ar << count;
        for (INT_PTR i = 0; i < GetSize(); ++i) {
            if (const CountedString* entry = GetAt(i))
                ar << CString(entry->GetText().c_str(), static_cast<int>(entry->GetText().size()));
        }
        return;
    }
    DWORD count = 0;
    ar >> count;
    for (DWORD i = 0; i < count; ++i) {
        CString text;
        ar >> text;
        if (!m_pool)
            continue;
        CountedStringPtr entry;
        m_pool->Intern(entry, std::u16string(text.GetString(), static_cast<size_t>(text.GetLength())));
        AddString(entry.get());
    }
}

void PooledStringVector::MarkForArchive(CArchive& ar)
{
    if (!ar.IsStoring())
        return;
    for (const CountedStringPtr& entry : *this)
        if (entry)
            entry->MarkForArchive();
}

void PooledStringVector::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar.WriteCount(size());
        for (const CountedStringPtr& entry : *this)
            if (entry)
                ar << static_cast<DWORD>(entry->GetMark());
        return;
    }
    const DWORD_PTR count = ar.ReadCount();
    clear();
    for (DWORD_PTR i = 0; i < count; ++i) {
        DWORD index = 0;
        ar >> index;
        push_back(m_pool ? m_pool->GetByIndex(index) : CountedStringPtr());
    }
}

CountedStringPool& GetBrowserIdStringPool()
{
    static CountedStringPool* pool = new CountedStringPool(u"BrowserId");
    return *pool;
}

CountedStringPool& GetExtDataStringPool()
{
    static CountedStringPool* pool = new CountedStringPool(u"ExtData");
    return *pool;
}

CountedStringPool& GetSiteMgrStringPool()
{
    static CountedStringPool* pool = new CountedStringPool(u"SiteMgr");
    return *pool;
}

CountedStringPool& GetTagDatabaseStringPool()
{
    static CountedStringPool* pool = new CountedStringPool(u"TagDatabase");
    return *pool;
}
