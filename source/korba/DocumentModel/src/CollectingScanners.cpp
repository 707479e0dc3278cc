#include "DocumentModel/CollectingScanners.h"

#include "DocumentModel/NeighbourServices.h"
#include "TextUtil.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

namespace {

constexpr TagId kParam = 205, kEmbed = 81, kFrame = 91, kFrameset = 92, kFont = 87;

bool IsInHead(Run* run) {
    return run && (run->IsTag(TagIds::HEAD) || run->FindAncestorTag(TagIds::HEAD));
}

template <typename Scanner, typename F>
void Walk(Scanner* s, RunPtrVector& runs, const RunRange& range, F&& before) {
    runs.Clear();
    before();
    RunScanner::Scan(s, range, s);
    runs.Reverse();
}

} // namespace

// ---------------------------------------------------------------- attributes

CollectDynAttrScanner::CollectDynAttrScanner(const char16_t* attrName) : attrId(AttrIdFromName(attrName, 0, 1)) {
    auto visit = [](RunScanner* s, Run* run, int, int leaving, void*) -> int {
        auto* self = static_cast<CollectDynAttrScanner*>(s);
        if (!leaving && FindAttrHandle(self->attrId, kNoAttrValue, run->attrs.entries) != kNoAttrValue) {
            ++self->count;
            self->runs.PushBack(run);
        }
        return 1;
    };
    callbacks[RunKindEmptyTag] = visit;
    callbacks[RunKindTag] = visit;
}

void CollectDynAttrScanner::ScanRange(const RunRange& range) {
    Walk(this, runs, range, [] {});
}

// ---------------------------------------------------------------- library items

CollectObjectScanner::CollectObjectScanner() {
    auto visit = [](RunScanner* s, Run* run, int kind, int leaving, void*) -> int {
        auto* self = static_cast<CollectObjectScanner*>(s);
        if (leaving) return 1;
        if (run->IsTag(TagIds::VX_TEMPLATE) || run->IsTag(TagIds::VXTInstance_FileInstance)) {
            self->templateRoot = run;
            return 1;
        }
        if (run->tagId == TagIds::VX_LIBITEM || run->tagId == TagIds::LibItem) {
            if (self->AcceptLibraryItem(run, kind, leaving)) self->runs.PushBack(run);
            return 2;
        }
        return 1;
    };
    callbacks[RunKindTag] = visit;
    callbacks[RunKindObject] = visit;
}

void CollectObjectScanner::ScanRange(const RunRange& range) {
    Walk(this, runs, range, [this] { templateRoot = nullptr; });
}

// ---------------------------------------------------------------- elements

CollectTagScanner::CollectTagScanner() {
    auto element = [](RunScanner* s, Run* run, int, int leaving, void*) -> int {
        auto* self = static_cast<CollectTagScanner*>(s);
        if (leaving) return 1;
        if (!self->ScansHead() && run->IsTag(TagIds::HEAD)) return 2;
        if (self->AcceptElement(run)) {
            ++self->count;
            self->runs.PushBack(run);
        }
        return 1;
    };
    callbacks[RunKindTag] = element;
    callbacks[RunKindEmptyTag] = element;
    callbacks[RunKindDirective] = [](RunScanner* s, Run* run, int kind, int leaving, void*) -> int {
        auto* self = static_cast<CollectTagScanner*>(s);
        if (self->AcceptDirective(run, kind, leaving)) {
            ++self->count;
            self->runs.PushBack(run);
        }
        return 1;
    };
    callbacks[RunKindInvalidMarkup] = [](RunScanner* s, Run* run, int kind, int leaving, void*) -> int {
        auto* self = static_cast<CollectTagScanner*>(s);
        if (self->AcceptInvalidMarkup(run, kind, leaving)) {
            ++self->count;
            self->runs.PushBack(run);
        }
        return 1;
    };
}

void CollectTagScanner::ScanRange(const RunRange& range) {
    runs.Clear();
    if (!ScansHead() && IsInHead(range.start.run) && IsInHead(range.end.run)) return;
    RunScanner::Scan(this, range, this);
    runs.Reverse();
}

// ---------------------------------------------------------------- colours

namespace {

const std::unordered_map<TagId, std::vector<AttrId>>& ColorAttributes() {
    // Colour attributes by tag.
    static const std::unordered_map<TagId, std::vector<AttrId>> table = [] {
        const AttrId ALINK = 8, BGCOLOR = 24, BORDERCOLOR = 28, BORDERCOLORDARK = 29, BORDERCOLORLIGHT = 30,
                     COLOR = 60, LINK = 193, TEXT = 340, VLINK = 366;
        std::unordered_map<TagId, std::vector<AttrId>> t;
        t[TagIds::BODY] = {ALINK, BGCOLOR, LINK, TEXT, VLINK};
        for (TagId id : std::initializer_list<TagId>{TagIds::LAYER, TagIds::ILAYER, kEmbed}) t[id] = {BGCOLOR};
        for (TagId id : std::initializer_list<TagId>{TagIds::TABLE, TagIds::TR}) t[id] = {BGCOLOR, BORDERCOLOR, BORDERCOLORDARK, BORDERCOLORLIGHT};
        for (TagId id : std::initializer_list<TagId>{TagIds::TD, TagIds::TH}) t[id] = {BGCOLOR, BORDERCOLOR};
        for (TagId id : std::initializer_list<TagId>{kFrame, kFrameset}) t[id] = {BORDERCOLOR};
        t[kFont] = {COLOR};
        return t;
    }();
    return table;
}

bool IsColorValueKind(int code) {
    static const int kinds[] = {11,  23,  27,  65,  94,  95,  97,  150, 151, 164, 171,
                                172, 189, 194, 216, 244, 263, 272, 281, 283, 288};
    return std::find(std::begin(kinds), std::end(kinds), code) != std::end(kinds);
}

} // namespace

ColorFinder::ColorFinder() {
    scanner.callbacks[RunKindEmptyTag] = &ColorFinder::Visit;
    scanner.callbacks[RunKindTag] = &ColorFinder::Visit;
    scanner.callbacks[RunKindObject] = &ColorFinder::Visit;
}

int ColorFinder::Scan(const RunRange& range) { return RunScanner::Scan(&scanner, range, this); }

bool ColorFinder::ReportStyle(StyleRunData* data) {
    auto each = DocumentModelHooks().forEachStyleValue;
    if (!data || !each || !observer) return false;
    return each(
        data,
        [](void* ctx, int code, const std::u16string& text) {
            auto* self = static_cast<ColorFinder*>(ctx);
            return IsColorValueKind(code) && self->observer->OnColor(text.c_str());
        },
        this);
}

int ColorFinder::Visit(RunScanner*, Run* run, int, int leaving, void* context) {
    auto* self = static_cast<ColorFinder*>(context);
    if (leaving || !self->observer) return 1;
    const auto& table = ColorAttributes();
    auto listed = table.find(run->tagId);
    bool hasStyle = FindAttrHandle(AttrIds::STYLE, kNoAttrValue, run->attrs.entries) != kNoAttrValue;
    if (listed != table.end() || hasStyle) {
        const RunAttrs::Entry* it = run->attrs.entries;
        AttrId id;
        AttrValueHandle value;
        while (RunAttrs::NextKeyValue(it, id, value)) {
            bool stop = false;
            if (listed != table.end() &&
                std::find(listed->second.begin(), listed->second.end(), id) != listed->second.end()) {
                self->currentRun = run;
                self->currentAttrId = id;
                stop = self->observer->OnColor(GetPooledString(value, u""));
            } else if (id == AttrIds::STYLE && !run->IsTag(TagIds::STYLE) &&
                       !(run->kind == RunKindEmptyTag && run->tagId == TagIds::LINK)) {
                self->currentRun = run;
                self->currentAttrId = id;
                stop = self->ReportStyle(run->GetInlineStyleData());
            }
            self->currentRun = nullptr;
            self->currentAttrId = 0;
            if (stop) return 0;
        }
    }
    if (run->IsTag(TagIds::STYLE)) {
        self->currentRun = run;
        self->currentAttrId = 0;
        bool stop = self->ReportStyle(run->GetStyleData());
        self->currentRun = nullptr;
        if (stop) return 0;
    }
    if (run->tagId == kParam && (run->kind == RunKindEmptyTag || run->kind == RunKindTag)) {
        const char16_t* name = GetPooledString(FindAttrHandle(AttrIds::NAME, kNoAttrValue, run->attrs.entries), nullptr);
        const char16_t* value = GetPooledString(FindAttrHandle(AttrIds::VALUE, kNoAttrValue, run->attrs.entries), nullptr);
        if (name && value && dmtext::EqualNoCase(name, u"BGCOLOR")) {
            self->currentRun = run;
            bool stop = self->observer->OnColor(value);
            self->currentRun = nullptr;
            if (stop) return 0;
        }
    }
    return 1;
}
