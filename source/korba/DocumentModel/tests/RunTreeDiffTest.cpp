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

struct RunTreeDiffTest : ::testing::Test {
    using Run = ::Run;
    htmlpage::Parser parser;
    RecordingDocument document;
    RunDiffChangeList changes;
    RunRange changed;
    int32_t computed = 0;
    int32_t quiet = -1;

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
