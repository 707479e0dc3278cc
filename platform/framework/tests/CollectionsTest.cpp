#include "framework/Collections.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

template <typename T>
std::vector<T> Items(const CArray<T, T>& a)
{
    return std::vector<T>(a.begin(), a.end());
}

template <typename Map>
std::vector<std::u16string> Keys(const Map& map)
{
    std::vector<std::u16string> keys;
    POSITION pos = map.GetStartPosition();
    while (pos) {
        CString key;
        typename std::remove_reference_t<decltype(map.PGetFirstAssoc()->value)> value{};
        map.GetNextAssoc(pos, key, value);
        keys.push_back(key.GetStdString());
    }
    return keys;
}

// Invalid indexes throw the framework's exception pointer.
template <typename F>
bool ThrowsInvalidArg(F f)
{
    try {
        f();
    } catch (CInvalidArgException* e) {
        e->Delete();
        return true;
    }
    return false;
}

} // namespace

TEST(CArray, GrowInsertRemoveAppend)
{
    CDWordArray a;
    EXPECT_EQ(a.Add(1), 0);
    EXPECT_EQ(a.Add(2), 1);
    a.SetAtGrow(4, 5);
    EXPECT_EQ(Items<DWORD>(a), (std::vector<DWORD>{1, 2, 0, 0, 5}));
    a.InsertAt(1, 9, 2);
    EXPECT_EQ(Items<DWORD>(a), (std::vector<DWORD>{1, 9, 9, 2, 0, 0, 5}));
    a.InsertAt(9, 7);  // past the end grows with zeros
    EXPECT_EQ(a.GetSize(), 10);
    EXPECT_EQ(a[9], 7u);
    a.RemoveAt(3, 6);
    EXPECT_EQ(Items<DWORD>(a), (std::vector<DWORD>{1, 9, 9, 7}));
    EXPECT_EQ(a.GetUpperBound(), 3);

    CDWordArray b;
    b.Add(100);
    EXPECT_EQ(a.Append(b), 4);
    b.Copy(a);
    EXPECT_EQ(Items<DWORD>(b), (std::vector<DWORD>{1, 9, 9, 7, 100}));
    b.InsertAt(1, &b);  // inserting an array into itself
    EXPECT_EQ(Items<DWORD>(b), (std::vector<DWORD>{1, 1, 9, 9, 7, 100, 9, 9, 7, 100}));
    CDWordArray c;
    c.Add(3);
    c.Add(4);
    EXPECT_EQ(c.Append(c), 2);
    EXPECT_EQ(Items<DWORD>(c), (std::vector<DWORD>{3, 4, 3, 4}));

    a.SetSize(2, 8);
    EXPECT_EQ(Items<DWORD>(a), (std::vector<DWORD>{1, 9}));
    // Adding an element of the array itself while it grows.
    a.SetSize(2);
    a.FreeExtra();
    a.Add(a[0]);
    EXPECT_EQ(a[2], 1u);

    EXPECT_TRUE(ThrowsInvalidArg([&] { a.GetAt(3); }));
    EXPECT_TRUE(ThrowsInvalidArg([&] { a.SetAt(-1, 0); }));
    EXPECT_TRUE(ThrowsInvalidArg([&] { a.RemoveAt(2, 2); }));
}

TEST(CArray, StringAndTypedPointerArrays)
{
    CStringArray s;
    s.Add(u"one");
    s.Add(CString(u"two"));
    s.InsertAt(0, CString(u"zero"));
    ASSERT_EQ(s.GetSize(), 3);
    EXPECT_EQ(s[0], u"zero");
    EXPECT_EQ(s.GetAt(2), u"two");
    s.RemoveAll();
    EXPECT_TRUE(s.IsEmpty());

    int x = 1, y = 2;
    CTypedPtrArray<CPtrArray, int*> p;
    p.Add(&x);
    p.Add(&y);
    EXPECT_EQ(*p[1], 2);
    EXPECT_EQ(p.GetAt(0), &x);
}

TEST(CList, PositionsWalkInsertFindRemove)
{
    CStringList list;
    list.AddTail(u"b");
    list.AddHead(u"a");
    POSITION c = list.AddTail(u"d");
    list.InsertBefore(c, u"c");
    list.InsertAfter(c, u"e");

    std::vector<std::u16string> forward;
    for (POSITION pos = list.GetHeadPosition(); pos;) forward.push_back(list.GetNext(pos).GetStdString());
    EXPECT_EQ(forward, (std::vector<std::u16string>{u"a", u"b", u"c", u"d", u"e"}));
    std::vector<std::u16string> backward;
    for (POSITION pos = list.GetTailPosition(); pos;) backward.push_back(list.GetPrev(pos).GetStdString());
    EXPECT_EQ(backward, (std::vector<std::u16string>{u"e", u"d", u"c", u"b", u"a"}));

    POSITION b = list.Find(CString(u"b"));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(list.GetAt(b), u"b");
    EXPECT_EQ(list.Find(CString(u"b"), b), nullptr);  // searching after it
    EXPECT_EQ(list.FindIndex(3), c);
    EXPECT_EQ(list.FindIndex(5), nullptr);
    EXPECT_EQ(list.FindIndex(-1), nullptr);

    list.RemoveAt(b);
    EXPECT_EQ(list.RemoveHead(), u"a");
    EXPECT_EQ(list.RemoveTail(), u"e");
    EXPECT_EQ(list.GetCount(), 2);
    EXPECT_EQ(list.GetHead(), u"c");
    EXPECT_EQ(list.GetTail(), u"d");

    list.AddTail(&list);  // appending a list to itself doubles it once
    list.AddHead(&list);
    std::vector<std::u16string> all;
    for (POSITION pos = list.GetHeadPosition(); pos;) all.push_back(list.GetNext(pos).GetStdString());
    EXPECT_EQ(all, (std::vector<std::u16string>{u"c", u"d", u"c", u"d", u"c", u"d", u"c", u"d"}));

    list.RemoveAll();
    EXPECT_TRUE(ThrowsInvalidArg([&] { list.GetHead(); }));
    POSITION x = list.InsertBefore(nullptr, u"x");
    EXPECT_EQ(x, list.GetHeadPosition());
}

TEST(CMap, BucketsAndIterationOrderFollowTheFramework)
{
    // Iteration visits bucket 0 upward, and each bucket newest first.
    CMapStringToString map;
    EXPECT_EQ(map.GetHashTableSize(), 17u);
    const char16_t* keys[] = {u"a", u"b", u"r", u"s", u"q"};
    // 'a'=97 -> bucket 12, 'b' 13, 'r'=114 -> 12, 's' 13, 'q'=113 -> 11.
    for (const char16_t* k : keys) map.SetAt(k, k);
    EXPECT_EQ(Keys(map), (std::vector<std::u16string>{u"q", u"r", u"a", u"s", u"b"}));

    map.InitHashTable(29);  // entries move to their new buckets
    EXPECT_EQ(map.GetCount(), 5);
    // 97 % 29 = 10, 98 -> 11, 114 -> 27, 115 -> 28, 113 -> 26
    EXPECT_EQ(Keys(map), (std::vector<std::u16string>{u"a", u"b", u"q", u"r", u"s"}));

    CString value;
    EXPECT_TRUE(map.Lookup(u"r", value));
    EXPECT_EQ(value, u"r");
    EXPECT_FALSE(map.Lookup(u"R", value));
    map[u"r"] = u"changed";
    EXPECT_EQ(map.PLookup(u"r")->value, u"changed");
    EXPECT_TRUE(map.RemoveKey(u"r"));
    EXPECT_FALSE(map.RemoveKey(u"r"));
    EXPECT_EQ(map.GetCount(), 4);

    int visited = 0;
    for (auto* pair = map.PGetFirstAssoc(); pair; pair = map.PGetNextAssoc(pair)) ++visited;
    EXPECT_EQ(visited, 4);

    map.RemoveAll();
    EXPECT_EQ(map.GetStartPosition(), nullptr);
    EXPECT_EQ(map.GetHashTableSize(), 29u);
}

TEST(CMap, IntegerAndPointerKeysHashShiftedByFour)
{
    CMapWordToPtr words;
    int dummy;
    // Keys 0..15 share bucket 0; 16 goes to bucket 1; newest first within a bucket.
    words.SetAt(16, &dummy);
    words.SetAt(3, nullptr);
    words.SetAt(5, nullptr);
    std::vector<WORD> order;
    for (POSITION pos = words.GetStartPosition(); pos;) {
        WORD key;
        void* value;
        words.GetNextAssoc(pos, key, value);
        order.push_back(key);
    }
    EXPECT_EQ(order, (std::vector<WORD>{5, 3, 16}));
    EXPECT_EQ(HashKey<WORD>(0x1234), 0x123u);
    EXPECT_EQ(HashKey(reinterpret_cast<void*>(0x1230)), 0x123u);

    CTypedPtrMap<CMapStringToPtr, CString, int*> typed;
    int v = 7;
    typed.SetAt(u"k", &v);
    int* found = nullptr;
    EXPECT_TRUE(typed.Lookup(u"k", found));
    EXPECT_EQ(found, &v);
    POSITION pos = typed.GetStartPosition();
    CString key;
    typed.GetNextAssoc(pos, key, found);
    EXPECT_EQ(key, u"k");
    EXPECT_EQ(pos, nullptr);
}

TEST(CMap, BucketCountsForExpectedSizes)
{
    const struct {
        UINT count;
        UINT size;
    } cases[] = {{0, 17}, {14, 17}, {15, 29}, {40, 53}, {5000, 6151}, {7500, 12289},
                 {655360, 786433}, {1000000, 786433}};
    for (const auto& c : cases) EXPECT_EQ(HashTableSizeFor(c.count), c.size) << c.count;
}
