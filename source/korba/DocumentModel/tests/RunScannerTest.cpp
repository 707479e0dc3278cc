#include "DocumentModel/RunScanner.h"
#include "TreeBuilder.h"

#include <gtest/gtest.h>

using namespace testtree;

namespace {

// Records "<NAME" on a container's first visit, "NAME>" on its second, and
// the text of text runs.
struct Recorder : SmallTOCRunScanner {
    std::u16string log;
    int skipOn = -1;     // tag id whose children are skipped
    int stopOn = -1;     // tag id that stops the walk
    int ScanText(::Run* r, int, int, void*) override {
        log += AsText(r)->Text() + u" ";
        return 1;
    }
    int ScanEmptyTag(::Run* r, int, int, void*) override {
        log += std::u16string(TagNameFromId(r->tagId)) + u"/ ";
        return 1;
    }
    int ScanTag(::Run* r, int, int leaving, void*) override {
        std::u16string n = TagNameFromId(r->tagId);
        log += leaving ? n + u"> " : u"<" + n + u" ";
        if (r->tagId == stopOn) return 0;
        return !leaving && r->tagId == skipOn ? 2 : 1;
    }
    int ScanList(::Run*, int, int leaving, void*) override {
        log += leaving ? u"root> " : u"<root ";
        return 1;
    }
};

struct ScannerTest : ::testing::Test {
    using Run = ::Run;  // not the test framework's Run()
    RunFactory factory{"_RunFactory_Test", 65536};
    // <P>ab<B>c</B><BR/></P>tail
    RunList* root = Root(factory, {E(TagIds::P, {T(u"ab"), E(TagIds::B, {T(u"c")}), X(TagIds::BR)}), T(u"tail")});
    Run* p = Child(root, 0);
    Run* ab = Child(p, 0);
    Run* b = Child(p, 1);
    Run* c = Child(b, 0);
    Run* br = Child(p, 2);
    Run* tail = Child(root, 1);
    ~ScannerTest() override { factory.DestroyRun(root); }

    std::u16string Walk(Run* s, int64_t so, Run* e, int64_t eo, bool reverse = false, int* result = nullptr,
                        Recorder* rec = nullptr) {
        Recorder local;
        Recorder& r = rec ? *rec : local;
        RunRange range;
        range.Init(s, so, e, eo, 2);
        int res = reverse ? r.ScanReverse(range) : r.Scan(range);
        if (result) *result = res;
        return r.log;
    }
};

} // namespace

TEST_F(ScannerTest, ForwardWalks) {
    struct Case {
        Run* s;
        int64_t so;
        Run* e;
        int64_t eo;
        const char16_t* log;
        int result;
    } cases[] = {
        {p, 1, p, kInnerEnd, u"ab <B c B> BR/ ", 0},
        {p, 0, p, -1, u"<P ab <B c B> BR/ P> ", 0},
        {ab, 1, ab, 2, u"ab ", 0},
        {ab, -1, ab, -1, u"", 0},
        {ab, 2, ab, 1, u"", 1},
        {c, 0, tail, 2, u"c B> BR/ P> tail ", 0},
        {b, -1, tail, 0, u"BR/ P> ", 0},
        {root, 1, root, kInnerEnd, u"<P ab <B c B> BR/ P> tail ", 0},
        {tail, 0, ab, 1, u"tail root> ", 1},  // an end before the start runs off the top
    };
    for (const auto& k : cases) {
        int result = -1;
        EXPECT_EQ(Walk(k.s, k.so, k.e, k.eo, false, &result), k.log);
        EXPECT_EQ(result, k.result);
    }
}

TEST_F(ScannerTest, ReverseWalks) {
    int result = -1;
    // In reverse the first visit of a container (leaving 0) meets its end tag.
    EXPECT_EQ(Walk(p, 0, p, -1, true, &result), u"<P BR/ <B c B> ab P> ");
    EXPECT_EQ(result, 0);
    EXPECT_EQ(Walk(p, 1, p, kInnerEnd, true, &result), u"BR/ <B c B> ab ");
    EXPECT_EQ(Walk(ab, 1, c, 0, true, &result), u"B> ab ");
    EXPECT_EQ(result, 0);
}

TEST_F(ScannerTest, CallbackResults) {
    Recorder skip;
    skip.skipOn = TagIds::B;
    EXPECT_EQ(Walk(p, 0, p, -1, false, nullptr, &skip), u"<P ab <B B> BR/ P> ");
    Recorder stop;
    stop.stopOn = TagIds::B;
    int result = -1;
    EXPECT_EQ(Walk(p, 0, p, -1, false, &result, &stop), u"<P ab <B ");
    EXPECT_EQ(result, 2);
    RunScanner none;
    RunRange range;
    range.Init(p, 0, p, -1, 2);
    EXPECT_EQ(RunScanner::Scan(&none, range, nullptr), 2);
    // Another object as the walk's context receives the calls.
    Recorder target, walker;
    RunScanner::Scan(&walker, range, &target);
    EXPECT_EQ(walker.log, u"");
    EXPECT_EQ(target.log, u"<P ab <B c B> BR/ P> ");
}

TEST_F(ScannerTest, RangeQueries) {
    RunRange r;
    r.Init(ab, 1, c, -1, 2);
    struct Case {
        RunPosition pos;
        bool inside;
    } positions[] = {{{ab, 1}, true}, {{ab, 0}, false}, {{ab, -1}, true}, {{b, 1}, true},
                     {{c, 0}, true},  {{br, 0}, false}, {{c, -1}, true}};
    for (auto& k : positions) EXPECT_EQ(RunRange::ContainsPosition(r, k.pos), k.inside) << k.pos.offset;
    EXPECT_TRUE(RunRange::ContainsElement(r, TagIds::B));
    EXPECT_FALSE(RunRange::ContainsElement(r, TagIds::BR));
    EXPECT_TRUE(RunRange::IntersectsRun(r, c));
    EXPECT_FALSE(RunRange::IntersectsRun(r, tail));
    RunRange siblings;
    siblings.Init(ab, 0, br, -1, 2);
    EXPECT_TRUE(RunRange::IntersectsRun(siblings, c));
    EXPECT_FALSE(RunRange::IntersectsRun(siblings, p));

    EXPECT_FALSE(RunRange::HasTranslatedAttributes(r));
    SetRunAttributeString(c->attrs, AttrIdFromName(u"vxTranslatedValueX", 0, 1), u"v");
    r.Init(p, 0, p, -1, 2);
    EXPECT_TRUE(RunRange::HasTranslatedAttributes(r));
}

TEST_F(ScannerTest, InvalidMarkupBlocks) {
    // <FORM> written as invalid markup around a text run, inside a P.
    auto invalid = [&](TagId id, const char16_t* text) {
        RunInvalidMarkup* m = factory.CreateInvalidMarkup();
        m->tagId = static_cast<uint16_t>(id);
        m->text = text;
        return m;
    };
    RunList* doc = Root(factory, {});
    Run* open = invalid(TagIds::FORM, u"<form>");
    RunText* inner = factory.CreateText(u"x");
    Run* close = invalid(TagIds::FORM, u" </form>");
    Run::AppendChild(doc, open);
    Run::AppendChild(doc, inner);
    Run::AppendChild(doc, close);
    TagId forms[] = {TagIds::FORM, kTagIdListEnd};
    TagId twice[] = {TagIds::FORM, TagIds::FORM, kTagIdListEnd};
    EXPECT_EQ(FindEnclosingInvalidMarkupBlock(inner, forms), open);
    EXPECT_EQ(FindEnclosingInvalidMarkupBlock(inner, twice), nullptr);
    EXPECT_EQ(FindEnclosingInvalidMarkupBlockInRange(inner, nullptr, nullptr, false), open);
    static_cast<RunInvalidMarkup*>(close)->text = u"<form>";
    EXPECT_EQ(FindEnclosingInvalidMarkupBlock(inner, forms), nullptr);
    factory.DestroyRun(doc);
}
