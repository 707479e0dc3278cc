#include "DocumentModel/vAttribDesc.h"

#include <gtest/gtest.h>

#include <memory>
#include <regex>
#include <string>

namespace {

// A value description with a plain rule: "NOVALUE" accepts only the empty
// value, a pattern is a whole-value regular expression, anything else an
// exact match. Counts how often it was asked.
class FakeValue : public ValueValid {
public:
    FakeValue(const char* t, bool pattern, const char* n = "") {
        text = std::u16string(t, t + strlen(t));
        isPattern = pattern;
        note = std::u16string(n, n + strlen(n));
    }
    bool Matches(const std::u16string& value) const override {
        ++asked;
        if (value.empty()) return text == u"NOVALUE";
        std::string narrow(value.begin(), value.end()), own(text.begin(), text.end());
        return isPattern ? std::regex_match(narrow, std::regex(own)) : narrow == own;
    }
    mutable int asked = 0;
};

} // namespace

TEST(vAttribDesc, MatchesAndListsAllowedValues) {
    FakeValue number("[0-9]+", true, "a number"), left("left", false), none("NOVALUE", false), digits("[0-9]+", true);
    struct Case {
        std::vector<const ValueValid*> values;
        const char16_t* value;
        bool matches;
        const char16_t* listing;
    } cases[] = {
        {{}, u"left", false, u""},
        {{}, u"", false, u""},
        {{&number, &left}, u"12", true, u"a number, left"},
        {{&number, &left}, u"left", true, u"a number, left"},
        {{&number, &left}, u"right", false, u"a number, left"},
        {{&number, &left}, u"", false, u"a number, left"},
        {{&left, &none}, u"", true, u"left, NOVALUE"},
    };
    for (const auto& c : cases) {
        vAttribDesc desc(u"ALIGN", u"HTML4");
        for (const ValueValid* v : c.values) desc.AddAllowedValue(v);
        EXPECT_EQ(desc.MatchesAnyValue(c.value), c.matches);
        std::u16string text = u"allowed: ";
        desc.GetAllowedValuesText(text);
        EXPECT_EQ(text, std::u16string(u"allowed: ") + c.listing);
    }

    // The walk stops at the first value that accepts.
    vAttribDesc desc(u"WIDTH", u"HTML4");
    desc.AddAllowedValue(&number);
    desc.AddAllowedValue(&digits);
    number.asked = digits.asked = 0;
    EXPECT_TRUE(desc.MatchesAnyValue(u"7"));
    EXPECT_EQ(number.asked, 1);
    EXPECT_EQ(digits.asked, 0);
    EXPECT_EQ(desc.GetVersion(), u"HTML4");
    EXPECT_EQ(number.GetNote(), u"a number");
}

TEST(vAttribDesc, DescriptionsShareValuesTheyDoNotOwn) {
    auto shared = std::make_unique<FakeValue>("center", false);
    {
        vAttribDesc first(u"ALIGN", u"HTML4");
        first.AddAllowedValue(shared.get());
    }
    vAttribDesc second(u"ALIGN", u"XHTML1");
    second.AddAllowedValue(shared.get());
    EXPECT_TRUE(second.MatchesAnyValue(u"center"));

    Attribute attr(u"align", 3, 10, 24);
    attr.SetValue(u"center");
    EXPECT_EQ(attr.value, u"center");
    EXPECT_EQ(attr.line, 3);
    EXPECT_EQ(attr.end, 24);
}
