#include "Utility/CountedString.h"

#include "framework/CArchive.h"
#include "framework/CFile.h"
#include "framework/Exceptions.h"

#include <gtest/gtest.h>

namespace {

std::string Bytes(CMemFile& file)
{
    const auto length = static_cast<size_t>(file.GetLength());
    std::string bytes(length, '\0');
    file.SeekToBegin();
    file.Read(bytes.data(), static_cast<UINT>(length));
    file.SeekToBegin();
    return bytes;
}

TEST(CountedString, InterningCountsReferencesAndForgetsUnusedTexts)
{
    CountedStringPool pool(u"TagDatabase");
    bool created = false;
    CountedStringPtr a, b, c;
    pool.Intern(a, u"div", &created);
    EXPECT_TRUE(created);
    pool.Intern(b, u"div", &created);
    EXPECT_FALSE(created);
    EXPECT_EQ(a.get(), b.get());
    EXPECT_EQ(a->GetRefCount(), 2);
    pool.Intern(c, u"DIV", &created);   // case matters
    EXPECT_TRUE(created);
    EXPECT_NE(a.get(), c.get());
    EXPECT_EQ(pool.GetEntryCount(), 2u);

    a = b;   // self-assignment of the same entry keeps it alive
    EXPECT_EQ(b->GetRefCount(), 2);
    a = nullptr;
    EXPECT_TRUE(pool.Contains(u"div"));
    b = nullptr;
    EXPECT_FALSE(pool.Contains(u"div"));
    EXPECT_EQ(pool.GetEntryCount(), 1u);

    CountedStringPtr empty;
    pool.Intern(empty, nullptr, &created);
    EXPECT_TRUE(created);
    EXPECT_EQ(empty->GetText(), u"");
}

TEST(CountedString, TableWrittenInSetOrderAndReadBackByIndex)
{
    CountedStringPool pool(u"SiteMgr");
    PooledStringVector record(&pool);
    CountedStringPtr b, a, unused;
    pool.Intern(b, u"b");
    pool.Intern(a, u"a");
    pool.Intern(unused, u"zzz");
    record.push_back(b);
    record.push_back(a);
    record.push_back(b);

    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        pool.ResetMarks(ar);
        record.MarkForArchive(ar);
        EXPECT_EQ(pool.GetMarkedCount(), 2u);
        pool.SerializeTable(ar);
        EXPECT_EQ(a->GetMark(), 0u);
        EXPECT_EQ(b->GetMark(), 1u);
        record.Serialize(ar);
    }
    const std::string expected = std::string("\x02\x00", 2)                          // marked count
                                 + std::string("\xFF\xFE\xFF\x01" "a\x00", 6)       // "a"
                                 + std::string("\xFF\xFE\xFF\x01" "b\x00", 6)       // "b"
                                 + std::string("\x03\x00", 2)                        // element count
                                 + std::string("\x01\x00\x00\x00\x00\x00\x00\x00\x01\x00\x00\x00", 12);
    EXPECT_EQ(Bytes(file), expected);

    CountedStringPool other(u"SiteMgr copy");
    PooledStringVector back(&other);
    {
        CArchive ar(&file, CArchive::load);
        other.ClearTable(ar);
        other.SerializeTable(ar);
        back.Serialize(ar);
    }
    ASSERT_EQ(back.size(), 3u);
    EXPECT_EQ(back[0]->GetText(), u"b");
    EXPECT_EQ(back[1]->GetText(), u"a");
    EXPECT_EQ(back[2].get(), back[0].get());
    EXPECT_EQ(back[0]->GetPool(), &other);
    // Outside the table: the empty text.
    for (int64_t index : {int64_t(-1), int64_t(2), int64_t(1) << 40})
        EXPECT_EQ(other.GetByIndex(index)->GetText(), u"");
}

TEST(CountedString, PointerArraysCarryTextsIntoAnotherPool)
{
    CountedStringPool first(u"ExtData");
    CountedStringPool second(u"BrowserId");
    CountedStringPtrArray array(&first);
    for (const char16_t* text : {u"one", u"two", u"one"}) {
        CountedStringPtr entry;
        first.Intern(entry, text);
        array.AddString(entry.get());
    }
    array.Add(nullptr);   // null elements are not written
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        array.Serialize(ar);
    }
    EXPECT_EQ(Bytes(file).substr(0, 4), std::string("\x03\x00\x00\x00", 4));
    CountedStringPtrArray back(&second);
    {
        CArchive ar(&file, CArchive::load);
        back.Serialize(ar);
    }
    ASSERT_EQ(back.GetSize(), 3);
    EXPECT_EQ(back[0]->GetText(), u"one");
    EXPECT_EQ(back[0], back[2]);
    EXPECT_EQ(back[0]->GetPool(), &second);
    EXPECT_EQ(back[0]->GetRefCount(), 2);

    CountedStringPtrArray copy(&second);
    copy.Copy(back);
    EXPECT_EQ(back[1]->GetRefCount(), 2);
    back.RemoveAll();
    EXPECT_TRUE(second.Contains(u"two"));
    copy.RemoveAll();
    EXPECT_EQ(second.GetEntryCount(), 0u);
    array.RemoveAll();
    EXPECT_EQ(first.GetEntryCount(), 0u);
}

TEST(CountedString, SharedPoolsAreDistinctAndNamed)
{
    CountedStringPool* pools[] = {&GetBrowserIdStringPool(), &GetExtDataStringPool(), &GetSiteMgrStringPool(),
                                  &GetTagDatabaseStringPool()};
    const std::u16string names[] = {u"BrowserId", u"ExtData", u"SiteMgr", u"TagDatabase"};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(pools[i]->GetName(), names[i]);
    CountedStringPtr a, b;
    GetSiteMgrStringPool().Intern(a, u"x");
    GetTagDatabaseStringPool().Intern(b, u"x");
    EXPECT_NE(a.get(), b.get());
}

TEST(CountedString, TruncatedArchivesThrowWithoutLeaking)
{
    CountedStringPool pool(u"p");
    CMemFile file;
    file.Write("\x05\x00\xFF\xFE\xFF\x01" "a", 7);   // five strings promised, one half there
    file.SeekToBegin();
    CArchive ar(&file, CArchive::load);
    EXPECT_THROW(
        {
            try {
                pool.SerializeTable(ar);
            } catch (CException* e) {
                e->Delete();
                throw std::runtime_error("archive");
            }
        },
        std::runtime_error);
    EXPECT_LE(pool.GetEntryCount(), 1u);
}

} // namespace
