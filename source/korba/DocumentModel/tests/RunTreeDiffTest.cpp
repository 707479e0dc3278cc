#include "DocumentModel/RunTreeDiff.h"

#include "DocumentModel/ValidRunPtr.h"
#include "HtmlPageParser.h"
#include "TreeBuilder.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using testtree::Narrow;

// The document around the old tree: records every call the merge makes.
struct RecordingDocument : IRunTreeDiffDocument {
    IKorbaRunFactory* factory = nullptr;
    IHTMLFormatProfile* profile = nullptr;
    const DocTypeSpec* type = nullptr;
    LockedRegionMap* locks = nullptr;
    std::function<bool(Run*)> templateStructure;
    std::vector<std::string> calls;

    IKorbaRunFactory* GetRunFactory() override { return factory; }
    LockedRegionMap* GetLockedRegionMap() override { return locks; }
    IHTMLFormatProfile* GetSourceFormat() override { return profile; }
    const DocTypeSpec* GetTypeDescriptor() override { return type; }
    bool IsTemplateStructureRun(Run* run, Run*, int) override { return templateStructure && templateStructure(run); }
    void OnRangeReplacing(const RunRange&) override { calls.push_back("replacing"); }
    void OnRangeReplaced(const RunRange&, int32_t, int32_t) override { calls.push_back("replaced"); }
    void RefreshStructure(int32_t) override { calls.push_back("refresh"); }
    void RefreshStructureIfNeeded() override { calls.push_back("refresh-if-needed"); }
    void BeginKeepOriginalBreaks(const RunRange&) override { calls.push_back("keep-breaks"); }
    void EndKeepOriginalBreaks() override { calls.push_back("end-keep-breaks"); }
    void SuspendReformat() override { calls.push_back("suspend"); }
    void ResumeReformat() override { calls.push_back("resume"); }
};

// Every run of a tree in document order (raw links).
void Collect(Run* run, std::vector<Run*>& out) {
    out.push_back(run);
    for (Run* c = run->RawFirstChild(); c; c = c->RawNextSibling()) Collect(c, out);
}

// 'text' for text, {text} for directives, name for elements, name/ for empty tags.
std::string Label(Run* r) {
    if (const RunText* t = AsText(r)) {
        std::string s;
        for (char16_t c : t->Text()) s += c == u'\n' ? std::string("\\n") : std::string(1, static_cast<char>(c));
        return "'" + s + "'";
    }
    if (r->kind == RunKindDirective) return "{" + Narrow(static_cast<RunDirective*>(r)->text) + "}";
    if (r->kind == RunKindList) return "list";
    const char16_t* name = TagNameFromId(r->tagId);
    std::string n = name ? Narrow(name) : "?";
    for (char& c : n) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    return r->kind == RunKindEmptyTag ? n + "/" : n;
}

std::string Join(const std::vector<std::string>& parts) {
    std::string out;
    for (const auto& p : parts) out += (out.empty() ? "" : " ") + p;
    return out;
}

// R for a range (Rq when quiet), then +inserted -deleted @attributes xexchanged.
std::string Describe(const RunDiffChangeList& changes) {
    std::vector<std::string> parts;
    for (const RunDiffChange& c : changes) {
        switch (c.kind) {
        case DiffRange: parts.push_back(c.quiet ? "Rq" : "R"); break;
        case DiffInsert: parts.push_back("+" + Label(c.run)); break;
        case DiffDelete: parts.push_back("-" + Label(c.run)); break;
        case DiffAttributes: parts.push_back("@" + Label(c.run)); break;
        case DiffExchange: parts.push_back("x" + Label(c.run)); break;
        default: parts.push_back("?"); break;
        }
    }
    return Join(parts);
}


struct RunTreeDiffTest : ::testing::Test {
    using Run = ::Run;
    htmlpage::Parser parser;
    RecordingDocument document;
    RunDiffChangeList changes;
    RunRange changed;
    int32_t computed = 0;
    int32_t quiet = -1;
    std::string described;  // the change list as computed, before the runs it names change

    RunTreeDiffTest() {
        document.factory = &parser.factory;
        document.profile = &parser.profile;
        document.type = &parser.doc;
    }

    // Runs of the old tree that did not survive, and runs of the merged tree
    // that are not old runs, each in document order.
    struct Outcome {
        std::string gone;
        std::string came;
    };

    Outcome Merge(RunList* oldRoot, RunList* newRoot, bool apply = true) {
        std::vector<Run*> before;
        Collect(oldRoot, before);
        std::vector<std::string> labels;
        std::vector<std::unique_ptr<ValidRunPtr<Run>>> guards;
        for (Run* r : before) {
            labels.push_back(Label(r));
            guards.push_back(std::make_unique<ValidRunPtr<Run>>(r));
        }
        RunTreeDiff diff;
        diff.Init(oldRoot, newRoot);
        computed = diff.Compute(changed, changes, &document);
        described = Describe(changes);
        if (computed && apply) quiet = diff.ApplyChanges(changed, changes, &document);

        std::vector<Run*> after;
        Collect(oldRoot, after);
        std::set<Run*> merged(after.begin(), after.end());
        std::set<Run*> old(before.begin(), before.end());
        Outcome outcome;
        std::vector<std::string> gone, came;
        for (size_t i = 0; i < before.size(); ++i)
            if (!guards[i]->IsValid() || !merged.count(before[i])) gone.push_back(labels[i]);
        for (Run* r : after) {
            if (!old.count(r)) came.push_back(Label(r));
            EXPECT_NE(r->kind, RunKindDead);
            for (Run* c = r->RawFirstChild(); c; c = c->RawNextSibling()) EXPECT_EQ(c->parent, r);
        }
        outcome.gone = Join(gone);
        outcome.came = Join(came);
        return outcome;
    }
};

const char16_t* kPage =
    u"<html>\n"
    u"<head><title>Page</title></head>\n"
    u"<body>\n"
    u"<h1 class=top>Heading</h1>\n"
    u"<p>First paragraph with <b>bold</b> text.</p>\n"
    u"<table border=1>\n"
    u"<tr><td>one</td><td>two</td></tr>\n"
    u"<tr><td>three</td><td>four</td></tr>\n"
    u"</table>\n"
    u"<!-- note -->\n"
    u"<p>Last paragraph.</p>\n"
    u"</body>\n"
    u"</html>\n";

std::u16string Edit(std::u16string text, const std::u16string& from, const std::u16string& to) {
    size_t at = text.find(from);
    EXPECT_NE(at, std::u16string::npos) << Narrow(from);
    if (at != std::u16string::npos) text.replace(at, from.size(), to);
    return text;
}

} // namespace

// Re-parsing an edited page and merging it keeps every unchanged run (the very
// same objects, still valid), replaces only the changed stretch, and leaves a
// tree that writes the edited page byte for byte.
TEST_F(RunTreeDiffTest, MergeKeepsTheIdentityOfUnchangedRuns) {
    struct Case {
        const char* name;
        std::u16string edited;
        const char* gone;
        const char* came;
    };
    const std::u16string page = kPage;
    const Case cases[] = {
        {"no change", page, "", ""},
        {"text", Edit(page, u"First paragraph", u"Opening paragraph"), "'First paragraph with '",
         "'Opening paragraph with '"},
        {"attribute", Edit(page, u"class=top", u"class=main"), "", ""},
        {"inserted element", Edit(page, u"</h1>\n", u"</h1>\n<p>Inserted</p>\n"), "", "p 'Inserted' '\\n'"},
        {"removed element", Edit(page, u"<p>First paragraph with <b>bold</b> text.</p>\n", u""),
         "p 'First paragraph with ' b 'bold' ' text.' '\\n'", ""},
        {"inside a table", Edit(page, u"three", u"3"), "'three'", "'3'"},
        {"cell added", Edit(page, u"<td>four</td>", u"<td>four</td><td>five</td>"), "", "td 'five'"},
        {"start of document", u"<!DOCTYPE html>\n" + page, "", "{DOCTYPE html} '\\n'"},
        {"end of document", page + u"<!-- end -->\n", "", "{-- end --} '\\n'"},
        {"wrapped in a new element", Edit(Edit(page, u"<table", u"<div class=wrap><table"), u"</table>", u"</table></div>"),
         "", "div"},
        // The wrapped table changed inside as well: it trades places with its
        // new copy and keeps its identity; only the edited text is new.
        {"wrapped and edited",
         Edit(Edit(Edit(page, u"<table", u"<div class=wrap><table"), u"</table>", u"</table></div>"), u"three", u"3"),
         "'three'", "div '3'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunList* oldRoot = parser.Parse(page);
        Run* h1 = nullptr;
        std::vector<Run*> all;
        Collect(oldRoot, all);
        for (Run* r : all)
            if (r->kind == RunKindTag && r->tagId == TagIds::H1) h1 = r;
        RunList* newRoot = parser.Parse(c.edited);
        Outcome outcome = Merge(oldRoot, newRoot);
        EXPECT_EQ(outcome.gone, c.gone);
        EXPECT_EQ(outcome.came, c.came);
        EXPECT_EQ(Narrow(parser.Generate(oldRoot)), Narrow(c.edited));
        EXPECT_EQ(computed != 0, std::string(c.name) != "no change");
        // The parsed tree comes back empty once the changes are applied.
        EXPECT_EQ(newRoot->HasNoChildren(), computed != 0);
        EXPECT_FALSE(newRoot->GetParent());
        // The heading keeps its identity whatever happens around it, and takes
        // the new attribute value in place.
        ASSERT_TRUE(h1);
        EXPECT_EQ(h1->GetRoot(), oldRoot);
        EXPECT_EQ(Narrow(h1->GetAttr(AttrIdFromName(u"class", 0, 1), u"", false)),
                  std::string(c.name) == "attribute" ? "main" : "top");
        // Merging the same source once more finds nothing to do.
        changes.clear();
        RunList* again = parser.Parse(c.edited);
        Outcome second = Merge(oldRoot, again, false);
        EXPECT_EQ(computed, 0);
        EXPECT_TRUE(changes.empty());
        changes.clear();
        document.calls.clear();
    }
}


// The change list of typical edits, what the views are told, and in which
// reformatter brackets.
TEST_F(RunTreeDiffTest, ChangeListsAndNotifications) {
    struct Case {
        const char16_t* before;
        const char16_t* after;
        const char* changes;
        const char* calls;
        int32_t quietResult;
    } cases[] = {
        // One attribute: the element stays and takes the new value, quietly.
        {u"<p class=a>t</p>", u"<p class=b>t</p>", "Rq @p",
         "keep-breaks suspend replacing resume refresh-if-needed end-keep-breaks", 1},
        // A run replaced in place: the deletion is quiet, the insertion is not.
        {u"<p>Hello</p>", u"<p>Howdy</p>", "Rq -'Hello' R +'Howdy'",
         "keep-breaks suspend replacing resume suspend refresh replaced resume replacing refresh-if-needed "
         "end-keep-breaks",
         0},
        // White space replaced by white space: neither range is quiet.
        {u"<p>x<b>1</b> <i>2</i></p>", u"<p>x<b>1</b>\t<i>2</i></p>", "R -' ' R +'\t'",
         "keep-breaks replacing refresh replaced replacing refresh-if-needed end-keep-breaks", 0},
        // A comment replaced by one that is formatted alike: both quiet.
        {u"<p>x<!--a-->y</p>", u"<p>x<!--b-->y</p>", "Rq -{--a--} Rq +{--b--}",
         "keep-breaks suspend replacing resume suspend refresh replaced resume suspend replacing resume "
         "refresh-if-needed end-keep-breaks",
         1},
        // Sibling deletions one after another share one range.
        {u"<p>a</p><p>b</p><p>c</p>", u"<p>a</p>", "R -p -p",
         "keep-breaks replacing refresh-if-needed end-keep-breaks", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Narrow(c.before));
        RunList* oldRoot = parser.Parse(c.before);
        RunList* newRoot = parser.Parse(c.after);
        changes.clear();
        document.calls.clear();
        Merge(oldRoot, newRoot);
        EXPECT_EQ(described, c.changes);
        EXPECT_EQ(Join(document.calls), c.calls);
        EXPECT_EQ(quiet, c.quietResult);
        EXPECT_EQ(Narrow(parser.Generate(oldRoot)), Narrow(c.after));
    }
}

TEST_F(RunTreeDiffTest, TextGroupsHashAndCompareWhole) {
    using namespace testtree;
    Forest forest;
    // Texts that differ only after their 29th unit hash alike but are not equal.
    std::u16string a(29, u'a'), b(29, u'a');
    a += u"x";
    b += u"y";
    RunList* oldRoot = forest.Tree({E(TagIds::DIV, {T(a.c_str())})});
    RunList* newRoot = forest.Tree({E(TagIds::DIV, {T(b.c_str())})});
    Run* oldText = Child(Child(oldRoot, 0), 0);
    Run* newText = Child(Child(newRoot, 0), 0);
    EXPECT_EQ(HashRunItem(oldText, 0), HashRunItem(newText, 0));
    EXPECT_FALSE(RunItemsEqual(oldText, newText));
    document.factory = &forest.factory;
    RunTreeDiff diff;
    diff.Init(oldRoot, newRoot);
    EXPECT_EQ(diff.Compute(changed, changes, &document), 1);
    EXPECT_FALSE(oldText->diffPartner);
    EXPECT_EQ(Describe(changes), "Rq -'" + Narrow(a) + "' R +'" + Narrow(b) + "'");

    // The same text split differently into adjacent runs is no change at all.
    RunList* whole = forest.Tree({E(TagIds::P, {T(u"ab"), E(TagIds::B, {T(u"c")})})});
    RunList* split = forest.Tree({E(TagIds::P, {T(u"a"), T(u"b"), E(TagIds::B, {T(u"c")})})});
    RunDiffChangeList none;
    RunTreeDiff same;
    same.Init(whole, split);
    EXPECT_EQ(same.OldCount(), same.NewCount());  // adjacent text runs are one item
    EXPECT_EQ(same.Compute(changed, none, &document), 0);
    EXPECT_TRUE(none.empty());
}

TEST_F(RunTreeDiffTest, RunsThatCannotChangeItemByItemReplaceEverything) {
    using namespace testtree;
    Forest forest;
    document.factory = &forest.factory;
    // A BODY that disappears: one range over all the content.
    RunList* oldRoot = forest.Tree({E(TagIds::BODY, {T(u"x")})});
    RunList* newRoot = forest.Tree({T(u"x")});
    RunTreeDiff diff;
    diff.Init(oldRoot, newRoot);
    ASSERT_EQ(diff.Compute(changed, changes, &document), 1);
    EXPECT_EQ(Describe(changes), "R -body +'x'");
    EXPECT_EQ(changes[0].range.start.run, oldRoot);
    EXPECT_EQ(changes[0].range.start.offset, 1);
    EXPECT_EQ(changes[0].range.end.run, oldRoot);
    EXPECT_EQ(changes[0].range.end.offset, kInnerEnd);
    diff.ApplyChanges(changed, changes, &document);
    EXPECT_EQ(Narrow(Dump(oldRoot)), "x");

    // A template-structure run: the changed range, replaced whole.
    document.templateStructure = [](Run* r) { return r->kind == RunKindEmptyTag; };
    RunList* before = forest.Tree({E(TagIds::DIV, {T(u"a")}), X(TagIds::HR), E(TagIds::DIV, {T(u"b")})});
    RunList* after = forest.Tree({E(TagIds::DIV, {T(u"a")}), E(TagIds::DIV, {T(u"b")})});
    RunDiffChangeList list;
    RunTreeDiff template_;
    template_.Init(before, after);
    ASSERT_EQ(template_.Compute(changed, list, &document), 1);
    EXPECT_EQ(Describe(list), "R -hr/");
    EXPECT_TRUE(list[0].range.Equals(changed));
}

TEST_F(RunTreeDiffTest, ImpliedEmptyElementThatDisappearsIsNoChange) {
    using namespace testtree;
    Forest forest;
    document.factory = &forest.factory;
    RunList* oldRoot = forest.Tree({E(TagIds::DIV, {T(u"x")}), E(TagIds::P)});
    Run* implied = Child(oldRoot, 1);
    RunAuxAttrs::SetString(implied->auxAttrs, AttrIds::OMIT_START_TAG, u"");
    RunAuxAttrs::SetString(implied->auxAttrs, AttrIds::OMIT_END_TAG, u"");
    RunList* newRoot = forest.Tree({E(TagIds::DIV, {T(u"x")})});
    RunTreeDiff diff;
    diff.Init(oldRoot, newRoot);
    EXPECT_EQ(diff.Compute(changed, changes, &document), 0);
    EXPECT_TRUE(changes.empty());
}

namespace {
int widenCalls = 0;
}

// A lock pair of which only one tag matches is taken apart when the document
// tracks locked regions, and deleting a lock start widens the range over the
// locked region while its start stays.
TEST_F(RunTreeDiffTest, LockPairsMatchWholeOrNotAtAll) {
    using namespace testtree;
    for (bool tracked : {false, true}) {
        SCOPED_TRACE(tracked);
        Forest forest;
        document.factory = &forest.factory;
        int lockMap = 0;
        document.locks = tracked ? reinterpret_cast<LockedRegionMap*>(&lockMap) : nullptr;
        widenCalls = 0;
        RunTreeDiffHooks().widenLockedRange = [](LockedRegionMap*, RunRange& range) {
            ++widenCalls;
            range.start.Set(range.start.run ? range.start.run->GetRoot() : nullptr, 1, -1);
            range.end.Set(range.end.run ? range.end.run->GetRoot() : nullptr, kInnerEnd, -1);
            return true;
        };
        RunList* oldRoot = forest.Tree(
            {T(u"a"), X(TagIds::VX_BEGINLOCK), E(TagIds::P, {T(u"locked")}), X(TagIds::VX_ENDLOCK), T(u"b")});
        RunList* newRoot = forest.Tree({T(u"a"), X(TagIds::VX_BEGINLOCK), E(TagIds::P, {T(u"locked")}), T(u"b")});
        Run* begin = Child(oldRoot, 1);
        RunDiffChangeList list;
        RunTreeDiff diff;
        diff.Init(oldRoot, newRoot);
        ASSERT_EQ(diff.Compute(changed, list, &document), 1);
        EXPECT_EQ(begin->diffPartner != nullptr, !tracked);
        EXPECT_EQ(Describe(list), tracked ? "Rq -vx:beginlock/ -vx:endlock/ R +vx:beginlock/" : "R -vx:endlock/");
        EXPECT_EQ(widenCalls, tracked ? 1 : 0);
        if (tracked) {
            EXPECT_EQ(list[0].range.start.run, begin);
            EXPECT_EQ(list[0].range.end.offset, kInnerEnd);
        }
        diff.ApplyChanges(changed, list, &document);
        EXPECT_EQ(Narrow(Dump(oldRoot)), "a<VX:BEGINLOCK/><P>locked</P>b");
    }
    RunTreeDiffHooks().widenLockedRange = nullptr;
    document.locks = nullptr;
}

namespace {

struct LiveLink : RunLiveLink {
    Run* guarded = nullptr;
    int moves = 0;
    Run* GuardedRun() const override { return guarded; }
    void SetRun(Run* run) override {
        if (run != guarded) ++moves;
        guarded = run;
    }
};

} // namespace

// Content wrapped in a new element moves into it: the unchanged old subtree
// goes in right after its new copy, which is then deleted. Its live-view
// record follows it, and a new element that names a live run by its
// live-edit id shares that run's record.
TEST_F(RunTreeDiffTest, WrappedContentMovesWithItsRecords) {
    RunList* oldRoot = parser.Parse(u"<p>a</p><table><tr><td>1</td></tr></table>");
    RunList* newRoot = parser.Parse(u"<p>a</p><div><table><tr><td>1</td></tr></table><p class=x>b</p></div>");
    std::vector<Run*> runs;
    Collect(oldRoot, runs);
    Run* table = nullptr;
    for (Run* r : runs)
        if (r->tagId == TagIds::TABLE && r->kind == RunKindTag) table = r;
    ASSERT_TRUE(table);
    auto tableLink = std::make_shared<LiveLink>();
    tableLink->guarded = table;
    table->SetLiveLink(tableLink);

    // A run elsewhere with a record, named by the new paragraph.
    RunList* elsewhere = parser.Parse(u"<i>x</i>");
    std::vector<Run*> other;
    Collect(elsewhere, other);
    Run* holder = other.back()->GetParent();
    auto holderLink = std::make_shared<LiveLink>();
    holderLink->guarded = holder;
    holder->SetLiveLink(holderLink);
    std::vector<Run*> fresh;
    Collect(newRoot, fresh);
    Run* paragraph = nullptr;
    for (Run* r : fresh)
        if (r->kind == RunKindTag && r->tagId == TagIds::P) paragraph = r;
    ASSERT_TRUE(paragraph);
    SetRunAttributeString(paragraph->attrs, AttrIds::data_liveedit_tagid, LiveEditTagId(holder).c_str());

    Outcome outcome = Merge(oldRoot, newRoot);
    EXPECT_EQ(described, "R +div +table -table");
    EXPECT_EQ(outcome.gone, "");
    EXPECT_EQ(outcome.came, "div p 'b'");
    EXPECT_EQ(table->GetParent()->tagId, TagIds::DIV);
    EXPECT_EQ(tableLink->guarded, table);
    EXPECT_EQ(tableLink->moves, 0);
    EXPECT_EQ(paragraph->GetLiveLink(), holder->GetLiveLink());
    EXPECT_EQ(holderLink->guarded, paragraph);
}

TEST_F(RunTreeDiffTest, ChangesTellWhichTagsAndFilesTheyTouch) {
    RunList* oldRoot = parser.Parse(u"<html><head><title>t</title></head><body><p>a <a href=x>link</a></p></body></html>");
    RunList* newRoot = parser.Parse(
        u"<html><head><title>t</title><link rel=stylesheet href=s.css></head><body><p>a <a href=x>site</a></p>"
        u"</body></html>");
    RunTreeDiff diff;
    diff.Init(oldRoot, newRoot);
    ASSERT_EQ(diff.Compute(changed, changes, &document), 1);
    const TagId linkTags[] = {TagIds::LINK, kTagIdListEnd};
    std::vector<std::string> touching;
    for (const RunDiffChange& c : changes)
        if (c.TouchesTags(linkTags)) touching.push_back(Label(c.run));
    EXPECT_EQ(Join(touching), "link/");

    // The tracker is asked about elements; text stands for its parent.
    RunTreeDiffHooks().rangeOfInterest = [](RelatedFilesTracker*, const RunRange& range) {
        return range.start.run && range.start.run->tagId == TagIds::A && range.start.run->kind == RunKindTag;
    };
    int tracker = 0;
    std::vector<std::string> affecting;
    for (const RunDiffChange& c : changes)
        if (c.AffectsObject(reinterpret_cast<RelatedFilesTracker*>(&tracker))) affecting.push_back(Label(c.run));
    RunTreeDiffHooks().rangeOfInterest = nullptr;
    EXPECT_EQ(Join(affecting), "'link' 'site'");
    diff.ApplyChanges(changed, changes, &document);
}

// A source that only respells an element (attribute order, spacing, quotes,
// name case, trailers, a left-out end tag) changes the element's attributes
// in place; the element keeps its identity and is written as respelled.
TEST_F(RunTreeDiffTest, RespelledElementsChangeInPlace) {
    struct Case {
        const char16_t* before;
        const char16_t* after;
        const char* changes;
    } cases[] = {
        {u"<p class=a id=b>t</p>", u"<p id=b class=a>t</p>", "Rq @p"},
        {u"<p class=a>t</p>", u"<p  class=a>t</p>", "Rq @p"},
        {u"<p class=a>t</p>", u"<p class=\"a\">t</p>", "Rq @p"},
        {u"<p class=a>t</p>", u"<p CLASS=a>t</p>", "Rq @p"},
        {u"<p class=a>t</p>", u"<P class=a>t</P>", "Rq @p"},
        {u"<p class=a>t</p>", u"<p class=a >t</p >", "Rq @p"},
        {u"<p>t</p>", u"<p>t", "Rq @p"},
        {u"<br>", u"<br/>", "Rq @br/"},
        // Text whose entity is written another way is new text.
        {u"<p>a&amp;b</p>", u"<p>a&#38;b</p>", "Rq -'a' -'&' -'b' R +'a' +'&' +'b'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Narrow(c.after));
        RunList* oldRoot = parser.Parse(c.before);
        RunList* newRoot = parser.Parse(c.after);
        changes.clear();
        Outcome outcome = Merge(oldRoot, newRoot);
        EXPECT_EQ(described, c.changes);
        if (described.find('@') != std::string::npos) {
            EXPECT_EQ(outcome.gone, "");
        }
        EXPECT_EQ(Narrow(parser.Generate(oldRoot)), Narrow(c.after));
    }
}

// On a page far larger than the hash table most items share their hash with
// others, so matches come from extending the few unique ones: an inserted
// block and an edited text deep inside still leave every other run in place.
TEST_F(RunTreeDiffTest, LargePageKeepsItsRunsThroughExtension) {
    std::u16string page = u"<html><head><title>t</title></head><body>\n";
    for (int i = 0; i < 3000; ++i) {
        std::string n = std::to_string(i);
        std::u16string u(n.begin(), n.end());
        page += u"<div class=\"section\" id=\"s" + u + u"\"><h2>Heading " + u + u" &amp; more</h2>\n<p>Text " + u +
                u" with <a href=\"x" + u + u".html\">a link</a> and <b>bold</b>.</p>\n<table><tr><td>1</td><td>2</td></tr>" +
                u"</table>\n</div>\n";
    }
    page += u"</body></html>\n";
    std::u16string edited = page;
    std::u16string block;
    for (int i = 0; i < 200; ++i) block += u"<p>Inserted</p>\n";
    edited.insert(edited.find(u"<div class=\"section\" id=\"s100\""), block);
    edited = Edit(edited, u"Text 2500 with", u"TEXT 2500 with");
    RunList* oldRoot = parser.Parse(page);
    RunList* newRoot = parser.Parse(edited);
    Outcome outcome = Merge(oldRoot, newRoot);
    EXPECT_EQ(outcome.gone, "'Text 2500 with '");
    std::string came;
    for (int i = 0; i < 200; ++i) came += "p 'Inserted' '\\n' ";
    EXPECT_EQ(outcome.came, came + "'TEXT 2500 with '");
    EXPECT_TRUE(parser.Generate(oldRoot) == edited);
}

#include <random>

// Rounds of random edits; raise it to search harder.
#ifndef RUN_TREE_DIFF_ROUNDS
#define RUN_TREE_DIFF_ROUNDS 400
#endif

// Random edits of a page (cut, pasted, duplicated and moved stretches, cut
// anywhere, even inside tags): whatever the edit, the merged tree writes what
// the parsed tree of the edited page writes, holds no recycled run, and
// leaves the parsed tree empty.
TEST_F(RunTreeDiffTest, RandomEditsMergeExactly) {
    const std::u16string pages[] = {
        kPage,
        u"<!DOCTYPE html>\n<html><head><meta charset=utf-8><style>p{}</style></head>\n<body class=b>\n"
        u"<ul><li>one<li>two &copy; 2026<li><a href=\"x.html\">three</a></ul>\n<?php echo 1; ?>\n"
        u"<table><tr><td><table><tr><td>in</td></tr></table></td><td>out</td></tr></table>\n"
        u"<div><p>x<br>y<p>z</div><script>if (a < b) x();</script>\n<![CDATA[ raw ]]>\n</body></html>\n",
    };
    const std::u16string snippets[] = {u"<p>new</p>", u"<b>", u"</td>", u"<td>x", u"<!-- c -->", u"\n",
                                       u"<div class=w>", u"</div>", u"&amp;", u"text", u"<br>", u"</table>",
                                       u"<li>", u"<", u">", u"\"", u"<body>", u"</html>"};
    std::mt19937 random(20261217);
    for (int round = 0; round < RUN_TREE_DIFF_ROUNDS; ++round) {
        const std::u16string& page = pages[round % std::size(pages)];
        bool repair = (round / 2) % 2 == 0;
        std::u16string edited = page;
        int edits = 1 + static_cast<int>(random() % 3);
        for (int e = 0; e < edits; ++e) {
            size_t at = random() % (edited.size() + 1);
            size_t length = std::min<size_t>(random() % 40, edited.size() - at);
            switch (random() % 4) {
            case 0: edited.erase(at, length); break;
            case 1: edited.insert(at, snippets[random() % std::size(snippets)]); break;
            case 2: edited.insert(at, edited.substr(at, length)); break;
            default: {
                std::u16string cut = edited.substr(at, length);
                edited.erase(at, length);
                edited.insert(random() % (edited.size() + 1), cut);
                break;
            }
            }
        }
        SCOPED_TRACE(Narrow(edited));
        RunList* oldRoot = parser.Parse(page, repair);
        RunList* newRoot = parser.Parse(edited, repair);
        // Repair may drop stray end tags: the merge owes the parsed tree's text.
        std::u16string expected = parser.Generate(newRoot);
        changes.clear();
        Merge(oldRoot, newRoot);
        ASSERT_EQ(Narrow(parser.Generate(oldRoot)), Narrow(expected)) << described << (repair ? " repair" : "");
        EXPECT_TRUE(newRoot->HasNoChildren() || computed == 0);
    }
}
