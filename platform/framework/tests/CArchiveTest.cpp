#include "framework/CArchive.h"
#include "framework/Collections.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

std::vector<BYTE> Bytes(std::initializer_list<int> list)
{
    std::vector<BYTE> out;
    for (int b : list) out.push_back(static_cast<BYTE>(b));
    return out;
}

std::vector<BYTE> Contents(CMemFile& file)
{
    std::vector<BYTE> out(static_cast<size_t>(file.GetLength()));
    file.SeekToBegin();
    if (!out.empty()) file.Read(out.data(), static_cast<UINT>(out.size()));
    return out;
}

std::vector<BYTE> Store(const std::function<void(CArchive&)>& write)
{
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        write(ar);
        ar.Close();
    }
    return Contents(file);
}

// Runs 'read' over the given bytes in a loading archive.
void Load(const std::vector<BYTE>& bytes, const std::function<void(CArchive&)>& read)
{
    CMemFile file;
    if (!bytes.empty()) file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
    file.SeekToBegin();
    CArchive ar(&file, CArchive::load);
    read(ar);
}

int ArchiveCause(const std::function<void()>& f)
{
    try {
        f();
    } catch (CArchiveException* e) {
        const int cause = e->m_cause;
        e->Delete();
        return cause;
    }
    return -1;
}

class Node : public CObject {
    DECLARE_SERIAL(Node)
public:
    Node() = default;
    explicit Node(int v) : value(v) {}
    ~Node() override = default;
    void Serialize(CArchive& ar) override
    {
        if (ar.IsStoring()) {
            ar << value;
            ar.WriteObject(next);
        } else {
            schemaSeen = ar.GetObjectSchema();
            ar >> value;
            next = static_cast<Node*>(ar.ReadObject(RUNTIME_CLASS(Node)));
        }
    }
    int value = 0;
    Node* next = nullptr;
    UINT schemaSeen = 0;
};
IMPLEMENT_SERIAL(Node, CObject, 2)

// Same class name space, versionable schema 3 (reads 1..3).
class Leaf : public CObject {
    DECLARE_SERIAL(Leaf)
public:
    void Serialize(CArchive& ar) override
    {
        if (ar.IsLoading()) schemaSeen = ar.GetObjectSchema();
    }
    UINT schemaSeen = 0;
};
IMPLEMENT_SERIAL(Leaf, CObject, VERSIONABLE_SCHEMA | 3)

class Other : public CObject {
    DECLARE_SERIAL(Other)
public:
    void Serialize(CArchive&) override {}
};
IMPLEMENT_SERIAL(Other, CObject, 1)

} // namespace

TEST(CArchive, ScalarsAreLittleEndian)
{
    const auto bytes = Store([](CArchive& ar) {
        ar << BYTE{0xAB} << WORD{0x1234} << DWORD{0x89ABCDEF} << -2 << short{-1} << u'\u20AC'
           << LONGLONG{0x0102030405060708} << true << 1.0f << 2.0;
    });
    EXPECT_EQ(bytes, Bytes({0xAB, 0x34, 0x12, 0xEF, 0xCD, 0xAB, 0x89, 0xFE, 0xFF, 0xFF, 0xFF,
                            0xFF, 0xFF, 0xAC, 0x20, 8, 7, 6, 5, 4, 3, 2, 1, 1,
                            0x00, 0x00, 0x80, 0x3F, 0, 0, 0, 0, 0, 0, 0, 0x40}));
    Load(bytes, [](CArchive& ar) {
        BYTE b; WORD w; DWORD d; int i; short s; char16_t c; LONGLONG ll; bool t; float f; double g;
        ar >> b >> w >> d >> i >> s >> c >> ll >> t >> f >> g;
        EXPECT_EQ(b, 0xAB);
        EXPECT_EQ(w, 0x1234);
        EXPECT_EQ(d, 0x89ABCDEFu);
        EXPECT_EQ(i, -2);
        EXPECT_EQ(s, -1);
        EXPECT_EQ(c, u'\u20AC');
        EXPECT_EQ(ll, 0x0102030405060708);
        EXPECT_TRUE(t);
        EXPECT_EQ(f, 1.0f);
        EXPECT_EQ(g, 2.0);
        EXPECT_EQ(ArchiveCause([&] { ar >> b; }), CArchiveException::endOfFile);
    });
}

TEST(CArchive, WideStringLengthForms)
{
    const struct {
        int length;
        std::vector<BYTE> prefix;
    } cases[] = {
        {0, Bytes({0xFF, 0xFE, 0xFF, 0x00})},
        {3, Bytes({0xFF, 0xFE, 0xFF, 0x03})},
        {254, Bytes({0xFF, 0xFE, 0xFF, 0xFE})},
        {255, Bytes({0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0x00})},
        {0xFFFD, Bytes({0xFF, 0xFE, 0xFF, 0xFF, 0xFD, 0xFF})},
        {0xFFFE, Bytes({0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00})},
        {0x12345, Bytes({0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0x45, 0x23, 0x01, 0x00})},
    };
    for (const auto& c : cases) {
        CString s(u'\u00E9', c.length);
        const auto bytes = Store([&](CArchive& ar) { ar << s; });
        ASSERT_EQ(bytes.size(), c.prefix.size() + 2 * static_cast<size_t>(c.length)) << c.length;
        EXPECT_EQ(std::vector<BYTE>(bytes.begin(), bytes.begin() + static_cast<long>(c.prefix.size())), c.prefix)
            << c.length;
        if (c.length) {
            EXPECT_EQ(bytes[c.prefix.size()], 0xE9);
            EXPECT_EQ(bytes[c.prefix.size() + 1], 0x00);
        }
        Load(bytes, [&](CArchive& ar) {
            CString back;
            ar >> back;
            EXPECT_EQ(back, s) << c.length;
        });
    }
    // The 64-bit form is only read (nobody writes four-gigaunit strings): length 1 in it.
    Load(Bytes({0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                1, 0, 0, 0, 0, 0, 0, 0, 0x41, 0x00}),
         [](CArchive& ar) {
             CString s;
             ar >> s;
             EXPECT_EQ(s, u"A");
         });
}

TEST(CArchive, NarrowStringsAndCrossReading)
{
    const auto narrow = Store([](CArchive& ar) { ar << CStringA("caf\xE9"); });
    EXPECT_EQ(narrow, Bytes({4, 'c', 'a', 'f', 0xE9}));
    Load(narrow, [](CArchive& ar) {
        CString wide;
        ar >> wide;  // through the ANSI code page (1252)
        EXPECT_EQ(wide, u"caf\u00E9");
    });
    const auto wide = Store([](CArchive& ar) { ar << CString(u"\u20AC!"); });
    EXPECT_EQ(wide, Bytes({0xFF, 0xFE, 0xFF, 2, 0xAC, 0x20, '!', 0}));
    Load(wide, [](CArchive& ar) {
        CStringA a;
        ar >> a;
        EXPECT_EQ(a, "\x80!");
    });
    // Text pointers are stored as strings, not as pointers or booleans.
    EXPECT_EQ(Store([](CArchive& ar) { ar << u"x"; }), Bytes({0xFF, 0xFE, 0xFF, 1, 'x', 0}));
}

TEST(CArchive, DamagedStringLengthStopsAtTheEnd)
{
    // Claims 0xFFFFFFF0 units but holds two bytes.
    Load(Bytes({0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xF0, 0xFF, 0xFF, 0xFF, 0x41, 0x00}), [](CArchive& ar) {
        CString s;
        EXPECT_EQ(ArchiveCause([&] { ar >> s; }), CArchiveException::endOfFile);
    });
}

TEST(CArchive, CountEncoding)
{
    const struct {
        DWORD_PTR count;
        std::vector<BYTE> bytes;
    } cases[] = {
        {0, Bytes({0, 0})},
        {0xFFFE, Bytes({0xFE, 0xFF})},
        {0xFFFF, Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0, 0})},
        {0x12345678, Bytes({0xFF, 0xFF, 0x78, 0x56, 0x34, 0x12})},
        {0x100000000ull, Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 1, 0, 0, 0})},
    };
    for (const auto& c : cases) {
        const auto bytes = Store([&](CArchive& ar) { ar.WriteCount(c.count); });
        EXPECT_EQ(bytes, c.bytes) << c.count;
        Load(bytes, [&](CArchive& ar) { EXPECT_EQ(ar.ReadCount(), c.count); });
    }
}

TEST(CArchive, ObjectTagsClassesAndReferences)
{
    Node a(1), b(2);
    a.next = &b;
    b.next = &a;  // a cycle: the second visit of a is a reference
    const auto bytes = Store([&](CArchive& ar) {
        ar << static_cast<const CObject*>(&a);
        ar << static_cast<const CObject*>(nullptr);
    });
    // new class (tag, schema 2, name "Node"), a=1, new object of class index 1 (0x8001),
    // b=2, reference to object 2 (a), null.
    EXPECT_EQ(bytes, Bytes({0xFF, 0xFF, 2, 0, 4, 0, 'N', 'o', 'd', 'e', 1, 0, 0, 0,
                            0x01, 0x80, 2, 0, 0, 0, 2, 0, 0, 0}));
    Load(bytes, [](CArchive& ar) {
        Node* first = nullptr;
        ar >> first;
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first->value, 1);
        EXPECT_EQ(first->schemaSeen, 2u);
        ASSERT_NE(first->next, nullptr);
        EXPECT_EQ(first->next->value, 2);
        EXPECT_EQ(first->next->next, first);
        CObject* none = reinterpret_cast<CObject*>(1);
        ar >> none;
        EXPECT_EQ(none, nullptr);
        delete first->next;
        delete first;
    });
}

TEST(CArchive, BigIndexesUseTheLongTags)
{
    // 0x7FFF map entries later, references need the 32-bit forms.
    std::vector<Other> many(0x7FFE);
    Other last;
    const auto bytes = Store([&](CArchive& ar) {
        for (auto& o : many) ar.MapObject(&o);  // indexes 1..0x7FFE
        ar.WriteObject(&last);                  // class 0x7FFF, object 0x8000
        ar.WriteObject(&last);
        ar.WriteClass(RUNTIME_CLASS(Other));
    });
    EXPECT_EQ(bytes, Bytes({0xFF, 0xFF, 1, 0, 5, 0, 'O', 't', 'h', 'e', 'r',
                            0xFF, 0x7F, 0x00, 0x80, 0x00, 0x00,
                            0xFF, 0x7F, 0xFF, 0x7F, 0x00, 0x80}));
    Load(bytes, [&](CArchive& ar) {
        for (auto& o : many) ar.MapObject(&o);
        CObject* read = ar.ReadObject(RUNTIME_CLASS(Other));
        EXPECT_EQ(ar.ReadObject(nullptr), read);
        EXPECT_EQ(ar.ReadClass(), RUNTIME_CLASS(Other));
        delete read;
    });
}

TEST(CArchive, SchemasAndClassChecks)
{
    auto newClass = [](const char* name, WORD schema) {
        std::vector<BYTE> b = Bytes({0xFF, 0xFF, schema & 0xFF, schema >> 8,
                                     static_cast<int>(strlen(name)), 0});
        b.insert(b.end(), name, name + strlen(name));
        return b;
    };
    // Fixed schema: another number is refused.
    Load(newClass("Node", 1), [](CArchive& ar) {
        EXPECT_EQ(ArchiveCause([&] { ar.ReadObject(nullptr); }), CArchiveException::badSchema);
    });
    // Versionable: the reader sees the stored number.
    Load(newClass("Leaf", 1), [](CArchive& ar) {
        auto* leaf = static_cast<Leaf*>(ar.ReadObject(RUNTIME_CLASS(Leaf)));
        ASSERT_NE(leaf, nullptr);
        EXPECT_EQ(leaf->schemaSeen, 1u);
        delete leaf;
    });
    Load(newClass("Unknown", 1), [](CArchive& ar) {
        EXPECT_EQ(ArchiveCause([&] { ar.ReadObject(nullptr); }), CArchiveException::badClass);
    });
    Load(newClass("Other", 1), [](CArchive& ar) {
        EXPECT_EQ(ArchiveCause([&] { ar.ReadObject(RUNTIME_CLASS(Node)); }), CArchiveException::badClass);
    });
    // References to entries that do not exist, or to a class where an object is wanted.
    Load(Bytes({0x05, 0x00}), [](CArchive& ar) {
        EXPECT_EQ(ArchiveCause([&] { ar.ReadObject(nullptr); }), CArchiveException::badIndex);
    });
    Load(Bytes({0x09, 0x80}), [](CArchive& ar) {
        EXPECT_EQ(ArchiveCause([&] { ar.ReadObject(nullptr); }), CArchiveException::badIndex);
    });
    // Writing a class without serialisation support is refused.
    CMemFile file;
    CArchive ar(&file, CArchive::store);
    try {
        ar.WriteClass(RUNTIME_CLASS(CFile));
        ADD_FAILURE();
    } catch (CNotSupportedException* e) {
        e->Delete();
    }
    EXPECT_EQ(ArchiveCause([&] { int x; ar >> x; }), CArchiveException::writeOnly);
}

TEST(CArchive, CollectionsSerialize)
{
    CStringArray strings;
    strings.Add(u"a");
    strings.Add(u"\u00E9");
    CDWordArray words;
    words.Add(0x01020304);
    CMapStringToString map;
    map.SetAt(u"k", u"v");
    CObList objects;
    Node n(5);
    objects.AddTail(&n);
    objects.AddTail(&n);

    const auto bytes = Store([&](CArchive& ar) {
        strings.Serialize(ar);
        words.Serialize(ar);
        map.Serialize(ar);
        objects.Serialize(ar);
    });
    EXPECT_EQ(std::vector<BYTE>(bytes.begin(), bytes.begin() + 22),
              Bytes({2, 0, 0xFF, 0xFE, 0xFF, 1, 'a', 0, 0xFF, 0xFE, 0xFF, 1, 0xE9, 0,
                     1, 0, 4, 3, 2, 1, 1, 0}));

    Load(bytes, [&](CArchive& ar) {
        CStringArray s2;
        CDWordArray w2;
        CMapStringToString m2;
        CObList o2;
        s2.Serialize(ar);
        w2.Serialize(ar);
        m2.Serialize(ar);
        o2.Serialize(ar);
        ASSERT_EQ(s2.GetSize(), 2);
        EXPECT_EQ(s2[1], u"\u00E9");
        EXPECT_EQ(w2[0], 0x01020304u);
        CString v;
        EXPECT_TRUE(m2.Lookup(u"k", v));
        EXPECT_EQ(v, u"v");
        ASSERT_EQ(o2.GetCount(), 2);
        EXPECT_EQ(o2.GetHead(), o2.GetTail());
        delete o2.GetHead();
    });

    // A damaged count ends at the end of the data.
    Load(Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 1, 2, 3, 4}), [](CArchive& ar) {
        CDWordArray w;
        EXPECT_EQ(ArchiveCause([&] { w.Serialize(ar); }), CArchiveException::endOfFile);
    });
}

TEST(CArchive, BuffersAndGivesBackUnreadBytes)
{
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store, 128);
        ar << DWORD{1};
        EXPECT_EQ(file.GetLength(), 0u);  // still buffered
        std::string big(300, 'x');
        ar.Write(big.data(), static_cast<UINT>(big.size()));
        ar.Flush();
        EXPECT_EQ(file.GetLength(), 304u);
    }  // the destructor flushes nothing more, and throws nothing
    file.SeekToBegin();
    {
        CArchive ar(&file, CArchive::load);
        DWORD d;
        ar >> d;
        ar.Flush();
        EXPECT_EQ(file.GetPosition(), 4u);
        EXPECT_EQ(ArchiveCause([&] { ar << DWORD{1}; }), CArchiveException::readOnly);
    }
}
