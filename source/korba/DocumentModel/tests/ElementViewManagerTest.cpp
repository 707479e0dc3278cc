#include "DocumentModel/ElementViewManager.h"
#include "DocumentModel/RunFactory.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

std::u16string Lower(std::u16string s) {
    for (auto& c : s)
        if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
    return s;
}

// A document whose style set loads the manager's sheet: an element shows as
// the manager's rules make it (display and overflow lifted) or as its own
// styles say.
class FakeHost : public IElementViewHost {
public:
    bool StyleSheetHasRule(const std::u16string& url, const std::u16string& selector) override {
        EXPECT_EQ(url, manager->GetStyleSheetURL());
        return Lower(manager->GetCSSText()).find(u"\r\n" + Lower(selector) + u" {") != std::u16string::npos;
    }
    void MarkStyleSheetChanged(const std::u16string&) override { ++sheetChanged; }
    bool HasActiveDesignView() override { return designView; }
    ::Run* DesignViewSelectionRun() override { return selectionRun; }
    void UpdateRunStyle(::Run* run) override { updated.push_back(run); }
    bool GetStyleCodes(::Run* run, ElementStyleCodes& out) override {
        auto it = styles.find(run);
        if (it == styles.end()) return false;
        out = it->second;
        if (manager->HasRuleFor(ElementViewManager::GetSelectorForRun(run))) {
            if (out.displayCode == 2) out.displayCode = 1;
            if (out.overflowCode == 2) out.overflowCode = 1;
        }
        return true;
    }
    void RefreshSelectionDisplay() override { ++selectionRedraws; }
    ::Run* GetRootRun() override { return root; }
    void BeginUndoNeutral() override { events += "U("; }
    void EndUndoNeutral() override { events += ")U"; }
    void BeginEdit() override { events += "E("; }
    void EndEdit() override { events += ")E"; }
    void GetSelectionRange(RunRange& out) override {
        events += "get ";
        out = selection;
    }
    void SetSelectionRange(const RunRange& r) override {
        events += "set ";
        EXPECT_TRUE(r.Equals(selection));
    }
    void ReapplyStyles(const RunRange& r, int editType) override {
        EXPECT_EQ(editType, 129);
        EXPECT_EQ(r.start.run, root);
        EXPECT_EQ(r.start.offset, 1);
        EXPECT_EQ(r.end.offset, kInnerEnd);
        EXPECT_EQ(TranslatedTreeMode, 0);
        events += "styles ";
    }

    ElementViewManager* manager = nullptr;
    bool designView = true;
    ::Run* selectionRun = nullptr;
    ::Run* root = nullptr;
    RunRange selection;
    std::map<::Run*, ElementStyleCodes> styles;
    std::vector<::Run*> updated;
    std::string events;
    int sheetChanged = 0;
    int selectionRedraws = 0;
};

class ElementViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        RunFactory& f = UserRunFactory();
        root = f.CreateList(RunKindList, 0, nullptr, nullptr);
        body = Tag(root, TagIds::BODY, nullptr, nullptr);
        nav = Tag(body, TagIds::DIV, u"nav", nullptr);
        other = Tag(body, TagIds::P, nullptr, u" a b");
        text = f.CreateText(u"x");
        Run::AppendChild(nav, text);
        host.manager = &manager;
        host.root = root;
        host.selectionRun = text;
        host.selection.Init(text, 0, text, -1, 2);
    }
    void TearDown() override {
        UserRunFactory().DestroyDescendants(root);
        UserRunFactory().DestroyRun(root);
    }
    RunTag* Tag(RunList* parent, TagId id, const char16_t* idAttr, const char16_t* cls) {
        RunTag* t = UserRunFactory().CreateTag(id, nullptr, nullptr);
        if (idAttr) t->SetAttrString(AttrIds::id, idAttr, nullptr);
        if (cls) t->SetAttrString(AttrIdFromName(u"CLASS", 0, 0), cls, nullptr);
        Run::AppendChild(parent, t);
        return t;
    }

    FakeHost host;
    ElementViewManager manager{nullptr, &host};
    RunList* root = nullptr;
    RunTag *body = nullptr, *nav = nullptr, *other = nullptr;
    RunText* text = nullptr;
};

} // namespace

TEST_F(ElementViewTest, FullViewOfAHiddenElementAndBack) {
    host.styles[nav] = {2, 0, false};
    host.styles[other] = {2, 0, false};
    EXPECT_EQ(manager.GetElementView(), ElementViewHidden);
    manager.SetElementView(ElementViewFull);
    EXPECT_EQ(manager.GetCSSText(),
              u"\r\n#nav { display: inherit !important; }\r\n\r\n#nav { overflow: visible !important; }\r\n");
    EXPECT_EQ(host.events, "U(E(get styles set )E)U");
    EXPECT_EQ(manager.GetElementView(), ElementViewFull);
    EXPECT_EQ(host.sheetChanged, 0);  // the sheet was empty before

    // Another element goes full as well; switching nav back keeps its rules.
    host.selectionRun = other;
    manager.SetElementView(ElementViewFull);
    EXPECT_EQ(host.sheetChanged, 1);
    host.selectionRun = text;
    host.selectionRedraws = 0;
    manager.SetElementView(ElementViewHidden);
    EXPECT_EQ(manager.GetCSSText(),
              u"\r\n.a { display: inherit !important; }\r\n\r\n.a { overflow: visible !important; }\r\n");
    EXPECT_EQ(host.sheetChanged, 2);
    EXPECT_EQ(host.selectionRedraws, 1);
    EXPECT_EQ(manager.GetElementView(), ElementViewHidden);

    // Asking for what already holds changes nothing.
    const std::u16string before = manager.GetCSSText();
    host.events.clear();
    manager.SetElementView(ElementViewHidden);
    EXPECT_EQ(manager.GetCSSText(), before);
    EXPECT_EQ(host.events, "");

    manager.ResetAll(false);
    EXPECT_TRUE(manager.GetCSSText().empty());
    host.events.clear();
    manager.ResetAll(false);
    EXPECT_EQ(host.events, "");
    manager.ResetAll(true);
    EXPECT_EQ(host.events, "U(E(get styles set )E)U");
}

TEST_F(ElementViewTest, StatesFromDisplayAndOverflow) {
    struct Case {
        ElementStyleCodes codes;
        int state;
    } cases[] = {
        {{0, 0, false}, ElementViewNormal}, {{2, 0, false}, ElementViewHidden},
        {{1, 0, false}, ElementViewNormal}, {{0, 2, true}, ElementViewHidden},
        {{0, 4, false}, ElementViewNormal}, {{0, 3, false}, ElementViewNormal},
    };
    for (const auto& c : cases) {
        host.styles[nav] = c.codes;
        EXPECT_EQ(manager.GetElementState(nav), c.state) << c.codes.displayCode << "/" << c.codes.overflowCode;
    }
    // A clipped element switched to full reads as full through its rule.
    host.styles[nav] = {0, 2, true};
    manager.SetElementView(ElementViewFull);
    EXPECT_EQ(manager.GetElementState(nav), ElementViewFull);
    EXPECT_EQ(manager.GetElementState(text), ElementViewNormal);
    EXPECT_EQ(manager.GetElementState(nullptr), ElementViewNormal);
}

TEST_F(ElementViewTest, WalkStopsAtBodyAndNeedsADesignView) {
    host.styles[body] = {2, 0, false};
    EXPECT_EQ(manager.GetElementView(), ElementViewNormal);
    EXPECT_EQ(host.updated, (std::vector<::Run*>{text, nav}));
    host.styles[nav] = {2, 0, false};
    host.designView = false;
    EXPECT_EQ(manager.GetElementView(), ElementViewNormal);
    host.designView = true;
    host.selectionRun = nullptr;
    EXPECT_EQ(manager.GetElementView(), ElementViewNormal);
}

TEST_F(ElementViewTest, SelectorsAndSheetURLs) {
    RunTag* spaced = Tag(body, TagIds::DIV, u"  ", u"  first second");
    RunTag* plain = Tag(body, TagIds::SPAN, nullptr, nullptr);
    RunTag* blankId = Tag(body, TagIds::DIV, u" x ", nullptr);
    EXPECT_EQ(ElementViewManager::GetSelectorForRun(nav), u"#nav");
    EXPECT_EQ(ElementViewManager::GetSelectorForRun(other), u".a");
    EXPECT_EQ(ElementViewManager::GetSelectorForRun(spaced), u".first");
    EXPECT_EQ(ElementViewManager::GetSelectorForRun(blankId), u"#x");
    EXPECT_EQ(Lower(ElementViewManager::GetSelectorForRun(plain)), u"span");

    ElementViewManager second(nullptr, &host);
    const std::u16string a = manager.GetStyleSheetURL();
    const std::u16string b = second.GetStyleSheetURL();
    EXPECT_EQ(manager.GetStyleSheetURL(), a);
    const std::u16string prefix = u"vxres://element_view_manager_";
    ASSERT_EQ(a.rfind(prefix, 0), 0u);
    ASSERT_EQ(b.rfind(prefix, 0), 0u);
    auto number = [&](const std::u16string& url) {
        return std::stoi(std::string(url.begin() + static_cast<long>(prefix.size()), url.end() - 4));
    };
    EXPECT_EQ(number(b), number(a) + 1);
    EXPECT_EQ(a.substr(a.size() - 4), u".css");
}
