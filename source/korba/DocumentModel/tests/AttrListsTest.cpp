#include "DocumentModel/AttrValuePool.h"
#include "DocumentModel/Run.h"
#include "DocumentModel/RunAttrs.h"

#include <gtest/gtest.h>

#include <string>

namespace {
std::u16string Str(const char16_t* s) { return s ? std::u16string(s) : std::u16string(u"<null>"); }
}

TEST(AttrValuePool, InternSharesAndReusesSlots) {
    AttrValuePool pool(5);
    AttrValueHandle abc = pool.Intern(u"abc");
    EXPECT_EQ(pool.Intern(u"abc"), abc);
    EXPECT_EQ(pool.RefCount(abc), 2);
    AttrValueHandle upper = pool.Intern(u"ABC");
    EXPECT_NE(upper, abc);
    AttrValueHandle empty = pool.Intern(u"");
    ASSERT_NE(empty, kNoAttrValue);
    EXPECT_EQ(Str(pool.StringOf(empty, nullptr)), u"");
    EXPECT_EQ(pool.Intern(static_cast<const char16_t*>(nullptr)), kNoAttrValue);
    EXPECT_EQ(abc >> 22, 5u);
    EXPECT_EQ(pool.Capacity(), 64);

    // The released slot is reused first, under the same handle.
    pool.Release(upper);
    EXPECT_EQ(pool.StringOf(upper, u"d"), nullptr);
    EXPECT_EQ(pool.Intern(u"xyz"), upper);
    pool.Release(abc);
    pool.Release(abc);
    pool.Release(abc);  // already free: nothing happens
    EXPECT_EQ(pool.RefCount(abc), 0);
}

TEST(AttrValuePool, ReusedSlotIsNotFoundUnderItsOldString) {
    // A value interned, released, and its slot taken by a longer value that
    // begins alike: interning the first value again must not find that slot.
    AttrValuePool pool(7);
    AttrValueHandle a = pool.Intern(u"a");
    pool.Release(a);
    AttrValueHandle panel = pool.Intern(u"asp:panel");
    EXPECT_EQ(panel, a);
    AttrValueHandle again = pool.Intern(u"a");
    EXPECT_NE(again, panel);
    EXPECT_EQ(Str(pool.StringOf(again, nullptr)), u"a");
    EXPECT_EQ(Str(pool.StringOf(panel, nullptr)), u"asp:panel");
    EXPECT_EQ(pool.RefCount(panel), 1);
}

TEST(AttrValuePool, GrowthDoublesTheIncrement) {
    AttrValuePool pool(6);
    for (int i = 0; i < 65; ++i) pool.Intern(std::u16string(1, char16_t(0x100 + i)));
    EXPECT_EQ(pool.Capacity(), 192);
    EXPECT_EQ(pool.Used(), 65);
}

TEST(AttrValuePool, HandleResolutionByPoolNumber) {
    AttrValueHandle h = InternAttrValue(u"main-value");
    EXPECT_EQ(AttrValuePoolNumber(h), 1);
    EXPECT_EQ(Str(GetPooledString(h, nullptr)), u"main-value");
    EXPECT_EQ(GetPooledString(kNoAttrValue, u"d"), std::u16string(u"d"));
    EXPECT_EQ(Str(GetPooledString((uint64_t(3) << 22) + 1, u"d")), u"d");
    EXPECT_EQ(Str(GetPooledString((uint64_t(1) << 22) + 0x3FFFFF, u"d")), u"d");
    EXPECT_EQ(AddRefAttrValue((uint64_t(3) << 22)), kNoAttrValue);
    ReleaseAttrValue(h);
}

TEST(RunAttrs, SetRemoveAndEntryOrder) {
    RunAttrs list;
    EXPECT_EQ(list.entries, nullptr);
    ASSERT_EQ(SetRunAttributeString(list, 157, u"a.htm"), 1);
    EXPECT_EQ(list.added, 1);
    list.added = 0;
    // Replacing a value leaves the flag; SetString and keepAdded never change it.
    SetRunAttributeString(list, 157, u"b.htm");
    EXPECT_EQ(list.added, 0);
    RunAttrs::SetString(list, 9, u"alt");
    EXPECT_EQ(list.added, 0);
    RunAttrs::SetWithTranslated(list, 341, u"t", u"tt", 1);
    EXPECT_EQ(list.added, 0);
    EXPECT_EQ(Str(GetPooledString(FindTranslatedHandle(341, kNoAttrValue, list.entries), nullptr)), u"tt");
    EXPECT_EQ(FindAttrHandle(9, 0, list.entries), FindTranslatedHandle(9, 0, list.entries));
    EXPECT_EQ(RunAttrs::Count(list.entries), 3);

    // A removed entry keeps its place and takes the next attribute added.
    EXPECT_EQ(RunAttrs::Remove(list, 9), 1);
    EXPECT_EQ(RunAttrs::Remove(list, 9), 0);
    SetRunAttributeString(list, 27, u"0");
    const RunAttrs::Entry* it = list.entries;
    AttrId id;
    AttrValueHandle value;
    std::vector<AttrId> order;
    while (RunAttrs::NextKeyValue(it, id, value)) order.push_back(id);
    EXPECT_EQ(order, (std::vector<AttrId>{157, 27, 341}));
    EXPECT_EQ(it, nullptr);
    EXPECT_EQ(Str(GetPooledString(FindAttrHandle(157, kNoAttrValue, list.entries), nullptr)), u"b.htm");
    EXPECT_EQ(RunAttrs::ValueEqualsNoCase(list, 157, u"B.HTM"), 1);
    EXPECT_EQ(RunAttrs::ValueEqualsNoCase(list, 158, u"B.HTM"), 0);
}

TEST(RunAttrs, ArrayGrowsByFourEntries) {
    RunAttrs list;
    for (AttrId id = 2; id < 6; ++id) SetRunAttributeString(list, id, u"v");
    const RunAttrs::Entry* first = list.entries;
    EXPECT_EQ(list.entries[4].id, RunAttrs::kEndId);
    SetRunAttributeString(list, 6, u"v");
    EXPECT_NE(list.entries, first);
    EXPECT_EQ(RunAttrs::Count(list.entries), 5);
    EXPECT_EQ(list.entries[8].id, RunAttrs::kEndId);
}

TEST(RunAttrs, CopiesShareHandlesAndCountReferences) {
    RunAttrs a;
    SetRunAttributeString(a, 157, u"shared-value-1");
    AttrValueHandle h = FindAttrHandle(157, kNoAttrValue, a.entries);
    {
        RunAttrs b(a);
        EXPECT_EQ(FindAttrHandle(157, kNoAttrValue, b.entries), h);
        EXPECT_EQ(MainValuePool().RefCount(h), 2);
        RunAttrs c;
        SetRunAttributeString(c, 9, u"x");
        c = a;  // reuses c's array
        EXPECT_EQ(RunAttrs::Count(c.entries), 1);
        EXPECT_EQ(MainValuePool().RefCount(h), 3);
        RunAttrs::AddAll(c, b);
        EXPECT_EQ(RunAttrs::Count(c.entries), 1);
    }
    EXPECT_EQ(MainValuePool().RefCount(h), 1);
    RunAttrs::Clear(a);
    EXPECT_EQ(a.entries, nullptr);
    EXPECT_EQ(MainValuePool().RefCount(h), 0);
}

TEST(RunAttrs, EqualIgnoringLiveEditId) {
    auto make = [](std::initializer_list<std::pair<AttrId, const char16_t*>> items) {
        RunAttrs l;
        for (auto& [id, v] : items) SetRunAttributeString(l, id, v);
        return l;
    };
    constexpr AttrId live = AttrIds::data_liveedit_tagid;
    struct Case {
        RunAttrs a, b;
        int equal;
    };
    Case cases[] = {
        {make({{7, u"1"}}), make({{7, u"1"}, {live, u"7"}}), 1},
        {make({{7, u"1"}, {live, u"7"}}), make({{7, u"1"}}), 1},
        {make({{7, u"1"}, {live, u"7"}}), make({{7, u"1"}, {live, u"8"}}), 1},
        {make({{7, u"1"}}), make({{7, u"1"}, {8, u"2"}}), 0},
        {make({{7, u"1"}}), make({{7, u"2"}}), 0},
        {make({}), make({}), 1},
    };
    for (auto& c : cases) EXPECT_EQ(RunAttrs::EqualIgnoringLiveEditId(c.a, c.b), c.equal);
}

TEST(RunAttrs, TranslatedValueAttributes) {
    AttrId tv = AttrIdFromName(u"vxTranslatedValueSrc", 0, 1);
    EXPECT_TRUE(IsTranslatedValueAttrId(tv));
    EXPECT_TRUE(IsTranslatedValueAttrId(AttrIdFromName(u"VXTRANSLATEDVALUE", 0, 1)));
    EXPECT_FALSE(IsTranslatedValueAttrId(157));
    RunAttrs list;
    SetRunAttributeString(list, 326, u"<% x %>");
    SetRunAttributeString(list, tv, u"pic.gif");
    SetRunAttributeString(list, 9, u"alt");
    EXPECT_EQ(RunAttrs::HasTranslatedValueAttr(list), 1);
    EXPECT_EQ(RunAttrs::HasOnlyTranslatedValueAttrs(list), 0);
    EXPECT_EQ(RunAttrs::IsAttrTranslatable(list, tv), 0);
    RunAttrs::RemoveFollowingTranslatedValueAttr(list, 9);
    EXPECT_EQ(RunAttrs::Count(list.entries), 3);
    RunAttrs::RemoveFollowingTranslatedValueAttr(list, 326);
    EXPECT_EQ(RunAttrs::Count(list.entries), 2);
    EXPECT_EQ(RunAttrs::HasTranslatedValueAttr(list), 0);
}

TEST(RunAuxAttrs, PairsAndTranslatedNames) {
    RunAuxAttrs aux;
    EXPECT_EQ(RunAuxAttrs::SetHandle(aux, 401, kNoAttrValue), 0);
    ASSERT_EQ(RunAuxAttrs::SetString(aux, 401, u" /"), 1);
    EXPECT_EQ(aux.pairs[2], RunAuxAttrs::kEnd);  // one spare pair for a first buffer
    RunAuxAttrs::SetString(aux, 403, u"&amp;");
    RunAuxAttrs::SetString(aux, 401, u"/");
    EXPECT_EQ(Str(RunAuxAttrs::GetString(aux, 401, nullptr)), u"/");
    EXPECT_EQ(RunAuxAttrs::Count(aux), 2);
    EXPECT_EQ(RunAuxAttrs::Remove(aux, 401), 1);
    EXPECT_EQ(RunAuxAttrs::Remove(aux, 401), 0);
    EXPECT_EQ(Str(RunAuxAttrs::GetString(aux, 401, u"dflt")), u"dflt");

    RunAuxAttrs copy(aux);
    EXPECT_EQ(RunAuxAttrs::Equal(copy, aux), 1);
    RunAuxAttrs::SetString(copy, 395, u"");
    EXPECT_EQ(RunAuxAttrs::Equal(copy, aux), 0);

    EXPECT_EQ(TranslatedAttrName(157), u"VX_TA_href");
    AttrId ta = TranslatedAttrId(157);
    EXPECT_GE(ta, FirstCustomAttrId);
    EXPECT_EQ(TranslatedAttrId(157), ta);
    RunAuxAttrs::SetString(copy, ta, u"x.htm");
    RunAuxAttrs::SetString(copy, TranslatedAttrId(326), u"y.gif");
    RunAuxAttrs::RemoveTranslatedAttrs(copy);
    EXPECT_EQ(RunAuxAttrs::Count(copy), 2);
}

TEST(RunAuxAttrs, WalkFollowsLinksAndSkips) {
    AttrValueHandle h1 = AuxValuePool().Intern(u"one");
    AttrValueHandle h2 = AuxValuePool().Intern(u"two");
    uint64_t tail[] = {RunAuxAttrs::kFree, 0, 20, h2, RunAuxAttrs::kEnd};
    uint64_t head[] = {10, h1, RunAuxAttrs::kSkip, 1, 99, 99, RunAuxAttrs::kLink,
                       reinterpret_cast<uintptr_t>(tail)};
    const uint64_t* it = head;
    AttrId key;
    AttrValueHandle value;
    std::vector<AttrId> keys;
    while (RunAuxAttrs::NextKeyValue(it, key, value)) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<AttrId>{10, 20}));
    RunAuxAttrs view;
    view.pairs = head;
    EXPECT_EQ(Str(RunAuxAttrs::GetString(view, 20, nullptr)), u"two");
    view.pairs = nullptr;
    AuxValuePool().Release(h1);
    AuxValuePool().Release(h2);
}

TEST(RunAuxAttrs, ClearReleasesEachLiveValueOnce) {
    AttrValueHandle keep = AuxValuePool().Intern(u"clear-kept");
    AttrValueHandle gone = AuxValuePool().Intern(u"clear-removed");
    {
        RunAuxAttrs list;
        RunAuxAttrs::SetString(list, 10, u"clear-kept");
        RunAuxAttrs::SetString(list, 11, u"clear-removed");
        RunAuxAttrs::SetString(list, 12, u"clear-kept");
        RunAuxAttrs::Remove(list, 11);  // leaves a free pair behind
        EXPECT_EQ(AuxValuePool().RefCount(keep), 3);
        EXPECT_EQ(AuxValuePool().RefCount(gone), 1);
        RunAuxAttrs::Clear(list);
        EXPECT_EQ(list.pairs, nullptr);
        EXPECT_EQ(AuxValuePool().RefCount(keep), 1);
        EXPECT_EQ(AuxValuePool().RefCount(gone), 1);
        RunAuxAttrs::Clear(list);  // an empty list stays so
        RunAuxAttrs::SetString(list, 13, u"clear-kept");
        EXPECT_EQ(AuxValuePool().RefCount(keep), 2);
    }  // the destructor clears too
    EXPECT_EQ(AuxValuePool().RefCount(keep), 1);
    AuxValuePool().Release(keep);
    AuxValuePool().Release(gone);
    EXPECT_EQ(AuxValuePool().RefCount(keep), 0);
}
