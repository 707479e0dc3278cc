#include "DocumentModel/RenderDOMBuilder.h"

#include "DocumentModel/RunAttrs.h"
#include "DocumentModel/RunFactory.h"
#include "DocumentModel/TagNames.h"
#include "TreeBuilder.h"

#include <gtest/gtest.h>

#include <regex>

namespace {

using namespace testtree;

std::string Narrow(const std::u16string& s) { return std::string(s.begin(), s.end()); }
std::u16string Widen(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// Test-only stand-in for the script engine's expressions (ASCII texts).
struct StdRegExp : IScriptRegExp {
    std::regex re;
    bool Exec(const std::u16string& text, size_t* index, std::vector<std::u16string>* groups) override {
        std::string s = Narrow(text);
        std::smatch m;
        if (*index > s.size() || !std::regex_search(s.cbegin() + *index, s.cend(), m, re)) return false;
        for (const auto& g : m) groups->push_back(Widen(g.str()));
        *index += m.position(0) + m.length(0);
        return true;
    }
};

std::unique_ptr<IScriptRegExp> Compile(const std::u16string& pattern, uint32_t flags) {
    try {
        auto r = std::make_unique<StdRegExp>();
        auto f = std::regex::ECMAScript;
        if (flags & 1) f |= std::regex::icase;
        r->re = std::regex(Narrow(pattern), f);
        return r;
    } catch (const std::regex_error&) {
        return nullptr;
    }
}

// Test-only extension data: translator entries described in a table.
struct FakeTranslator {
    std::u16string name, type, priority;
    std::vector<RendererConfigNode> patterns, translations;
    bool hasTree = true;
};
struct Ext {
    static inline std::vector<FakeTranslator> translators;
    static inline std::vector<std::u16string> log, errors, opened;
    static inline std::map<std::u16string, std::u16string> functions;  // "folder|name" -> result ("!" = error)
};

RendererConfigNode Node(std::u16string name, std::vector<std::pair<std::u16string, std::u16string>> attrs,
                        std::u16string text = u"", std::vector<RendererConfigNode> children = {}) {
    return RendererConfigNode{std::move(name), std::move(attrs), std::move(text), std::move(children)};
}
RendererConfigNode AsIs(std::u16string tag, std::u16string display) {
    return Node(u"translation", {{u"translationType", u"as is"}, {u"whereToSearch", u"tag+" + tag}}, u"",
                {Node(u"display", {}, std::move(display))});
}

void InstallHooks() {
    RendererServices& h = RendererHooks();
    h = RendererServices();
    h.translatorEntries = [] {
        std::vector<std::u16string> names;
        for (auto& t : Ext::translators) names.push_back(t.name);
        return names;
    };
    h.translatorValue = [](const std::u16string& entry, const std::u16string& value) -> std::u16string {
        for (auto& t : Ext::translators)
            if (t.name == entry) return value == u"type" ? t.type : t.priority;
        return u"";
    };
    h.entryTree = [](const std::u16string& entry, RendererConfigNode* root) {
        for (auto& t : Ext::translators)
            if (t.name == entry && t.hasTree) {
                *root = Node(u"entry", {}, u"",
                             {Node(u"translator", {}, u"",
                                   {Node(u"searchPatterns", {}, u"", t.patterns),
                                    Node(u"translations", {}, u"", t.translations)})});
                return true;
            }
        return false;
    };
    h.sharedConfigurationFolder = [] { return std::u16string(u"C:\\cfg"); };
    h.openExtensionDocument = [](const std::u16string& path) -> void* {
        Ext::opened.push_back(path);
        static std::u16string docs[2] = {u"Model", u"XSLT"};
        for (auto& d : docs)
            if (path == u"C:\\cfg\\Translators\\" + d + u"\\ExternalRenderers.htm") return &d;
        return nullptr;
    };
    h.documentDefinesFunction = [](void* doc, const std::u16string& fn) {
        return Ext::functions.count(*static_cast<std::u16string*>(doc) + u"|" + fn) > 0;
    };
    h.callFunction = [](void* doc, const std::u16string& fn, Run*, IRenderDocument*, std::u16string* out) {
        *out = Ext::functions[*static_cast<std::u16string*>(doc) + u"|" + fn];
        return *out == u"!" ? 1 : 0;
    };
    h.formatExtensionError = [](void*, const std::u16string& fn) { return u"error in " + fn; };
    h.showErrorMessage = [](const std::u16string& t) { Ext::errors.push_back(t); };
    h.compileRegExp = Compile;
    h.writeExtensionLog = [](const std::u16string& l) { Ext::log.push_back(l); };
    h.tagLibraryDefines = [](TagId id) { return id == 14 || id == 15; };
}

// Loads the translators under a fresh server-model name.
void Reload(std::vector<FakeTranslator> translators) {
    static int generation = 0;
    Ext::translators = std::move(translators);
    ExternalRendererRegistry::Instance().SetServerModel(u"Reload" + Widen(std::to_string(++generation)));
}

// Test-only document: parses HTML by making a TABLE for "<table" and a text run otherwise.
struct FakeDoc : IRenderDocument {
    ::RunFactory& factory;
    RunList* root;
    std::vector<std::string> viewLog;
    bool withView = false;
    int styleUpdates = 0;
    struct View : IRenderView {
        FakeDoc* doc;
        void OnEditStart() override { doc->viewLog.push_back("start"); }
        void OnRangeChange(const RunRange& r, RunRange* saved) override {
            doc->viewLog.push_back("range");
            *saved = r;
        }
        void OnChangesComplete(const RunRange&) override { doc->viewLog.push_back("complete"); }
        void OnEditEnd() override { doc->viewLog.push_back("end"); }
    } view;
    FakeDoc(::RunFactory& f, RunList* r) : factory(f), root(r) { view.doc = this; }
    RunList* RootList() override { return root; }
    IKorbaRunFactory* RunFactory() override { return &factory; }
    bool ParseFragment(RunList* list, const std::u16string& html) override {
        if (html.rfind(u"<table", 0) == 0)
            Run::AppendChild(list, factory.CreateTag(TagIds::TABLE, nullptr, nullptr));
        else
            Run::AppendChild(list, factory.CreateText(html.c_str()));
        return true;
    }
    std::u16string GenerateSource(const RunRange& range, bool) override {
        return Dump(range.start.run) + u"@" + Widen(std::to_string(range.start.offset)) + u"," +
               Widen(std::to_string(range.end.offset));
    }
    void UpdateStyles(const RunRange&) override { ++styleUpdates; }
    IRenderView* ActiveDesignView() override { return withView ? &view : nullptr; }
    void AddEditListener(RenderDOMBuilder*, int, uint32_t* cookie) override { *cookie = 3; }
    void RemoveEditListener(uint32_t) override {}
};

struct RenderTest : ::testing::Test {
    using Run = ::Run;
    RendererServices saved = RendererHooks();
    RunFactory factory{"_RunFactory_Test", 65536};
    RunList* root = nullptr;
    TagId box = TagIdFromName(u"mx:box", 0);
    RenderTest() {
        InstallHooks();
        Ext::log.clear();
        Ext::errors.clear();
        Ext::opened.clear();
        Ext::functions.clear();
    }
    ~RenderTest() override {
        if (root) factory.DestroyRun(root);
        Reload({});
        RendererHooks() = saved;
    }
    RunList* Tree(std::initializer_list<Spec> children) {
        root = Root(factory, {E(TagIds::HTML, {E(TagIds::BODY, children)})});
        return root;
    }
    Run* BodyChild(int i) { return Child(Child(Child(root, 0), 0), i); }
    static std::u16string Translation(Run* r) { return r->translation ? Dump(r->translation) : u"-"; }
};

TEST_F(RenderTest, PatternApplication) {
    auto make = [](std::u16string pattern, std::u16string names) {
        return RendererSearchPattern::FromConfig(Node(u"searchPattern", {{u"paramNames", names}}, pattern));
    };
    struct Case {
        std::u16string pattern, names, text;
        bool result;
        std::u16string first;  // value of the first parameter
    } cases[] = {
        {u"", u"all , x", u"<b>whole</b>", true, u"<b>whole</b>"},
        {u"BOLD", u"a", u"some bold text", true, u""},
        {u"bold", u"a", u"nothing here", false, u""},
        {u"/<(\\w+)/gi", u"tag", u"<B>x</B><i>y</i>", true, u"i"},  // the last match wins
        {u"/<(\\w+)>(\\w)/g", u"tag", u"<b>x</b>", true, u"b"},       // more groups than names
        {u"/q(\\w)/", u"tag", u"<b>x</b>", false, u""},
        {u"/x*/g", u"tag", u"abc", false, u""},  // an empty match ends the walk
    };
    for (const Case& c : cases) {
        RendererSearchPattern p = make(c.pattern, c.names);
        EXPECT_EQ(p.Apply(c.text), c.result) << Narrow(c.pattern);
        EXPECT_EQ(p.params[p.paramNames[0]], c.first) << Narrow(c.pattern);
    }
    RendererSearchPattern bad = make(u"/(unclosed/i", u"a");
    EXPECT_FALSE(bad.Apply(u"x"));
    EXPECT_FALSE(bad.Apply(u"x"));
    ASSERT_EQ(Ext::log.size(), 2u);
    EXPECT_EQ(Ext::log[0], u"External Translator Regular Expression Failed to Compile\n\tpattern: /(unclosed/i");
    EXPECT_FALSE(make(u"/a", u"a").Apply(u"/a"));  // too short to be an expression
}

TEST_F(RenderTest, PatternLocationsAndConfiguration) {
    Tree({E(box, {T(u"in")})});
    Run* r = BodyChild(0);
    RunAttrs::SetString(r->attrs, AttrIdFromName(u"label", 0, 1), u"Go");
    FakeDoc doc(factory, root);
    struct Case {
        std::u16string where, expected;
    } cases[] = {
        {u"openTag", u"@0,1"}, {u"closeTag", u"@2147483647,-1"}, {u"innerHTML", u"@1,2147483647"},
        {u"outerHTML", u"@0,-1"}, {u"", u"@0,-1"}, {u"tagName", u"mx:box"}, {u"ATTR+label", u"Go"},
        {u"attribute+label", u"Go"},
    };
    for (const Case& c : cases) {
        RendererSearchPattern p = RendererSearchPattern::FromConfig(
            Node(u"searchPattern", {{u"requiredLocation", c.where}, {u"paramNames", u"v"}}));
        EXPECT_TRUE(p.Matches(r, &doc));
        const std::u16string& v = p.params[u"v"];
        EXPECT_EQ(v.substr(v.size() - std::min(v.size(), c.expected.size())), c.expected) << Narrow(c.where);
    }
    auto missing = [&](std::u16string optional) {
        return RendererSearchPattern::FromConfig(Node(
            u"searchPattern", {{u"requiredLocation", u"attr+none"}, {u"isOptional", optional}}));
    };
    EXPECT_FALSE(missing(u"false").Matches(r, &doc));
    EXPECT_TRUE(missing(u"TRUE").Matches(r, &doc));

    RendererTranslation t = RendererTranslation::FromConfig(
        Node(u"translation", {{u"whereToSearch", u"TAG+mx:box"}, {u"display", u"fn"}}));
    EXPECT_EQ(t.kind, 0);
    EXPECT_EQ(t.display, u"fn");
    EXPECT_TRUE(t.AppliesTo(r));
    EXPECT_FALSE(t.AppliesTo(Child(r, 0)));
}

TEST_F(RenderTest, PriorityDecidesWhichTranslatorRenders) {
    Tree({E(box, {T(u"Hi")})});
    auto pattern = Node(u"searchPattern", {{u"requiredLocation", u"innerHTML"}, {u"paramNames", u"text"}},
                        u"/(H\\w)/");
    struct Case {
        std::vector<std::pair<std::u16string, std::u16string>> translators;  // priority, display
        std::u16string expected;
    } cases[] = {
        {{{u"5", u"five"}, {u"2", u"two"}}, u"two"},
        {{{u"3", u"first"}, {u"3", u"second"}}, u"first"},
        {{{u"0", u"zero"}, {u"", u"none"}}, u"none"},
        {{{u"1", u"<b>@@text@@</b>@@text@@"}}, u"<b>Hi</b>Hi"},
    };
    FakeDoc doc(factory, root);
    for (const Case& c : cases) {
        std::vector<FakeTranslator> list;
        for (auto& [priority, display] : c.translators)
            list.push_back({u"t" + display, u"Renderer", priority, {pattern}, {AsIs(u"mx:box", display)}});
        list.push_back({u"other", u"translator", u"", {}, {AsIs(u"*", u"never")}});  // not a renderer
        list.push_back({u"broken", u"renderer", u"9", {}, {}, false});              // no record tree
        Reload(list);
        ASSERT_EQ(ExternalRendererRegistry::Instance().Translators().size(), c.translators.size() + 1);
        std::u16string html;
        EXPECT_TRUE(ExternalRendererRegistry::Instance().Render(BodyChild(0), &doc, &html));
        EXPECT_EQ(html, c.expected);
    }
}

TEST_F(RenderTest, ExternalRenderersAndTheirFailures) {
    Tree({E(box), E(box), E(box)});
    Ext::functions = {{u"Model|draw", u"drawn"}, {u"XSLT|xsl", u"from xslt"}, {u"Model|fails", u"!"}};
    FakeDoc doc(factory, root);
    RenderDOMBuilder builder(&doc);
    struct Case {
        std::u16string function, translation;
        size_t errors;
    } cases[] = {{u"draw", u"drawn", 0}, {u"xsl", u"from xslt", 0}, {u"missing", u"-", 0}, {u"fails", u"-", 1}};
    ExternalRendererRegistry& registry = ExternalRendererRegistry::Instance();
    for (const Case& c : cases) {
        Ext::translators = {{u"ext", u"renderer", u"", {}, {Node(u"translation", {{u"whereToSearch", u"tag+*"}}, u"",
                                                                   {Node(u"display", {}, c.function)})}}};
        registry.SetServerModel(u"Other");
        registry.SetServerModel(u"Model");
        EXPECT_EQ(builder.ConvertServerTag(BodyChild(0)), c.translation != u"-");
        EXPECT_EQ(Translation(BodyChild(0)), c.translation);
        EXPECT_EQ(Ext::errors.size(), c.errors);
    }
    EXPECT_EQ(Ext::errors.back(), u"error in fails");
    // Renderer documents are opened once per folder; a folder without one is tried again.
    EXPECT_EQ(std::count(Ext::opened.begin(), Ext::opened.end(), u"C:\\cfg\\Translators\\Model\\ExternalRenderers.htm"), 1);
}

TEST_F(RenderTest, DataGridsAndTheDocumentWalk) {
    TagId grid = 14;
    Tree({E(grid), E(grid), E(box, {E(box)}), E(TagIds::P, {E(box)})});
    RunAuxAttrs::SetStringByName(BodyChild(0)->auxAttrs, u"showEditButton", u"true");
    Reload({{u"grid", u"renderer", u"", {}, {AsIs(u"*", u"<table>")}}});
    FakeDoc doc(factory, root);
    doc.withView = true;
    RenderDOMBuilder builder(&doc);
    EXPECT_TRUE(builder.ConvertServerTagsInDocument());
    EXPECT_EQ(Translation(BodyChild(0)), u"-");  // edit button shown: drawn from its markup
    Run* rendered = BodyChild(1);
    EXPECT_EQ(Translation(rendered), u"<TABLE></TABLE>");
    auto showEdit = [](Run* r) {
        const char16_t* v = RunAuxAttrs::GetString(r->auxAttrs, AttrIdFromName(u"showEditButton", 0, 1), nullptr);
        return std::u16string(v ? v : u"<none>");
    };
    EXPECT_EQ(showEdit(rendered), u"false");
    EXPECT_EQ(showEdit(rendered->translation->RawFirstChild()), u"false");
    EXPECT_EQ(rendered->translation->translationOwner, rendered);
    EXPECT_NE(BodyChild(2)->translation, nullptr);
    EXPECT_EQ(Child(BodyChild(2), 0)->translation, nullptr);  // inside a converted tag
    EXPECT_NE(Child(BodyChild(3), 0)->translation, nullptr);
    EXPECT_EQ(doc.viewLog, (std::vector<std::string>{"start", "range", "complete", "end"}));
    EXPECT_EQ(doc.styleUpdates, 1);

    // Without translators nothing is converted.
    Reload({});
    EXPECT_FALSE(builder.ConvertServerTagsInDocument());
}

TEST_F(RenderTest, TypingLeavesTranslationsOtherEditsRebuildThem) {
    Tree({E(box, {E(TagIds::P, {T(u"text")})})});
    Reload({{u"r", u"renderer", u"", {}, {AsIs(u"mx:box", u"drawn")}}});
    FakeDoc doc(factory, root);
    RenderDOMBuilder builder(&doc);
    builder.ConvertServerTagsInDocument();
    Run* tag = BodyChild(0);
    Run* text = Child(Child(tag, 0), 0);
    ASSERT_NE(tag->translation, nullptr);
    // A mark that a rebuilt translation would not carry.
    Run::AppendChild(tag->translation, factory.CreateText(u"+kept"));

    RunRange change;
    change.Init(text, 1, text, 2, 2);
    for (int editType : {126, 7, 24, 129}) {
        builder.OnEditStart(editType);
        builder.OnRangeChange(change, editType);
        builder.OnChangesComplete();
        builder.OnEditEnd();
        EXPECT_EQ(Translation(tag), u"drawn+kept") << editType;
        EXPECT_EQ(builder.SuppressCount(), 0);
    }
    // A table edit suppresses itself from the range notification on.
    builder.OnEditStart(123);
    builder.OnRangeChange(change, 123);
    EXPECT_EQ(builder.SuppressCount(), 1);
    builder.OnChangesComplete();
    builder.OnEditEnd();
    EXPECT_EQ(Translation(tag), u"drawn+kept");

    builder.OnEditStart(50);
    builder.OnRangeChange(change, 50);
    builder.OnChangesComplete();
    builder.OnEditEnd();
    EXPECT_EQ(Translation(tag), u"drawn");
    EXPECT_EQ(builder.SuppressCount(), 0);
}

TEST_F(RenderTest, Candidates) {
    Tree({E(box), E(TagIds::P), E(14), E(TagIdFromName(u"plain", 0)), E(TagIdFromName(u":odd", 0))});
    bool expected[] = {true, false, true, false, false};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(RenderDOMBuilder::IsRenderCandidate(BodyChild(i)), expected[i]) << i;
    EXPECT_FALSE(RenderDOMBuilder::IsRenderCandidate(nullptr));
}

} // namespace
