#include "DocumentModel/HTMLGenContext.h"
#include "DocumentModel/InvisibleElementIcons.h"
#include "DocumentModel/ParseTagRules.h"
#include "HtmlPageParser.h"
#include "InstalledPages.h"
#include "TreeBuilder.h"
#include "base/WideCrt.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>

using namespace testtree;

namespace {

struct Encoder : HTMLEntityEncoder {
    const char16_t* EntityNameFor(char16_t c) const override { return c == u'&' ? u"amp" : c == u'<' ? u"lt" : nullptr; }
    bool IsKnownEntityName(const std::u16string& n) const override { return n == u"amp"; }
    int32_t CodePage() const override { return 65001; }
};

struct Rules : ITagRules {
    uint32_t TagFlags(const DocTypeSpec*, TagId) const override { return 0; }
    bool IsFlagAttribute(TagId, AttrId) const override { return false; }
    bool IsLinkAttribute(TagId, AttrId) const override { return false; }
};

struct MappingTest : ::testing::Test {
    using Run = ::Run;
    Encoder encoder;
    Rules rules;
    RunFactory factory{"_RunFactory_Test", 65536};
    // Generated with LF line breaks: <P>ab&amp;c</P><!-- x -->\n
    //                                0  3     10 11 15       25
    RunList* root = Root(factory, {E(TagIds::P, {T(u"ab&c")})});
    Run* p = Child(root, 0);
    Run* text = Child(p, 0);
    RunDirective* comment = nullptr;
    HTMLGenContext g{&rules, &encoder, nullptr, 10, true, false};
    MappingTest() {
        comment = factory.CreateDirective();
        comment->text = u"-- x --";
        Run::AppendChild(root, comment);
        Run::AppendChild(root, factory.CreateText(u"\n"));
    }
    ~MappingTest() override { factory.DestroyRun(root); }
};

} // namespace

TEST_F(MappingTest, CaretsToOffsets) {
    struct Case {
        RunPosition pos;
        uint32_t offset;
    } cases[] = {{{p, 0}, 0},  {{p, 1}, 3},        {{text, 0}, 3},      {{text, 3}, 10},  {{text, -1}, 11},
                 {{p, -1}, 15}, {{p, kInnerEnd}, 11}, {{comment, 0}, 15}, {{comment, -1}, 25}};
    for (auto& c : cases) {
        RunCaret caret{c.pos, c.pos};
        uint32_t s = 0, e = 0;
        ASSERT_TRUE(g.MapRunCaretToSourceOffsets(caret, s, e)) << c.pos.offset;
        EXPECT_EQ(s, c.offset) << c.pos.offset;
        EXPECT_EQ(e, c.offset);
    }
    // A line feed counts two source units with CR LF.
    HTMLGenContext crlf(&rules, &encoder, nullptr, 3338, true, false);
    RunCaret end{RunPosition(Child(root, 2), -1), RunPosition(Child(root, 2), -1)};
    uint32_t s = 0, e = 0;
    ASSERT_TRUE(crlf.MapRunCaretToSourceOffsets(end, s, e));
    EXPECT_EQ(s, 27u);
    // A caret on a run outside the tree is never met.
    RunText* loose = factory.CreateText(u"x");
    RunCaret stray{RunPosition(loose, 0), RunPosition(loose, 0)};
    EXPECT_FALSE(g.MapRunCaretToSourceOffsets(stray, s, e));
    factory.DestroyRun(loose);
}

TEST_F(MappingTest, OffsetsToRanges) {
    RunRange r;
    ASSERT_TRUE(g.MapSourceOffsetsToRange(0, 3, r, root, 0, false, false));
    EXPECT_EQ(r.start.run, p);
    EXPECT_EQ(r.start.offset, 0);
    EXPECT_TRUE(RunPosition::IsSameLocation(r.end, RunPosition(p, 1)));

    // Inside the entity written for the ampersand: just after it, flagged.
    ASSERT_TRUE(g.MapSourceOffsetsToRange(7, 11, r, root, 0, false, false));
    EXPECT_EQ(r.start.run, text);
    EXPECT_EQ(r.start.offset, 3);
    ASSERT_TRUE(g.MapSourceOffsetsToRange(7, 11, r, root, 1, false, false));
    EXPECT_EQ(r.start.offset, 2);  // adjusted back before the ampersand

    // From the middle of the start tag to the middle of the end tag.
    ASSERT_TRUE(g.MapSourceOffsetsToRange(1, 13, r, root, 1, false, true));
    EXPECT_EQ(r.start.run, p);
    EXPECT_EQ(r.start.offset, 0);
    EXPECT_EQ(r.end.run, p);
    EXPECT_EQ(r.end.offset, -1);
    ASSERT_TRUE(g.MapSourceOffsetsToRange(1, 13, r, root, 1, false, false));
    EXPECT_EQ(r.start.offset, 1);
    EXPECT_EQ(r.end.offset, kInnerEnd);

    // A selection of only a comment and white space collapses unless comments are shown.
    ASSERT_TRUE(g.MapSourceOffsetsToRange(15, 26, r, root, 1, false, false));
    EXPECT_TRUE(r.IsCollapsed());
    ASSERT_TRUE(g.MapSourceOffsetsToRange(15, 26, r, root, 1, true, false, 0x08));
    EXPECT_FALSE(r.IsCollapsed());

    // Targets beyond the end map to the end of the last run.
    ASSERT_TRUE(g.MapSourceOffsetsToRange(100, 200, r, root, 0, false, false));
    EXPECT_EQ(r.start.run, Child(root, 2));
    EXPECT_EQ(r.start.offset, -1);
}

// ---------------------------------------------------------------- parsed pages

namespace {

// The generator's own account of what it wrote for each run: the oracle the
// mapping is checked against.
struct Token {
    int64_t begin, end;
    Run* run;
    bool raw;  // text written as it stands
};

struct RecordingGenerator : HTMLGenContext {
    using HTMLGenContext::HTMLGenContext;
    std::vector<Token> Record(Run* root, std::u16string& text) {
        HTMLGenTargetString out;
        Reset();
        target_ = &out;
        range_.Init(root, 1, root, kInnerEnd, 2);
        InitVerbatim();
        mappingWalk_ = true;  // the text as the mapping counts it
        struct Walk : SmallTOCRunScanner {
            RecordingGenerator* g;
            std::vector<Token> tokens;
            int Note(Run* r, bool ok, int64_t begin) {
                bool raw = (g->currentTagFlags_ & (TagRuleUnparsedText | TagRuleRawText)) != 0;
                if (g->OutputOffset() > begin) tokens.push_back({begin, g->OutputOffset(), r, raw});
                return ok ? 1 : 0;
            }
            int ScanText(Run* r, int, int, void*) override {
                int64_t b = g->OutputOffset();
                return Note(r, g->WriteText(r), b);
            }
            int ScanDirective(Run* r, int, int, void*) override {
                int64_t b = g->OutputOffset();
                return Note(r, g->WriteDirective(r), b);
            }
            int ScanInvalidMarkup(Run* r, int, int, void*) override {
                int64_t b = g->OutputOffset();
                return Note(r, g->WriteInvalidMarkup(r), b);
            }
            int ScanEmptyTag(Run* r, int, int leaving, void*) override {
                int64_t b = g->OutputOffset();
                return Note(r, g->WriteLockMarkerOrTag(r, leaving), b);
            }
            int ScanTag(Run* r, int k, int leaving, void* u) override { return ScanEmptyTag(r, k, leaving, u); }
        } walk;
        walk.g = this;
        EXPECT_EQ(walk.Scan(range_), 0);
        mappingWalk_ = false;
        EXPECT_TRUE(Flush());
        text = std::move(out.value);
        return std::move(walk.tokens);
    }
};

struct PageMapping : ::testing::Test {
    using Run = ::Run;
    htmlpage::Parser parser;
    RunList* root = nullptr;
    std::unique_ptr<RecordingGenerator> gen = Generator(10);
    std::unique_ptr<RecordingGenerator> Generator(int lineBreakType) {
        parser.profile.SetLineBreakOverride(lineBreakType);
        return std::make_unique<RecordingGenerator>(&parser.rules, &parser.encoder, &parser.doc, lineBreakType, false,
                                                    false);
    }
    // Each page replaces the one before, so a walk over many pages holds one tree.
    void Parse(const std::u16string& page, bool repair = true) {
        if (root) {
            parser.trees.erase(std::find(parser.trees.begin(), parser.trees.end(), root));
            parser.factory.DestroyRun(root);
        }
        if (repair) {
            root = parser.Parse(page);
            return;
        }
        root = parser.factory.CreateList(RunKindList, 0, nullptr, nullptr);
        parser.trees.push_back(root);
        HTMLParserContext context(&parser.profile, &parser.rules, &parser.encoder, &parser.factory, &parser.doc);
        context.fixInvalidNesting = 0;
        context.throwAwayExtraEndTags = 0;
        int32_t result = context.ParseString(page.c_str(), -1, root, 0, 0);
        ASSERT_TRUE(result == 0 || result == -1) << result;
    }

    // The mapping counts the text the document is saved as: the same but for
    // the case of names the save path spells by its profile.
    void ExpectSavedText(const std::u16string& text, const std::string& label) {
        auto lower = [](std::u16string t) {
            for (auto& c : t) c = static_cast<char16_t>(c >= u'A' && c <= u'Z' ? c + 32 : c);
            return t;
        };
        std::u16string saved = lower(parser.Generate(root)), counted = lower(text);
        if (saved == counted) return;
        size_t at = 0;
        while (at < saved.size() && at < counted.size() && saved[at] == counted[at]) ++at;
        size_t from = at > 40 ? at - 40 : 0;
        ADD_FAILURE() << label << ": the mapping counts other text than is saved, from " << at
                      << "\n  saved:   \"" << Narrow(saved.substr(from, 80)) << "\""
                      << "\n  counted: \"" << Narrow(counted.substr(from, 80)) << "\"";
    }

    // Where an offset comes back after a trip through the run tree: offsets
    // on a boundary and inside plain text come back as they are; an offset
    // inside markup, an entity or an entity run lands after it.
    static int64_t Expected(const std::vector<Token>& tokens, const std::u16string& text, int64_t k) {
        auto it = std::upper_bound(tokens.begin(), tokens.end(), k,
                                   [](int64_t v, const Token& t) { return v < t.end; });
        if (it == tokens.end() || k <= it->begin) return k;
        const Token& t = *it;
        if (t.run->kind != RunKindText || (t.run->tagId == TextClassEntity && AsText(t.run)->length == 1 &&
                                           RunAuxAttrs::Has(t.run->auxAttrs, AttrIds::TEXT_ENTITY_NAME)))
            return t.end;
        // Between the two units of a CR LF line break: after it.
        if (k > 0 && text[k - 1] == u'\r' && text[k] == u'\n') return k + 1;
        if (t.raw) return k;
        for (int64_t a = k - 1; a >= t.begin; --a) {
            if (text[a] == u';') return k;
            if (text[a] == u'&') {
                size_t semi = text.find(u';', static_cast<size_t>(a));
                return static_cast<int64_t>(semi) + 1;
            }
        }
        return k;
    }

    // Maps each offset to a run position and back (collapsed, then as the two
    // ends of spans), and each run position reached to an offset and back.
    void CheckOffsets(const std::vector<int64_t>& offsets, const std::vector<Token>& tokens,
                      const std::u16string& text, const std::string& label) {
        std::vector<RunCaret> carets;
        for (int64_t k : offsets) {
            RunRange r;
            if (!gen->MapSourceOffsetsToRange(k, k, r, root, 0, false, false)) {
                ADD_FAILURE() << label << ": offset " << k << " not mapped";
                continue;
            }
            carets.push_back({r.start, r.end});
        }
        for (size_t i = 0; i + 1 < offsets.size(); ++i) {
            int64_t a = std::min(offsets[i], offsets[i + 1]), b = std::max(offsets[i], offsets[i + 1]);
            RunRange r;
            if (!gen->MapSourceOffsetsToRange(a, b, r, root, 0, false, false)) {
                ADD_FAILURE() << label << ": span " << a << "-" << b << " not mapped";
                continue;
            }
            carets.push_back({r.start, r.end});
        }
        std::vector<const RunCaret*> pointers;
        for (const auto& c : carets) pointers.push_back(&c);
        std::vector<uint32_t> starts, ends;
        if (!gen->MapRunCaretsToSourceOffsets(pointers, starts, ends, false)) {
            for (size_t i = 0; i < carets.size(); ++i)
                if (starts[i] == 0xFFFFFFFFu || ends[i] == 0xFFFFFFFFu)
                    ADD_FAILURE() << label << ": position of offset " << (i < offsets.size() ? offsets[i] : -1)
                                  << " not met: run kind " << carets[i].start.run->kind << " tag "
                                  << carets[i].start.run->tagId << " offset " << carets[i].start.offset;
            return;
        }
        auto context = [&](int64_t k) {
            int64_t from = std::max<int64_t>(0, k - 30);
            return "\n  around: \"" + Narrow(text.substr(from, k - from)) + "|" + Narrow(text.substr(k, 30)) + "\"";
        };
        size_t n = offsets.size();
        for (size_t i = 0; i < n; ++i) {
            int64_t want = Expected(tokens, text, offsets[i]);
            EXPECT_EQ(starts[i], want) << label << ": offset " << offsets[i] << context(offsets[i]);
            EXPECT_EQ(ends[i], want) << label << ": offset " << offsets[i];
        }
        for (size_t i = n; i < carets.size(); ++i) {
            int64_t a = std::min(offsets[i - n], offsets[i - n + 1]), b = std::max(offsets[i - n], offsets[i - n + 1]);
            EXPECT_EQ(starts[i], Expected(tokens, text, a)) << label << ": span start " << a << context(a);
            EXPECT_EQ(ends[i], Expected(tokens, text, b)) << label << ": span end " << b << context(b);
        }
    }

    static std::string Describe(const RunPosition& p) {
        const char16_t* name = p.run->kind == RunKindTag || p.run->kind == RunKindEmptyTag ? TagNameFromId(p.run->tagId)
                                                                                          : nullptr;
        return "(" + (name ? Narrow(name) : "kind " + std::to_string(p.run->kind) + " class " +
                                                std::to_string(p.run->tagId)) +
               ", " + std::to_string(p.offset) + ")";
    }

    // Adjusted ranges stay in order and inside the tree, whatever the ends
    // fell on and however they are adjusted.
    void CheckAdjusted(const std::vector<int64_t>& offsets, const std::string& label) {
        for (size_t i = 0; i + 1 < offsets.size(); ++i) {
            int64_t a = std::min(offsets[i], offsets[i + 1]), b = std::max(offsets[i], offsets[i + 1]);
            for (int kind = 1; kind <= 3; ++kind)
                for (bool whole : {false, true})
                    for (int64_t e : {a, b}) {
                        RunRange r;
                        ASSERT_TRUE(gen->MapSourceOffsetsToRange(a, e, r, root, kind, kind == 3, whole, 0x08)) << label;
                        ASSERT_TRUE(r.start.IsValid() && r.end.IsValid()) << label << ": " << a << "-" << e;
                        EXPECT_EQ(r.start.GetRoot(), root) << label;
                        EXPECT_EQ(r.end.GetRoot(), root) << label;
                        RunPositionPath path;
                        int cmp = 0;
                        path.CompareWith(r.start, r.end, &cmp);
                        EXPECT_LE(cmp, 0) << label << ": " << a << "-" << e << " adjusted " << kind << whole << " to "
                                          << Describe(r.start) << " - " << Describe(r.end);
                    }
        }
    }

    // Every boundary of every run, and positions inside text runs, to an
    // offset and back to a position at that same offset.
    void CheckPositions(const std::vector<Token>& tokens, const std::string& label, size_t limit, uint32_t window) {
        std::vector<RunCaret> carets;
        for (const Token& t : tokens) {
            if (carets.size() >= limit) break;
            Run* r = t.run;
            carets.push_back({{r, 0}, {r, -1}});
            if (r->IsContainer()) carets.push_back({{r, 1}, {r, kInnerEnd}});
            if (const RunText* text = AsText(r); text && text->length > 2)
                carets.push_back({{r, 1}, {r, text->length / 2}});
        }
        std::vector<const RunCaret*> pointers;
        for (const auto& c : carets) pointers.push_back(&c);
        std::vector<uint32_t> starts, ends;
        ASSERT_TRUE(gen->MapRunCaretsToSourceOffsets(pointers, starts, ends, false)) << label;
        for (size_t i = 0; i < carets.size(); ++i) {
            if (ends[i] > window) continue;  // each trip back costs a generation up to there
            RunRange r;
            ASSERT_TRUE(gen->MapSourceOffsetsToRange(starts[i], ends[i], r, root, 0, false, false)) << label;
            RunCaret back{r.start, r.end};
            uint32_t s = 0, e = 0;
            ASSERT_TRUE(gen->MapRunCaretToSourceOffsets(back, s, e)) << label;
            EXPECT_EQ(s, starts[i]) << label << ": caret " << Describe(carets[i].start) << " came back from "
                                    << Describe(r.start);
            EXPECT_EQ(e, ends[i]) << label << ": caret " << Describe(carets[i].end) << " came back from "
                                  << Describe(r.end);
            // Inside a text run the position itself comes back.
            const RunText* t = AsText(carets[i].start.run);
            int64_t o = carets[i].start.offset;
            if (t && o > 0 && o < t->length && t->text[o - 1] != u'\r') {
                EXPECT_EQ(r.start.run, carets[i].start.run) << label;
                EXPECT_EQ(r.start.offset, o) << label;
            }
        }
    }

    // Offsets of every class the page has: inside text, entities and entity
    // runs, tags, comments and other directives; the boundaries around them.
    static std::vector<int64_t> SampleOffsets(const std::vector<Token>& tokens, size_t perClass, int64_t limit) {
        std::map<int, size_t> taken;
        std::vector<int64_t> offsets;
        for (const Token& t : tokens) {
            if (t.begin > limit) break;
            int cls = t.run->kind * 4 + static_cast<int>(t.run->tagId > 3 ? 3 : t.run->tagId);
            if (taken[cls]++ >= perClass) continue;
            offsets.push_back(t.begin);
            for (int64_t k = t.begin + 1; k < t.end && k < t.begin + 4; ++k) offsets.push_back(k);
            if (t.end - t.begin > 8) offsets.push_back((t.begin + t.end) / 2);
            offsets.push_back(t.end);
        }
        return offsets;
    }
};

} // namespace

TEST_F(PageMapping, EveryOffsetOfSmallPagesComesBack) {
    const char16_t* pages[] = {
        u"<!DOCTYPE html>\n<html><head><title>T &amp; U</title></head>\n<body><p class=\"x\">One<br>Two</p>\n"
        u"<!-- note --><table><tr><td>a &lt; b</td></tr></table></body></html>\n",
        u"text &amp; more &copy; &#169; a&nbsp;b <b>x</b>",
        u"<?php echo 1; ?><p><% server %>x<%= y %></p><![CDATA[ raw ]]>z",
        u"<script>if (a < b && c) x();</script><style>p>b{}</style><pre>a & b<br>c & d</pre>",
        u"<p>broken <b attr=\"x>y</b></p></td>stray",
        u"<ul>\n  <li>one\n  <li>two\n</ul>",
        // Repair copies an element into another, marked as left out, yet
        // writes its start tag because the copy keeps the attributes.
        // Invalid markup across lines: saved as it was read.
        u"<div>a</p\n>b<table\nborder=1><tr><td>x</td></tr></table\n></div>",
        u"<dl class=\"toc\">\n<dt><span class=\"chapter\"><a href=\"#p\">3. \nProgramming with <code "
        u"class=\"c\">lib</code></a></span></dt>\n</dl>",
        // Values after white space the reader skips beyond the C space class.
        u"<p x=\u00A0Y>t</p><p x= \u0085'Y'>u</p>",
    };
    struct Variant {
        bool repair;
        int lineBreakType;
    } variants[] = {{true, 10}, {false, 10}, {true, 3338}};
    for (const char16_t* page : pages)
        for (const Variant& v : variants) {
            gen = Generator(v.lineBreakType);
            Parse(page, v.repair);
            std::u16string text;
            std::vector<Token> tokens = gen->Record(root, text);
            std::string label = Narrow(page) + (v.repair ? " (repaired)" : "") + (v.lineBreakType == 3338 ? " (CR LF)" : "");
            ExpectSavedText(text, label);
            std::vector<int64_t> offsets;
            for (int64_t k = 0; k <= static_cast<int64_t>(text.size()); ++k) offsets.push_back(k);
            CheckOffsets(offsets, tokens, text, label);
            CheckAdjusted(offsets, label);
            CheckPositions(tokens, label, tokens.size() * 3, 0xFFFFFFFEu);
        }
}

// The HTML documentation that Debian packages install, read in place. Each
// trip back from an offset generates the page up to it, so offsets are taken
// from the first 20 000 units of each page (past the style sheets the git
// pages begin with), and of the git manual pages, much alike, every fourth.
TEST_F(PageMapping, InstalledPagesMapBothWays) {
    namespace fs = std::filesystem;
    std::vector<fs::path> pages;
    auto collect = [&pages](const char* dir, size_t every) {
        std::vector<fs::path> found = testpages::InstalledHtmlPages(dir);
        std::sort(found.begin(), found.end());
        for (size_t i = 0; i < found.size(); i += every) pages.push_back(found[i]);
    };
    collect("/usr/share/doc/libxml2-doc", 1);
    collect("/usr/share/doc/git-doc", 4);
    if (pages.empty()) collect("/usr/share/doc", 4);
    if (pages.empty()) GTEST_SKIP() << "no HTML documentation installed";
    for (const auto& page : pages) {
        std::u16string input = wcrt::Utf8ToUtf16(testpages::PageBytes(page));
        Parse(input);
        std::u16string text;
        std::vector<Token> tokens = gen->Record(root, text);
        ExpectSavedText(text, page.string());
        std::vector<int64_t> offsets = SampleOffsets(tokens, 1, 20000);
        CheckOffsets(offsets, tokens, text, page.string());
        CheckAdjusted(offsets, page.string());
        CheckPositions(tokens, page.string(), 300, 20000);
        if (HasFailure()) break;  // one page's report is enough to go on
    }
}

// ---------------------------------------------------------------- adjustment

namespace {

struct AdjustTest : ::testing::Test {
    using Run = ::Run;
    htmlpage::Encoder encoder;
    htmlpage::HtmlRules rules;
    htmlpage::Doc doc;
    Forest forest;
    HTMLGenContext g{&rules, &encoder, &doc, 10, true, true};
    RunRange Adjust(RunPosition s, RunPosition e, int adjustKind = 1, int startInside = 0, int endInside = 0,
                    bool wholeElements = false) {
        RunRange r;
        r.start = s;
        r.end = e;
        r.kind = 1;
        EXPECT_TRUE(g.AdjustMappedRange(r, startInside, endInside, RunPosition::IsSameLocation(s, e), adjustKind,
                                        false, wholeElements));
        return r;
    }
    static bool At(const RunPosition& p, Run* run, int64_t offset) { return p.run == run && p.offset == offset; }
};

} // namespace

TEST_F(AdjustTest, TablesCellsAndFramingElements) {
    // <body><p>ab</p><table><tr><td>x</td><td>y</td></tr></table><p>z</p></body>
    RunList* root = forest.Tree({E(TagIds::BODY, {E(TagIds::P, {T(u"ab")}),
                                                  E(TagIds::TABLE, {E(TagIds::TR, {E(TagIds::TD, {T(u"x")}),
                                                                                   E(TagIds::TD, {T(u"y")})})}),
                                                  E(TagIds::P, {T(u"z")})})});
    Run* body = Child(root, 0);
    Run* ab = Child(Child(body, 0), 0);
    Run* table = Child(body, 1);
    Run* tr = Child(table, 0);
    Run *td1 = Child(tr, 0), *td2 = Child(tr, 1);
    Run *x = Child(td1, 0), *y = Child(td2, 0);
    Run* z = Child(Child(body, 2), 0);

    // A start in a cell that does not hold the end: the end stops at the cell's inner end.
    RunRange r = Adjust({x, 0}, {z, 1});
    EXPECT_TRUE(At(r.start, x, 0) && At(r.end, td1, kInnerEnd));
    // An end in a cell that does not hold the start: the start goes to its inner start.
    r = Adjust({ab, 1}, {y, 1});
    EXPECT_TRUE(At(r.start, td2, 1) && At(r.end, y, 1));
    // Ends in the table but outside its cells: the table is taken whole on the
    // side the other end leaves it ...
    r = Adjust({ab, 1}, {tr, 1});
    EXPECT_TRUE(At(r.start, ab, 1) && At(r.end, table, -1));
    // ... and a selection across the table's rows without a part of the table
    // holding both ends snaps to the whole table.
    r = Adjust({tr, 1}, {tr, kInnerEnd});
    EXPECT_TRUE(At(r.start, table, 0) && At(r.end, table, -1));
    HTMLGenContext loose(&rules, &encoder, &doc, 10, true, false);
    RunRange kept;
    kept.Init(tr, 1, tr, kInnerEnd, 1);
    ASSERT_TRUE(loose.AdjustMappedRange(kept, 0, 0, false, 1, false, false));
    EXPECT_TRUE(At(kept.start, tr, 1) && At(kept.end, tr, kInnerEnd));
    // Within one cell nothing moves.
    r = Adjust({x, 0}, {x, 1});
    EXPECT_TRUE(At(r.start, x, 0) && At(r.end, x, 1));
}

TEST_F(AdjustTest, CaretsGoWhereTextMayBeTyped) {
    RunList* root = forest.Tree({E(TagIds::BODY, {E(TagIds::P, {T(u"ab")}),
                                                  E(TagIds::TABLE, {E(TagIds::TR, {E(TagIds::TD, {T(u"x")}),
                                                                                   E(TagIds::TD, {T(u"y")})})})})});
    Run* body = Child(root, 0);
    Run* ab = Child(Child(body, 0), 0);
    Run* table = Child(body, 1);
    Run* tr = Child(table, 0);
    Run *td1 = Child(tr, 0), *td2 = Child(tr, 1);
    // Directly inside the table: the first following cell.
    RunRange r = Adjust({table, 1}, {table, 1});
    EXPECT_TRUE(At(r.start, td1, 1) && At(r.end, td1, 1));
    // In the row after its last cell, with nothing after: back to the last cell.
    r = Adjust({tr, kInnerEnd}, {tr, kInnerEnd});
    EXPECT_TRUE(At(r.start, td2, kInnerEnd) && r.IsCollapsed());
    // Where text is allowed the caret stays.
    r = Adjust({ab, 1}, {ab, 1});
    EXPECT_TRUE(At(r.start, ab, 1));
}

TEST_F(AdjustTest, LockedRegionsAreTakenWhole) {
    // <body>a<B1/>b<B2/>c<E2/>d<E1/>e</body>
    RunList* root = forest.Tree({E(TagIds::BODY, {T(u"a"), X(TagIds::VX_BEGINLOCK), T(u"b"), X(TagIds::VX_BEGINLOCK),
                                                  T(u"c"), X(TagIds::VX_ENDLOCK), T(u"d"), X(TagIds::VX_ENDLOCK),
                                                  T(u"e")})});
    Run* body = Child(root, 0);
    Run *b1 = Child(body, 1), *b2 = Child(body, 3), *c = Child(body, 4), *e2 = Child(body, 5), *e1 = Child(body, 7);
    RunRange r = Adjust({b1, 0}, {c, 1});
    EXPECT_TRUE(At(r.start, b1, 0) && At(r.end, e1, -1));
    r = Adjust({b2, 0}, {c, 1});
    EXPECT_TRUE(At(r.end, e2, -1));
    r = Adjust({e1, 0}, {Child(body, 8), 1});
    EXPECT_TRUE(At(r.start, b1, 0));
    // A whole region stays as it is.
    r = Adjust({b2, 0}, {e2, -1});
    EXPECT_TRUE(At(r.start, b2, 0) && At(r.end, e2, -1));
}

TEST_F(AdjustTest, ClippingIntoBodyOrHead) {
    TagId title = TagIdFromName(u"TITLE", 0);
    RunList* root = forest.Tree({E(TagIds::HTML, {E(TagIds::HEAD, {E(title, {T(u"t")})}),
                                                  E(TagIds::BODY, {E(TagIds::P, {T(u"ab")})})})});
    Run* html = Child(root, 0);
    Run *head = Child(html, 0), *body = Child(html, 1);
    Run* t = Child(Child(head, 0), 0);
    Run* ab = Child(Child(body, 0), 0);
    // Into BODY: a start in HEAD moves to BODY's inner start.
    RunRange r = Adjust({t, 0}, {ab, 1}, 2);
    EXPECT_TRUE(At(r.start, body, 1) && At(r.end, ab, 1));
    // BODY or HEAD: a start in HEAD keeps the range in HEAD.
    r = Adjust({t, 0}, {ab, 1}, 3);
    EXPECT_TRUE(At(r.start, t, 0) && At(r.end, head, kInnerEnd));
    // A start before HEAD's content moves into HEAD.
    r = Adjust({html, 1}, {ab, 1}, 3);
    EXPECT_TRUE(At(r.start, head, 1) && At(r.end, head, kInnerEnd));
    // A start in BODY clips as into BODY.
    r = Adjust({ab, 0}, {html, -1}, 3);
    EXPECT_TRUE(At(r.start, ab, 0) && At(r.end, body, kInnerEnd));
}

TEST_F(AdjustTest, IconElementsAreAtomicAndInvisibleUnlessShown) {
    TagId server = TagIdFromName(u"CFOUTPUT", 0);
    TagId other = TagIdFromName(u"WIDGETMARK", 0);
    SetInvisibleIconDefinition(server, {true});
    SetInvisibleIconDefinition(other, {false});
    RunList* root = forest.Tree({E(TagIds::BODY, {T(u"a"), E(server, {T(u"x")}), X(other), T(u"b")})});
    Run* body = Child(root, 0);
    Run *icon = Child(body, 1), *mark = Child(body, 2);
    // A start inside the start tag of an icon element moves before it.
    RunRange r = Adjust({icon, 1}, {Child(body, 3), 1}, 1, 1, 0);
    EXPECT_TRUE(At(r.start, icon, 0));
    // A range of icon elements only collapses unless their icons are shown.
    struct Case {
        bool show;
        uint32_t prefs;
        bool collapsed;
    } cases[] = {{false, 0x401000, true}, {true, 0, true}, {true, 0x1000, false}, {true, 0x400000, false}};
    for (const auto& c : cases) {
        RunRange range;
        range.Init(icon, 0, mark, -1, 1);
        ASSERT_TRUE(g.AdjustMappedRange(range, 0, 0, false, 1, c.show, false, c.prefs));
        EXPECT_EQ(range.IsCollapsed(), c.collapsed) << c.show << " " << c.prefs;
    }
    ClearInvisibleIconDefinitions();
}
