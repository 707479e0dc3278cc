#include "DocumentModel/SelectOptionsScanner.h"

#include "DocumentModel/TagNames.h"

SelectOptionsServices& SelectOptionsHooks() {
    static SelectOptionsServices services;
    return services;
}

namespace {

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\f' || c == u'\v'; }

std::u16string CollapseBlanks(const std::u16string& text, int codePage) {
    if (auto hook = SelectOptionsHooks().collapseWhiteSpace) return hook(text, codePage);
    std::u16string out;
    bool pending = false;
    for (char16_t c : text) {
        if (IsBlank(c)) {
            pending = !out.empty();
            continue;
        }
        if (pending) out += u' ';
        pending = false;
        out += c;
    }
    if (pending) out += u' ';
    return out;
}

std::u16string Trimmed(const std::u16string& s) {
    size_t b = 0, e = s.size();
    while (b < e && IsBlank(s[b])) ++b;
    while (e > b && IsBlank(s[e - 1])) --e;
    return s.substr(b, e - b);
}

TagId OptionTagId() {
    static const TagId id = TagIdFromName(u"OPTION", 0);
    return id;
}

} // namespace

SelectOptionsScanner::SelectOptionsScanner(IKorbaDoc* document) : document_(document) {
    for (int kind : {RunKindText, RunKindDirective, RunKindEmptyTag, RunKindInvalidMarkup, RunKindTag, RunKindObject})
        callbacks[kind] = &SelectOptionsScanner::Visit;
}

void SelectOptionsScanner::Scan(Run* selectRun, RunPtrVector* optionRuns) {
    strings.clear();
    options.clear();
    collecting_ = 0;
    text_.clear();
    value_.clear();
    lockDepth_ = 0;
    optionRuns_ = optionRuns;
    if (!selectRun || !selectRun->IsContainer()) return;
    RunRange inside;
    inside.Init(selectRun, 1, selectRun, kInnerEnd, 2);
    RunScanner::Scan(this, inside, this);
    optionRuns_ = nullptr;
}

int SelectOptionsScanner::Visit(RunScanner*, Run* run, int kind, int leaving, void* context) {
    return static_cast<SelectOptionsScanner*>(context)->Visit(run, kind, leaving);
}

int SelectOptionsScanner::Visit(Run* run, int kind, int leaving) {
    const SelectOptionsServices& hooks = SelectOptionsHooks();
    if (kind == RunKindEmptyTag && run->tagId == TagIds::VX_BEGINLOCK) {
        if (lockDepth_ == 0) {
            std::u16string orig;
            if (hooks.unescapedURLAttribute && hooks.unescapedURLAttribute(run, orig, -1)) text_ += orig;
        }
        ++lockDepth_;
        return 1;
    }
    if (kind == RunKindEmptyTag && run->tagId == TagIds::VX_ENDLOCK) {
        // A stray lock end must not make the next locked region count as open text.
        if (lockDepth_ > 0) --lockDepth_;
        return 1;
    }
    if (lockDepth_ >= 1) return 1;

    if (kind == RunKindTag && run->tagId == OptionTagId()) {
        if (!leaving) {
            collecting_ = 1;
            text_.clear();
            value_.clear();
            emptyValue_ = u"0";
        } else {
            FinishOption(run);
        }
        return 1;
    }
    if (!collecting_) return 1;
    if (kind == RunKindText) {
        if (const RunText* t = AsText(run)) text_ += t->Text();
        return 1;
    }
    if (document_ && hooks.runSourceText) {
        const int part = !run->IsContainer() ? 0 : (leaving ? 2 : 1);
        text_ += hooks.runSourceText(document_, run, part);
    }
    return 1;
}

void SelectOptionsScanner::FinishOption(Run* option) {
    collecting_ = 0;
    const SelectOptionsServices& hooks = SelectOptionsHooks();
    const int codePage = document_ && hooks.documentCodePage ? hooks.documentCodePage(document_) : -1;
    text_ = CollapseBlanks(text_, codePage);
    static const AttrId valueId = AttrIdFromName(u"VALUE", 0, 0);
    static const AttrId selectedId = AttrIdFromName(u"SELECTED", 0, 0);
    const char16_t* value = option->GetAttr(valueId, nullptr, false);
    value_ = value ? value : u"";
    emptyValue_ = value && !*value ? u"1" : u"0";
    ListItemSelectionState state;
    state.selected = option->GetAttr(selectedId, nullptr, false) ? 1 : 0;
    state.text = Trimmed(text_);
    options.push_back(std::move(state));
    if (optionRuns_) optionRuns_->PushBack(option);
    strings.push_back(text_);
    strings.push_back(value_);
    strings.push_back(emptyValue_);
}
