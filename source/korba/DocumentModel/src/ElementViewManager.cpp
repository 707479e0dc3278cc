#include "DocumentModel/ElementViewManager.h"

#include "DocumentModel/TagNames.h"

namespace {

uint64_t& UrlCounter() {
    static uint64_t counter = 0;
    return counter;
}

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\f'; }

std::u16string Trimmed(const char16_t* s) {
    if (!s) return {};
    std::u16string t(s);
    size_t b = 0, e = t.size();
    while (b < e && IsBlank(t[b])) ++b;
    while (e > b && IsBlank(t[e - 1])) --e;
    return t.substr(b, e - b);
}

std::u16string Decimal(uint64_t n) {
    std::u16string digits;
    do {
        digits.insert(digits.begin(), static_cast<char16_t>(u'0' + n % 10));
        n /= 10;
    } while (n);
    return digits;
}

const AttrId kClassAttr = 45;

} // namespace

const std::u16string& ElementViewManager::GetStyleSheetURL() {
    if (url_.empty()) url_ = u"vxres://element_view_manager_" + Decimal(UrlCounter()++) + u".css";
    return url_;
}

bool ElementViewManager::HasRuleFor(const std::u16string& selector) {
    return !cssText_.empty() && host_ && host_->StyleSheetHasRule(GetStyleSheetURL(), selector);
}

std::u16string ElementViewManager::GetSelectorForRun(const Run* run) {
    if (!run) return {};
    const std::u16string id = Trimmed(run->GetAttr(AttrIds::id, nullptr, false));
    if (!id.empty()) return u"#" + id;
    std::u16string cls = Trimmed(run->GetAttr(kClassAttr, nullptr, false));
    cls = cls.substr(0, cls.find(u' '));
    if (!cls.empty()) return u"." + cls;
    const char16_t* name = TagIdToMarkupName(run->tagId);
    return name ? std::u16string(name) : std::u16string();
}

int ElementViewManager::GetElementState(Run* element) {
    if (!element || !host_ || element->tagId == 0) return ElementViewNormal;
    if (element->kind != RunKindTag && element->kind != RunKindEmptyTag && element->kind != RunKindObject)
        return ElementViewNormal;
    ElementStyleCodes codes;
    if (!host_->GetStyleCodes(element, codes)) return ElementViewNormal;
    if (codes.displayCode == 2) return ElementViewHidden;
    if (codes.displayCode == 1 && HasRuleFor(GetSelectorForRun(element))) return ElementViewFull;
    switch (codes.overflowCode) {
    case 2:
    case 4:
    case 6: return codes.clipped ? ElementViewHidden : ElementViewNormal;
    case 1:
    case 3:
    case 5:
    case 7: return HasRuleFor(GetSelectorForRun(element)) ? ElementViewFull : ElementViewNormal;
    default: return ElementViewNormal;
    }
}

bool ElementViewManager::FindTarget(Run*& outElement, int& outState) {
    outElement = nullptr;
    outState = ElementViewNormal;
    if (!host_ || !host_->HasActiveDesignView()) return false;
    for (Run* run = host_->DesignViewSelectionRun(); run; run = run->GetParent()) {
        if (run->kind == RunKindTag && run->tagId == TagIds::BODY) break;
        host_->UpdateRunStyle(run);
        const int state = GetElementState(run);
        if (state != ElementViewNormal) {
            outElement = run;
            outState = state;
            return true;
        }
    }
    return false;
}

int ElementViewManager::GetElementView() {
    Run* element = nullptr;
    int state = ElementViewNormal;
    FindTarget(element, state);
    return state;
}

void ElementViewManager::AddFullViewRules(const std::u16string& selector) {
    cssText_ += u"\r\n" + selector + u" { display: inherit !important; }\r\n";
    cssText_ += u"\r\n" + selector + u" { overflow: visible !important; }\r\n";
}

bool ElementViewManager::RemoveRulesFor(const std::u16string& selector) {
    const std::u16string blockStart = u"\r\n" + selector + u" { ";
    const std::u16string blockEnd = u"}\r\n";
    bool cut = false;
    size_t from = 0;
    for (;;) {
        const size_t start = cssText_.find(blockStart, from);
        if (start == std::u16string::npos) break;
        const size_t end = cssText_.find(blockEnd, start + blockStart.size());
        if (end == std::u16string::npos) break;
        cssText_.erase(start, end + blockEnd.size() - start);
        from = start;
        cut = true;
    }
    return cut;
}

void ElementViewManager::SetElementView(int wanted) {
    Run* element = nullptr;
    int state = ElementViewNormal;
    if (!FindTarget(element, state)) return;
    const bool hadRules = !cssText_.empty();
    const std::u16string selector = GetSelectorForRun(element);
    if (state == ElementViewHidden && wanted == ElementViewFull) {
        AddFullViewRules(selector);
    } else if (state == ElementViewFull && wanted == ElementViewHidden) {
        if (!RemoveRulesFor(selector)) return;
    } else {
        return;
    }
    if (hadRules && !cssText_.empty()) host_->MarkStyleSheetChanged(GetStyleSheetURL());
    Refresh();
    if (wanted == ElementViewHidden) host_->RefreshSelectionDisplay();
}

void ElementViewManager::ResetAll(bool force) {
    if (!cssText_.empty()) {
        cssText_.clear();
        Refresh();
    } else if (force) {
        Refresh();
    }
    if (host_) host_->RefreshSelectionDisplay();
}

void ElementViewManager::Refresh() {
    if (!host_) return;
    TranslatedTreeModeScope sourceTree(0);
    host_->BeginUndoNeutral();
    host_->BeginEdit();
    RunRange saved;
    host_->GetSelectionRange(saved);
    if (Run* root = host_->GetRootRun()) {
        RunRange all;
        all.Init(root, 1, root, kInnerEnd, 2);
        host_->ReapplyStyles(all, 129);
    }
    host_->SetSelectionRange(saved);
    host_->EndEdit();
    host_->EndUndoNeutral();
}
