// Parses two sources, merges the second into the tree of the first with the
// run-tree difference, and checks the merged tree: well formed, writing what
// the parsed tree of the second source writes (with repair off: the second
// source itself), and keeping its runs where nothing changed around them.
//
// Input: one byte of knobs (bit 0: nesting repair), then the first source, a
// zero byte, and the second source; without a zero byte both are the same.
// Starting inputs for each target are in fuzz/seeds/.

#include "../tests/HtmlPageParser.h"
#include "DocumentModel/RunTreeDiff.h"
#include "DocumentModel/ValidRunPtr.h"
#include "TreeCheck.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

// The document around the old tree; the merge only needs its factory and
// format profile, and its notifications have nothing to update here.
struct FuzzDocument : IRunTreeDiffDocument {
    IKorbaRunFactory* factory = nullptr;
    IHTMLFormatProfile* profile = nullptr;
    const DocTypeSpec* type = nullptr;
    IKorbaRunFactory* GetRunFactory() override { return factory; }
    LockedRegionMap* GetLockedRegionMap() override { return nullptr; }
    IHTMLFormatProfile* GetSourceFormat() override { return profile; }
    const DocTypeSpec* GetTypeDescriptor() override { return type; }
    bool IsTemplateStructureRun(Run*, Run*, int) override { return false; }
    void OnRangeReplacing(const RunRange&) override {}
    void OnRangeReplaced(const RunRange&, int32_t, int32_t) override {}
    void RefreshStructure(int32_t) override {}
    void RefreshStructureIfNeeded() override {}
    void BeginKeepOriginalBreaks(const RunRange&) override {}
    void EndKeepOriginalBreaks() override {}
    void SuspendReformat() override {}
    void ResumeReformat() override {}
};

std::string Narrow(const std::u16string& s) {
    std::string out;
    for (char16_t c : s) out += c < 0x80 ? static_cast<char>(c) : '?';
    return out;
}

[[noreturn]] void Fail(const char* what, const std::u16string& a = {}, const std::u16string& b = {}) {
    std::fprintf(stderr, "run tree merge: %s\n%s\n%s\n", what, Narrow(a).c_str(), Narrow(b).c_str());
    std::abort();
}

struct Setup {
    htmlpage::Encoder encoder;
    htmlpage::HtmlRules rules;
    htmlpage::Doc doc;
    KPESourceFormat prefs;
    KorbaSourceFormat profile{&prefs};
    Setup() { profile.SetLineBreakOverride(10); }
};

RunList* Parse(Setup& s, RunFactory& factory, const std::u16string& text, bool repair) {
    RunList* root = factory.CreateList(RunKindList, 0, nullptr, nullptr);
    HTMLParserContext context(&s.profile, &s.rules, &s.encoder, &factory, &s.doc);
    context.fixInvalidNesting = repair;
    context.throwAwayExtraEndTags = repair;
    context.ParseString(text.c_str(), static_cast<int64_t>(text.size()), root, 0, 0);
    fuzzcheck::CheckRunTree(root);
    return root;
}

std::u16string Generate(Setup& s, Run* root) {
    HTMLOutput out(&s.profile, &s.rules, &s.encoder, &s.doc, {});
    KorbaStringStream stream;
    RunRange whole;
    whole.Init(root, 1, root, kInnerEnd, 2);
    if (!out.OutputRange(whole, &stream, 0)) Fail("output failed");
    return stream.text;
}

// The text the parser is owed back with repair off.
std::u16string Normalised(const std::u16string& input) {
    std::u16string out;
    for (size_t i = 0; i < input.size(); ++i) {
        char16_t c = input[i];
        if (c == 0xFFFF) continue;
        if (c == u'\r') {
            if (i + 1 < input.size() && input[i + 1] == u'\n') ++i;
            c = u'\n';
        }
        out.push_back(c);
    }
    return out;
}

// Whether two subtrees are the same runs as written.
bool SameSubtree(Run* a, Run* b) {
    if (!RunItemsEqual(a, b) || !RunAttributesEqual(a, b)) return false;
    Run* x = a->RawFirstChild();
    Run* y = b->RawFirstChild();
    for (; x && y; x = x->RawNextSibling(), y = y->RawNextSibling())
        if (!SameSubtree(x, y)) return false;
    return !x && !y;
}

std::vector<Run*> TopLevel(Run* root) {
    std::vector<Run*> out;
    for (Run* c = root->RawFirstChild(); c; c = c->RawNextSibling()) out.push_back(c);
    return out;
}

void Collect(Run* run, std::vector<Run*>& out) {
    out.push_back(run);
    for (Run* c = run->RawFirstChild(); c; c = c->RawNextSibling()) Collect(c, out);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 4096) return 0;
    bool repair = data[0] & 1;
    std::u16string first, second;
    size_t i = 1;
    for (; i < size && data[i]; ++i) first.push_back(data[i]);
    if (i < size) {
        for (++i; i < size; ++i) second.push_back(data[i] ? data[i] : u' ');
    } else {
        second = first;
    }

    static Setup setup;
    RunFactory factory("_RunFactory_DiffFuzz", 65536);
    FuzzDocument document;
    document.factory = &factory;
    document.profile = &setup.profile;
    document.type = &setup.doc;

    RunList* oldRoot = Parse(setup, factory, first, repair);
    RunList* newRoot = Parse(setup, factory, second, repair);
    std::u16string expected = Generate(setup, newRoot);
    if (!repair && expected != Normalised(second)) Fail("parsed tree does not write its source", second, expected);

    // Which old top-level runs the edit leaves alone: all of them when the
    // second source only adds runs at the end or removes runs from the end.
    std::vector<Run*> oldTop = TopLevel(oldRoot), newTop = TopLevel(newRoot);
    size_t same = 0;
    while (same < oldTop.size() && same < newTop.size() && SameSubtree(oldTop[same], newTop[same])) ++same;
    std::vector<Run*> kept;
    if (same == oldTop.size() || same == newTop.size()) {
        // A trailing text run may join text that follows it.
        size_t n = same;
        if (n && n < std::max(oldTop.size(), newTop.size()) && oldTop[n - 1]->kind == RunKindText) --n;
        for (size_t k = 0; k < n; ++k) Collect(oldTop[k], kept);
    }
    std::vector<std::unique_ptr<ValidRunPtr<Run>>> guards;
    for (Run* r : kept) guards.push_back(std::make_unique<ValidRunPtr<Run>>(r));
    std::vector<Run*> before;
    Collect(oldRoot, before);

    int32_t computed = 0;
    {
        RunTreeDiff diff;
        RunRange changed;
        RunDiffChangeList changes;
        diff.Init(oldRoot, newRoot);
        computed = diff.Compute(changed, changes, &document);
        if (computed) diff.ApplyChanges(changed, changes, &document);
    }
    std::vector<Run*> after = fuzzcheck::CheckRunTree(oldRoot);
    std::u16string merged = Generate(setup, oldRoot);
    if (merged != expected) Fail("merged tree writes other text", expected, merged);
    if (computed && !newRoot->HasNoChildren()) Fail("parsed tree not emptied");
    if (newRoot->parent) Fail("parsed tree got a parent");
    if (first == second) {
        if (computed) Fail("same source changed the tree", first);
        if (after != before) Fail("same source replaced runs", first);
    }
    std::set<Run*> inTree(after.begin(), after.end());
    for (size_t k = 0; k < kept.size(); ++k)
        if (!guards[k]->IsValid() || !inTree.count(kept[k])) Fail("an unchanged run lost its identity", first, second);
    guards.clear();

    // The merged tree and a fresh parse of the same source do not differ.
    RunList* again = Parse(setup, factory, second, repair);
    {
        RunTreeDiff diff;
        RunRange changed;
        RunDiffChangeList changes;
        diff.Init(oldRoot, again);
        if (diff.Compute(changed, changes, &document)) Fail("merging the same source again changes it", first, second);
    }
    factory.DestroyRun(again);
    factory.DestroyRun(newRoot);
    factory.DestroyRun(oldRoot);
    fuzzcheck::CheckDestroyed(after);
    return 0;
}
