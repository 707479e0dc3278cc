#include "DocumentModel/FormatProfile.h"
#include "TreeBuilder.h"

#include <gtest/gtest.h>

#include <map>

using namespace testtree;

namespace {

// Tag libraries for these tests only: a few tags and directives.
struct FakeLibraries : TagLibraryManager {
    std::map<TagId, TagLibraryTag> tags;
    std::vector<TagLibraryDirective> directives;
    const TagLibraryTag* GetTagLibraryForTag(const DocTypeSpec*, TagId id) override {
        auto it = tags.find(id);
        return it == tags.end() ? nullptr : &it->second;
    }
    const TagLibraryDirective* FindDirective(const DocTypeSpec*, const std::u16string& text) override {
        std::u16string t = !text.empty() && text[0] == u'<' ? text.substr(1) : text;
        for (auto& d : directives)
            if (t.compare(0, d.openingString.size(), d.openingString) == 0) return &d;
        return nullptr;
    }
};

struct Doc : DocTypeSpec {
    bool xhtml = false;
    int32_t kind = 0;
    bool IsXhtmlDocument() const override { return xhtml; }
    int32_t DeclarationKind() const override { return kind; }
};

struct ProfileTest : ::testing::Test {
    using Run = ::Run;
    KPESourceFormat prefs;
    KorbaSourceFormat profile{&prefs};
    FakeLibraries libraries;
    Doc html;
    RunFactory factory{"_RunFactory_Test", 65536};

    void SetUp() override {
        TagLibraryTag p;
        p.name = u"P";
        p.formatContents = true;
        p.builtinHtmlLibrary = true;
        p.breaks.SetGroup(TagLineBreaks::BeforeTag, 2);
        p.attributes = {{u"ALIGN", 0}, {u"Title", 1}};
        libraries.tags[TagIds::P] = p;
        TagLibraryTag gf;
        gf.name = u"gfoutput";
        gf.preserveAttrCase = true;
        gf.breaks.SetAll(3);
        libraries.tags[TagIdFromName(u"gfoutput", 0)] = gf;
        TagLibraryTag editable;
        editable.name = u"VXTemplate:Editable";
        libraries.tags[TagIds::VXTemplate_Editable] = editable;
        TagLibraryDirective percent;
        percent.openingString = u"%";
        percent.breaks.SetAll(5);
        libraries.directives.push_back(percent);
        SetTagLibraryRegistry(&libraries);
    }
    void TearDown() override { SetTagLibraryRegistry(nullptr); }

    TagLineBreaks Breaks(Run* run) {
        TagLineBreaks b;
        const char16_t* name = nullptr;
        uint32_t flags = 0;
        int32_t indent = 0;
        profile.GetRunTagFormat(&html, run, &name, &flags, &b, &indent);
        return b;
    }
};

} // namespace

TEST_F(ProfileTest, PreferencesAndOverride) {
    uint32_t flags = 0;
    int32_t v = 0;
    profile.GetIndentOptions(&flags);
    EXPECT_EQ(flags, 1u);
    profile.GetLineBreakType(&v);
    EXPECT_EQ(v, 3338);
    profile.SetLineBreakOverride(10);
    profile.GetLineBreakType(&v);
    EXPECT_EQ(v, 10);
    profile.ClearLineBreakOverride();
    profile.GetLineBreakType(&v);
    EXPECT_EQ(v, 3338);
    prefs.forceTagCase = prefs.attrsUpperCase = true;
    profile.GetTagCaseOptions(&flags);
    EXPECT_EQ(flags, 2u);
    profile.GetAttrCaseOptions(&flags);
    EXPECT_EQ(flags, 1u);
}

TEST_F(ProfileTest, TagFormatsFromLibrariesAndDefaults) {
    const char16_t* name = nullptr;
    uint32_t flags = 0;
    TagLineBreaks b;
    int32_t indent = -1;
    EXPECT_EQ(profile.GetTagFormat(&html, TagIds::P, &name, &flags, &b, &indent), 0);
    EXPECT_EQ(std::u16string(name), u"P");
    EXPECT_EQ(flags, 0u);
    EXPECT_EQ(b.Count(TagLineBreaks::BeforeTag), 2);
    html.xhtml = true;
    profile.GetTagFormat(&html, TagIds::P, &name, &flags, &b, &indent);
    EXPECT_EQ(std::u16string(name), u"p");
    html.xhtml = false;

    // A built-in tag without a library entry: all zeros, attribute case kept.
    EXPECT_EQ(profile.GetTagFormat(&html, TagIds::DIV, &name, &flags, &b, &indent), 1);
    EXPECT_EQ(std::u16string(name), u"div");
    EXPECT_EQ(flags, 0x20u);
    EXPECT_EQ(b, TagLineBreaks{});
    EXPECT_EQ(indent, 0);
    // A custom tag no library knows: the default rule and indented contents.
    TagId custom = TagIdFromName(u"my:widget", 0);
    EXPECT_EQ(profile.GetTagFormat(&html, custom, &name, &flags, &b, &indent), 1);
    EXPECT_EQ(b, TagLineBreaks::DefaultRule());
    EXPECT_EQ(indent, 1);
}

TEST_F(ProfileTest, CachedNamesFollowTheCasePreference) {
    const char16_t* name = nullptr;
    uint32_t flags = 0;
    profile.GetTagNameAndFlags(&html, TagIds::DIV, &name, &flags);
    const char16_t* first = name;
    EXPECT_EQ(std::u16string(first), u"div");
    prefs.tagsUpperCase = true;
    profile.GetTagNameAndFlags(&html, TagIds::DIV, &name, &flags);
    EXPECT_EQ(name, first);
    EXPECT_EQ(std::u16string(first), u"DIV");
}

TEST_F(ProfileTest, AttributeNames) {
    const char16_t* name = nullptr;
    int32_t encode = -1;
    prefs.tagsUpperCase = true;
    EXPECT_TRUE(profile.GetAttrName(&html, TagIds::DIV, AttrIdFromName(u"href", 0, 0), &name, &encode));
    EXPECT_EQ(std::u16string(name), u"HREF");
    EXPECT_FALSE(profile.GetAttrName(&html, TagIds::P, 341, &name, &encode));  // title
    EXPECT_EQ(std::u16string(name), u"Title");
    EXPECT_EQ(encode, 1);
    html.xhtml = true;
    profile.GetAttrName(&html, TagIds::P, 7, &name, &encode);  // ALIGN
    EXPECT_EQ(std::u16string(name), u"align");
    html.xhtml = false;
    html.kind = 1;
    profile.GetAttrName(&html, TagIds::DIV, 238, &name, &encode);  // onBlur
    EXPECT_EQ(std::u16string(name), u"onBlur");
    html.kind = 0;
    profile.GetAttrName(&html, TagIds::DIV, 53, &name, &encode);
    EXPECT_EQ(std::u16string(name), u"codeOutsideHTMLIsLocked");
}

TEST_F(ProfileTest, RunFormatsOfMarkersAndLocks) {
    // Template marker outside BODY: all ones; inside BODY: the library's values.
    RunList* root = Root(factory, {E(TagIds::VXTemplate_Editable), E(TagIds::BODY, {E(TagIds::VXTemplate_Editable)})});
    TagLineBreaks ones;
    ones.SetAll(1);
    EXPECT_EQ(Breaks(Child(root, 0)), ones);
    EXPECT_EQ(Breaks(Child(Child(root, 1), 0)), TagLineBreaks{});

    // Lock markers: the begin marker takes the rule of the markup it stands for.
    auto lock = [&](const char16_t* orig) {
        RunEmptyTag* m = factory.CreateEmptyTag(TagIds::VX_BEGINLOCK, nullptr, nullptr, 0);
        SetRunAttributeString(m->attrs, 258, orig);
        return m;
    };
    RunList* doc = Root(factory, {});
    Run* outerBegin = lock(u"%3Cgfoutput%3E");
    Run* innerBegin = lock(u"<%= x %>");
    Run* innerEnd = factory.CreateEmptyTag(TagIds::VX_ENDLOCK, nullptr, nullptr, 0);
    Run* outerEnd = factory.CreateEmptyTag(TagIds::VX_ENDLOCK, nullptr, nullptr, 0);
    for (Run* r : {outerBegin, innerBegin, innerEnd, outerEnd}) Run::AppendChild(doc, r);
    TagLineBreaks threes, fives;
    threes.SetAll(3);
    fives.SetAll(5);
    EXPECT_EQ(Breaks(outerBegin), threes);
    EXPECT_EQ(Breaks(innerBegin), fives);
    TagLineBreaks innerEndRule = fives;
    innerEndRule.SetGroup(TagLineBreaks::BeforeTag, 1);
    EXPECT_EQ(Breaks(innerEnd), innerEndRule);
    TagLineBreaks outerEndRule = threes;
    outerEndRule.SetGroup(TagLineBreaks::BeforeTag, 1);
    EXPECT_EQ(Breaks(outerEnd), outerEndRule);
    factory.DestroyRun(doc);
    factory.DestroyRun(root);

    TagLineBreaks b;
    profile.GetDirectiveFormat(&html, u"<?php", &b);
    EXPECT_EQ(b, TagLineBreaks::DefaultRule());
}
