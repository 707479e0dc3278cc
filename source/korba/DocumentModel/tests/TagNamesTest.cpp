#include "DocumentModel/TagNames.h"

#include <gtest/gtest.h>

#include <string>

TEST(TagNames, TagLookupsByCaseAndPseudoTags) {
    struct Case {
        const char16_t* name;
        int caseSensitive;
        TagId expected;  // 0 = a custom id
    } cases[] = {
        {u"table", 0, 254},       {u"TABLE", 1, 254},  {u"Table", 0, 254},  {u"table", 1, 0},
        {u"VXTemplate:Editable", 0, 168},             {u"VXTEMPLATE:EDITABLE", 0, 0},
        {u"vxtinstance:repeat", 1, 0},                {u"keyword", 1, 133}, {u"KEYWORD", 0, 133},
        {u"}BODY{", 0, 291},      {u"{ANY}", 1, 283},  {u"http://www.w3.org/2000/svg:svg", 1, 251},
    };
    for (const auto& c : cases) {
        TagId id = TagIdFromName(c.name, c.caseSensitive);
        if (c.expected)
            EXPECT_EQ(id, c.expected) << std::string(c.name, c.name + std::char_traits<char16_t>::length(c.name));
        else
            EXPECT_GE(id, FirstCustomTagId);
    }
    // A custom name keeps its id and its first spelling, whatever the case asked later.
    TagId custom = TagIdFromName(u"table", 1);
    EXPECT_EQ(TagIdFromName(u"table", 1), custom);
    TagId widget = TagIdFromName(u"myWidget", 0);
    EXPECT_EQ(TagIdFromName(u"MYWIDGET", 1), widget);
    EXPECT_EQ(std::u16string(TagNameFromId(TagIdFromName(u"myWidget", 0))), u"myWidget");
    EXPECT_EQ(TagIdFromName(u"", 0), 0u);
}

TEST(TagNames, AttributeLookupsAndRegistration) {
    EXPECT_EQ(AttrIdFromName(u"href", 0, 0), 157u);
    EXPECT_EQ(AttrIdFromName(u"ABOVE", 1, 0), 2u);
    EXPECT_EQ(AttrIdFromName(u"z-index", 0, 0), 378u);
    // Id 1 and the internal ids are never found by name.
    EXPECT_EQ(AttrIdFromName(u"abbr", 0, 0), 0u);
    EXPECT_EQ(AttrIdFromName(u"ABBR", 1, 0), 0u);
    EXPECT_EQ(AttrIdFromName(u"{OMIT-END-TAG}", 0, 0), 0u);
    EXPECT_EQ(AttrIdFromName(nullptr, 0, 1), 0u);
    AttrId abbr = AttrIdFromName(u"ABBR", 0, 1);
    EXPECT_GE(abbr, FirstCustomAttrId);
    // A case-sensitive miss becomes a custom attribute, shared by every spelling.
    AttrId lowerHref = AttrIdFromNameRegistering(u"href", 1);
    EXPECT_GE(lowerHref, FirstCustomAttrId);
    EXPECT_EQ(AttrIdFromName(u"Href", 1, 0), lowerHref);
    EXPECT_EQ(AttrIdFromName(u"HREF", 1, 0), 157u);
    EXPECT_EQ(std::u16string(AttrNameFromId(lowerHref)), u"href");
    EXPECT_EQ(AttrNameFromIdLower(157), u"href");
}

TEST(TagNames, NamesFromIds) {
    EXPECT_EQ(TagNameFromId(300), nullptr);
    EXPECT_EQ(TagNameFromId(FirstCustomTagId + 100000), nullptr);
    EXPECT_EQ(AttrNameFromId(500), nullptr);
    EXPECT_EQ(std::u16string(TagNameFromId(0)), u"{INVALID_TAG_ID}");
    EXPECT_EQ(std::u16string(TagIdToMarkupName(279)), u"vx:custom");
    EXPECT_EQ(std::u16string(TagIdToMarkupName(281)), u"vx:libitem");
    EXPECT_EQ(TagIdToLowerMarkupName(254), u"table");
    EXPECT_EQ(std::u16string(AttrNameFromId(416)), u"{IECC-DIRECTIVE-FULL}");
    EXPECT_EQ(std::u16string(AttrNameFromId2(413)), u"showEditButton");
}

TEST(TagNames, IdListFromString) {
    EXPECT_EQ(TagIdListFromString(u"A,,B"), (std::vector<TagId>{1, 17, kTagIdListEnd}));
    EXPECT_EQ(TagIdListFromString(u""), (std::vector<TagId>{kTagIdListEnd}));
    auto spaced = TagIdListFromString(u"A, B");
    ASSERT_EQ(spaced.size(), 3u);
    EXPECT_EQ(spaced[0], 1u);
    EXPECT_GE(spaced[1], FirstCustomTagId);
    EXPECT_EQ(std::u16string(TagNameFromId(spaced[1])), u" B");
}

TEST(TagNames, Classification) {
    EXPECT_TRUE(IsNoTagId(0));
    EXPECT_TRUE(IsTemplateTagId(168));
    EXPECT_TRUE(IsTemplateTagId(180));
    EXPECT_FALSE(IsTemplateTagId(181));
    EXPECT_TRUE(IsTemplateInstanceTagId(185));
    EXPECT_TRUE(IsGfmlTagName(u"gfoutput"));
    EXPECT_TRUE(IsGfmlTagName(u"GFx"));
    EXPECT_FALSE(IsGfmlTagName(u"gf"));
    EXPECT_TRUE(IsGfmlTagId(TagIdFromName(u"gfquery", 0)));
    EXPECT_TRUE(IsVxPrefixedTagId(151));
    EXPECT_TRUE(IsVxPrefixedTagId(168));
    EXPECT_FALSE(IsVxPrefixedTagId(254));
    // The registry keeps the first spelling: capitals registered first stay capitals.
    EXPECT_FALSE(IsXslStylesheetRootTagId(TagIdFromName(u"XSL:TRANSFORM", 1)));
    EXPECT_TRUE(IsXslStylesheetRootTagId(TagIdFromName(u"xsl:template", 1)));
    EXPECT_FALSE(IsXslStylesheetRootTagId(300));
    EXPECT_TRUE(IsBuiltinTagName(u"table"));
    EXPECT_TRUE(IsBuiltinTagName(u"VXTInstance:Repeat"));
    EXPECT_FALSE(IsBuiltinTagName(u"vxtinstance:repeat"));
    EXPECT_FALSE(IsBuiltinTagName(u"{INVALID_TAG_ID}"));
}

TEST(TagNames, InvalidMarkupHighlighting) {
    struct Case {
        TagId tag;
        int code;
        bool shown;
    } cases[] = {{1, 0, false}, {1, 5, false}, {1, 6, false}, {1, 1, true},  {153, 1, false},
                 {162, 2, true}, {1, 2, false}, {1, -1, true}, {1, 3, true}, {1, 42, true}};
    for (const auto& c : cases) EXPECT_EQ(IsInvalidMarkupHighlighted(c.tag, c.code), c.shown) << c.tag << "/" << c.code;
}
