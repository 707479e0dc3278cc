#include "DocumentModel/SizeScanner.h"

#include "TextUtil.h"

namespace {
int64_t Len(const char16_t* s) { return static_cast<int64_t>(dmtext::Length(s)); }
} // namespace

int SizeScanner::ScanText(Run* run, int, int, void*) {
    RunText* t = AsText(run);
    if (t->tagId == TextClassEntity)
        if (const char16_t* name = RunAuxAttrs::GetString(t->auxAttrs, AttrIds::TEXT_ENTITY_NAME, nullptr)) {
            length += Len(name);
            return 1;
        }
    int64_t start = 0, count = -1;
    if (range) RunRange::GetSpanInRun(*range, run, &start, &count);
    const char16_t* chars = nullptr;
    length += t->GetTextSpan(start, &chars, count);
    return 1;
}

int SizeScanner::ScanDirective(Run* run, int, int, void*) {
    auto* d = static_cast<RunDirective*>(run);
    length += static_cast<int64_t>(d->text.size()) + (run->tagId == 0 ? 3 : run->tagId == 2 ? 4 : 0);
    return 1;
}

int SizeScanner::ScanInvalidMarkup(Run* run, int, int, void*) {
    length += static_cast<int64_t>(static_cast<RunInvalidMarkup*>(run)->text.size());
    return 1;
}

void SizeScanner::AddTag(Run* run, int leaving) {
    int64_t name = Len(TagNameFromId(run->tagId));
    if (!leaving) {
        length += name + 2;
        const RunAttrs::Entry* it = run->attrs.entries;
        AttrId id;
        AttrValueHandle value;
        while (RunAttrs::NextKeyValue(it, id, value))
            length += Len(AttrNameFromId(id)) + 4 + Len(GetPooledString(value, u""));
    } else {
        length += name + 3;
    }
    length += Len(RunAuxAttrs::GetString(run->auxAttrs, AttrIds::END_TAG_TRAILER, u""));
}

int SizeScanner::ScanEmptyTag(Run* run, int, int leaving, void*) {
    if (!leaving) AddTag(run, 0);
    return 1;
}

int SizeScanner::ScanTag(Run* run, int, int leaving, void*) {
    AddTag(run, leaving);
    return 1;
}

int SizeScanner::ScanObject(Run* run, int, int leaving, void*) {
    bool sub = RunAuxAttrs::Has(run->auxAttrs, AttrIds::GEN_OBJ_SUBRUNS);
    if (!leaving) {
        AddTag(run, 0);
        return sub ? 1 : 2;
    }
    if (sub) AddTag(run, 1);
    return 1;
}

bool EstimateSourceLength(const RunRange& range, int64_t& length) {
    SizeScanner scanner;
    scanner.range = &range;
    bool ok = scanner.Scan(range) == 0;
    length = scanner.length;
    return ok;
}
