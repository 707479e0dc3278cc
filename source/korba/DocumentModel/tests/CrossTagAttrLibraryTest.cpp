#include "DocumentModel/CrossTagAttrLibrary.h"
#include "DocumentModel/NeighbourServices.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// A tag-library entry for these tests: attributes with type, category and options.
struct Entry : ITagLibraryEntry {
    std::u16string name;
    struct Attr {
        std::u16string type, category;
        std::vector<std::u16string> options;
    };
    std::map<std::u16string, Attr> attrs;
    std::u16string Name() const override { return name; }
    void AddAttribute(const std::u16string& n, const std::u16string& type, bool, bool, int32_t) override {
        attrs[n].type = type;
    }
    void SetAttributeCategory(const std::u16string& n, const std::u16string& c) override { attrs[n].category = c; }
    bool FindAttribute(const std::u16string& n) const override { return attrs.count(n) != 0; }
    void AddAttributeOption(const std::u16string& n, const std::u16string& v) override { attrs[n].options.push_back(v); }
};

const char16_t* kFile = uR"(
<attribgroup name="events" id="ev">
  <tag name="input"/>
  <tag name="Select"/>
  <attrib name="onClick"/>
  <attrib name="align"/>
  <attrib name="align" type="Enumerated">
    <attriboption value="b"/><attriboption value="A"/><attriboption value="a"/>
  </attrib>
  <attrib name="$$hidden" type="Text"/>
  <attrib name="secret" noshow/>
  <attrib name="Kind" type="Text" casesensitive="yes"/>
  <attrib name="kind" type="Enumerated"/>
</attribgroup>
<attribgroup name="old" id="dup"><tag name="input"/><attrib name="first"/></attribgroup>
<attribgroup name="new" id="dup"><tag name="input"/><attrib name="second"/></attribgroup>
)";

bool upperCase = false;
bool AttrsUpper() { return upperCase; }

} // namespace

TEST(CrossTagAttrLibrary, GroupsMergeIntoTheirTags) {
    auto saved = DocumentModelHooks();
    DocumentModelHooks().attrsUpperCase = AttrsUpper;
    CrossTagAttrLibrary library;
    library.LoadText(kFile);
    const CrossTagAttrGroupInfo* ev = library.Group(u"ev");
    ASSERT_TRUE(ev);
    EXPECT_EQ(ev->GetName(), u"events");
    auto align = ev->attributes.FindByName(u"ALIGN");
    ASSERT_TRUE(align);
    EXPECT_EQ(align->type, u"Enumerated");  // the first non-empty type stays
    EXPECT_EQ(align->options, (std::vector<std::u16string>{u"A", u"a", u"b"}));
    EXPECT_FALSE(ev->attributes.FindByName(u"$$hidden"));
    EXPECT_FALSE(ev->attributes.FindByName(u"secret"));
    auto kind = ev->attributes.FindByName(u"kind");
    EXPECT_EQ(kind->type, u"Text");
    EXPECT_EQ(ev->attributes.FindByName(u"onClick")->displayName, u"onclick");
    EXPECT_EQ(library.Group(u"dup")->GetName(), u"new");

    Entry input;
    input.name = u"input";
    library.ApplyToTag(&input);
    EXPECT_EQ(input.attrs[u"align"].options, (std::vector<std::u16string>{u"A", u"a", u"b"}));
    EXPECT_EQ(input.attrs[u"onClick"].category, u"events");
    EXPECT_TRUE(input.attrs.count(u"second"));
    EXPECT_FALSE(input.attrs.count(u"first"));
    Entry select;
    select.name = u"select";  // the group names "Select": exact match only
    library.ApplyToTag(&select);
    EXPECT_TRUE(select.attrs.empty());

    upperCase = true;
    CrossTagAttrLibrary upper;
    upper.LoadText(kFile);
    EXPECT_EQ(upper.Group(u"ev")->attributes.FindByName(u"onclick")->displayName, u"ONCLICK");
    DocumentModelHooks() = saved;
}
