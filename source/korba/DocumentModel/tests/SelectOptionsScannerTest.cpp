#include "DocumentModel/RunFactory.h"
#include "DocumentModel/SelectOptionsScanner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A SELECT tree built by hand: children are appended to the last open element.
class SelectBuilder {
public:
    SelectBuilder() {
        select = f().CreateTag(TagIdFromName(u"SELECT", 0), nullptr, nullptr);
        open.push_back(select);
    }
    ~SelectBuilder() {
        f().DestroyDescendants(select);
        f().DestroyRun(select);
    }
    static RunFactory& f() { return UserRunFactory(); }
    SelectBuilder& Open(const char16_t* tag, std::vector<std::pair<const char16_t*, const char16_t*>> attrs = {}) {
        RunTag* t = f().CreateTag(TagIdFromName(tag, 0), nullptr, nullptr);
        for (auto& [name, value] : attrs) t->SetAttrString(AttrIdFromName(name, 0, 1), value, nullptr);
        Run::AppendChild(open.back(), t);
        open.push_back(t);
        return *this;
    }
    SelectBuilder& Close() {
        open.pop_back();
        return *this;
    }
    SelectBuilder& Text(const char16_t* s) {
        Run::AppendChild(open.back(), f().CreateText(s));
        return *this;
    }
    SelectBuilder& Empty(TagId id, const char16_t* orig = nullptr) {
        RunEmptyTag* e = f().CreateEmptyTag(id, nullptr, nullptr, 0);
        if (orig) e->SetAttrString(AttrIdFromName(u"ORIG", 0, 1), orig, nullptr);
        Run::AppendChild(open.back(), e);
        return *this;
    }
    RunTag* select;
    std::vector<RunList*> open;
};

// Source text and URL decoding as the document would give them.
class HooksScope {
public:
    HooksScope() : saved_(SelectOptionsHooks()) {
        SelectOptionsServices& h = SelectOptionsHooks();
        h.runSourceText = [](IKorbaDoc*, ::Run* run, int part) {
            std::u16string name = TagNameFromId(run->tagId);
            return part == 2 ? u"</" + name + u">" : u"<" + name + (part == 0 ? u"/>" : u">");
        };
        h.unescapedURLAttribute = [](::Run* run, std::u16string& out, int) {
            const char16_t* orig = run->GetAttr(AttrIdFromName(u"ORIG", 0, 0), nullptr, false);
            if (!orig) return false;
            out = orig;
            for (size_t p; (p = out.find(u"%20")) != std::u16string::npos;) out.replace(p, 3, u" ");
            return true;
        };
    }
    ~HooksScope() { SelectOptionsHooks() = saved_; }

private:
    SelectOptionsServices saved_;
};

IKorbaDoc* const kDoc = reinterpret_cast<IKorbaDoc*>(0x1000);

} // namespace

TEST(SelectOptionsScanner, TextValuesAndSelection) {
    HooksScope hooks;
    SelectBuilder b;
    b.Text(u"\n  ")
        .Open(u"OPTION", {{u"VALUE", u""}}).Text(u"  Red\n  wine ").Close()
        .Text(u"between")
        .Open(u"OPTION", {{u"SELECTED", u""}}).Text(u"Two").Close()
        .Open(u"OPTION", {{u"VALUE", u"x"}}).Text(u"Three").Close();
    SelectOptionsScanner scanner(kDoc);
    RunPtrVector optionRuns;
    scanner.Scan(b.select, &optionRuns);
    EXPECT_EQ(scanner.strings, (std::vector<std::u16string>{u"Red wine ", u"", u"1", u"Two", u"", u"0", u"Three", u"x", u"0"}));
    ASSERT_EQ(scanner.options.size(), 3u);
    EXPECT_EQ(scanner.options[0].text, u"Red wine");
    EXPECT_EQ(scanner.options[0].selected, 0);
    EXPECT_EQ(scanner.options[1].selected, 1);
    ASSERT_EQ(optionRuns.Size(), 3u);
    EXPECT_EQ(optionRuns[2], b.select->RawLastChild());

    // A second scan starts afresh.
    scanner.Scan(b.select, nullptr);
    EXPECT_EQ(scanner.options.size(), 3u);
    EXPECT_EQ(scanner.strings.size(), 9u);
}

TEST(SelectOptionsScanner, MarkupAndLockedRegionsInsideOptions) {
    HooksScope hooks;
    SelectBuilder b;
    b.Open(u"OPTION").Text(u"a").Open(u"B").Text(u"b").Close().Empty(TagIds::BR).Close()
        .Open(u"OPTION")
        .Text(u"x")
        .Empty(TagIds::VX_BEGINLOCK, u"%3C%3F=%20name%20?%3E")
        .Text(u"generated")
        .Empty(TagIds::VX_BEGINLOCK, u"inner")
        .Empty(TagIds::VX_ENDLOCK)
        .Open(u"B").Text(u"hidden").Close()
        .Empty(TagIds::VX_ENDLOCK)
        .Text(u"y")
        .Close()
        .Empty(TagIds::VX_ENDLOCK)  // stray
        .Open(u"OPTION").Text(u"z").Close();
    SelectOptionsScanner scanner(kDoc);
    scanner.Scan(b.select, nullptr);
    ASSERT_EQ(scanner.options.size(), 3u);
    EXPECT_EQ(scanner.options[0].text, u"a<B>b</B><BR/>");
    EXPECT_EQ(scanner.options[1].text, u"x%3C%3F= name ?%3Ey");
    EXPECT_EQ(scanner.options[2].text, u"z");

    // Without a document, markup adds nothing.
    SelectOptionsScanner noDocument(nullptr);
    noDocument.Scan(b.select, nullptr);
    EXPECT_EQ(noDocument.options[0].text, u"ab");
}
