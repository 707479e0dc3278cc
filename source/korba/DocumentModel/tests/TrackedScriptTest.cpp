#include "DocumentModel/ExtensionAssets.h"

#include "DocumentModel/RunAttrs.h"
#include "DocumentModel/RunFactory.h"
#include "DocumentModel/TagNames.h"
#include "TreeBuilder.h"

#include <gtest/gtest.h>

namespace {

using namespace testtree;

// Test-only document: a BODY holding runs, scripts found by a plain walk, and
// the edits recorded (and applied to the tree where the check needs it).
struct FakeDocument : IScriptTrackingDocument {
    RunFactory& factory;
    RunTag* body;
    std::vector<std::string> log;
    ScriptTagPositionListener* listener = nullptr;
    uint32_t designModeFlags = 0;

    FakeDocument(RunFactory& f, RunTag* b) : factory(f), body(b) {}

    static bool Marked(Run* r) {
        return RunAuxAttrs::Has(r->auxAttrs, AttrIdFromName(kTrackingScriptMarker, 0, 1));
    }
    static Run* LastScriptIn(Run* container, bool marked) {
        Run* found = nullptr;
        for (Run* r = container->GetFirstChild(); r; r = r->GetNextSibling()) {
            if (r->IsTag(TagIds::SCRIPT) && (!marked || Marked(r))) found = r;
            else if (r->IsContainer())
                if (Run* inner = LastScriptIn(r, marked)) found = inner;
        }
        return found;
    }
    Run* FindLastInlineScript(bool marked) override { return LastScriptIn(body, marked); }
    std::u16string RunSource(Run* r) override { return u"<script>" + NormalizedScriptText(r) + u"</script>"; }
    std::u16string NormalizedScriptText(Run* r) override {
        std::u16string t;
        for (Run* c = r->GetFirstChild(); c; c = c->GetNextSibling())
            if (const RunText* text = AsText(c)) t += text->Text();
        size_t a = t.find_first_not_of(u" \n"), b = t.find_last_not_of(u" \n");
        return a == std::u16string::npos ? u"" : t.substr(a, b - a + 1);
    }
    uint32_t EditTypeFlags(int editType) override {
        switch (editType) {
        case 7: case 95: case 126: return 0x10;
        case 93: return 0x100;
        case 500: return 0x800;
        default: return 0;
        }
    }
    uint32_t DesignViewModeFlags() override { return designModeFlags; }
    RunPosition EndOfContent() override { return RunPosition(body, kInnerEnd); }
    void MoveRunsTo(int editType, Run* script, const RunPosition&) override {
        listener->OnEditStart(editType);
        script->Unlink();
        Run::AppendChild(body, script);
        listener->OnEditEnd(editType);
        log.push_back("move " + std::to_string(editType));
    }
    bool ViewsInStep() override { return true; }
    void Synchronize() override { log.push_back("sync"); }
    RunRange GetSelection() override { return RunRange(); }
    void SetSelection(const RunRange&) override { log.push_back("selection restored"); }
    void BeginEdit(int editType, int kind, const std::u16string&, bool inHead) override {
        listener->OnEditStart(editType);
        log.push_back("begin " + std::to_string(editType) + " " + std::to_string(kind) + (inHead ? " head" : " body"));
    }
    void EndEdit() override { log.push_back("end"); }
    void InsertScript(const std::u16string& text, bool) override {
        log.push_back("insert " + std::string(text.begin(), text.end()));
    }
    void AddEditListener(ScriptTagPositionListener* l, int priority, uint32_t* cookie) override {
        listener = l;
        *cookie = 7;
        log.push_back("listen " + std::to_string(priority));
    }
    void RemoveEditListener(uint32_t cookie) override { log.push_back("unlisten " + std::to_string(cookie)); }
};

struct TrackedScriptTest : ::testing::Test {
    using Run = ::Run;
    RunFactory factory{"_RunFactory_Test", 65536};
    RunList* root = nullptr;
    RunTag* body = nullptr;
    ~TrackedScriptTest() override {
        if (root) factory.DestroyRun(root);
    }
    RunTag* Body(std::initializer_list<Spec> children) {
        root = Root(factory, {E(TagIds::BODY, children)});
        body = static_cast<RunTag*>(Child(root, 0));
        return body;
    }
    std::u16string Tree() { return Dump(body); }
};

TEST_F(TrackedScriptTest, TrackedEditTypes) {
    Body({E(TagIds::P, {T(u"a")}), E(TagIds::SCRIPT, {T(u"init()")})});
    FakeDocument doc(factory, body);
    ExtensionAssetManager::ScriptTagPostitionMaintainer m(&doc);
    Run* script = Child(body, 1);
    struct Case {
        int editType;
        bool tracked;
    } cases[] = {{126, true}, {7, true}, {287, false}, {322, false}, {331, false}, {332, true}, {93, false}, {500, false}};
    for (const Case& c : cases) {
        m.OnEditStart(c.editType);
        EXPECT_EQ(m.WantsEdit(c.editType), c.tracked ? kListenerNoFurtherWork : 0u) << c.editType;
        EXPECT_EQ(FakeDocument::Marked(script), c.tracked) << c.editType;
        m.OnEditEnd(c.editType);
        EXPECT_FALSE(FakeDocument::Marked(script));
    }
    EXPECT_EQ(doc.log.front(), "listen 0");
}

TEST_F(TrackedScriptTest, TypingAfterTheScriptMovesItBackToTheEnd) {
    Body({E(TagIds::P, {T(u"a")}), E(TagIds::SCRIPT, {T(u"init()")}), T(u"\n")});
    FakeDocument doc(factory, body);
    {
        ExtensionAssetManager::ScriptTagPostitionMaintainer m(&doc);
        Run* script = Child(body, 1);

        // Already last (white space after it): nothing happens.
        m.OnEditStart(126);
        m.OnEditEnd(126);
        EXPECT_TRUE(doc.log.size() == 1);

        m.OnEditStart(126);
        EXPECT_TRUE(m.ScriptSource() == u"<script>init()</script>");
        EXPECT_FALSE(m.ScriptInTemplateRegion());
        RunTag* typed = factory.CreateTag(TagIds::P, nullptr, nullptr);
        Run::AppendChild(typed, factory.CreateText(u"new"));
        Run::AppendChild(body, typed);
        RunRange change;
        change.Init(typed->GetFirstChild(), 0, typed->GetFirstChild(), 3, 2);
        EXPECT_EQ(m.OnRangeChange(change, 126), kListenerNoFurtherWork);
        m.OnRangeChanged(change);
        m.OnEditEnd(126);
        EXPECT_EQ(doc.log.back(), "move 287");
        EXPECT_EQ(Tree(), u"<BODY><P>a</P>\n<P>new</P><SCRIPT>init()</SCRIPT></BODY>");
        EXPECT_FALSE(FakeDocument::Marked(script));
        EXPECT_EQ(m.TrackedScript(), nullptr);  // pin released
    }
    EXPECT_EQ(doc.log.back(), "unlisten 7");
}

TEST_F(TrackedScriptTest, DeletedScriptTextComesBackUnlessTheScriptItselfWasDeleted) {
    for (int editType : {7, 95}) {
        Body({E(TagIds::P, {T(u"a")}), E(TagIds::SCRIPT, {T(u" init() ")})});
        FakeDocument doc(factory, body);
        ExtensionAssetManager::ScriptTagPostitionMaintainer m(&doc);
        Run* script = Child(body, 1);
        m.OnEditStart(editType);
        // From inside the paragraph into the script: its text is kept...
        RunRange change;
        change.Init(Child(body, 0)->GetFirstChild(), 1, script->GetFirstChild(), 3, 2);
        EXPECT_EQ(m.OnRangeChange(change, editType), kListenerNoFurtherWork);
        EXPECT_TRUE(m.TextPending());
        if (editType == 95) {  // ...unless the deletion is of exactly the script element
            change.Init(script, 0, body, kInnerEnd, 2);
            EXPECT_EQ(m.OnRangeChange(change, editType), kListenerNoFurtherWork);
            EXPECT_FALSE(m.TextPending());
        }
        script->Unlink();
        factory.DestroyRun(script);
        EXPECT_EQ(m.OnRangeChange(change, editType), kListenerNoFurtherWork);  // guard gone
        m.OnEditEnd(editType);
        if (editType == 7) {
            EXPECT_EQ(doc.log, (std::vector<std::string>{"listen 0", "begin 287 2 body",
                                                         "insert <script>init()</script>", "selection restored",
                                                         "end"}));
        } else {
            EXPECT_EQ(doc.log.size(), 1u);
        }
        m.OnEditEnd(0);
        factory.DestroyRun(root);
        root = nullptr;
    }
}

TEST_F(TrackedScriptTest, ScriptInsideATemplateRegion) {
    Body({E(TagIds::VXTInstance_Editable, {E(TagIds::SCRIPT, {T(u"x()")})})});
    FakeDocument doc(factory, body);
    ExtensionAssetManager::ScriptTagPostitionMaintainer m(&doc);
    m.OnEditStart(126);
    EXPECT_TRUE(m.ScriptInTemplateRegion());
    m.OnEditEnd(126);
    Run* script = Child(Child(body, 0), 0);
    script->Unlink();
    Run::AppendChild(body, script);
    m.OnEditStart(126);
    EXPECT_FALSE(m.ScriptInTemplateRegion());
    m.OnEditEnd(126);
}

TEST(AddScript, SynchronisesAndKeepsTheSelection) {
    struct Doc : IScriptTrackingDocument {
        std::vector<std::string> log;
        ::Run* FindLastInlineScript(bool) override { return nullptr; }
        std::u16string RunSource(::Run*) override { return u""; }
        std::u16string NormalizedScriptText(::Run*) override { return u""; }
        uint32_t EditTypeFlags(int) override { return 0; }
        uint32_t DesignViewModeFlags() override { return 0; }
        RunPosition EndOfContent() override { return RunPosition(); }
        void MoveRunsTo(int, ::Run*, const RunPosition&) override {}
        bool ViewsInStep() override { return false; }
        void Synchronize() override { log.push_back("sync"); }
        RunRange GetSelection() override { return RunRange(); }
        void SetSelection(const RunRange&) override { log.push_back("selection"); }
        void BeginEdit(int t, int k, const std::u16string&, bool h) override {
            log.push_back("begin " + std::to_string(t) + " " + std::to_string(k) + (h ? " head" : " body"));
        }
        void EndEdit() override { log.push_back("end"); }
        void InsertScript(const std::u16string& t, bool) override { log.push_back(std::string(t.begin(), t.end())); }
        void AddEditListener(ScriptTagPositionListener*, int, uint32_t*) override {}
        void RemoveEditListener(uint32_t) override {}
    } doc;
    AddScriptToDocument(&doc, u"go();", true);
    EXPECT_EQ(doc.log, (std::vector<std::string>{"sync", "begin 99 2 head", "go();", "selection", "end"}));
}

} // namespace
