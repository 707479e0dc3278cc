#include "DocumentModel/ReformatSource.h"

#include <algorithm>

namespace {

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; }

bool Has(const Run* r, AttrId key) { return r && RunAuxAttrs::Has(r->auxAttrs, key); }

bool IsCell(const Run* r) { return r && (r->IsTag(TagIds::TD) || r->IsTag(TagIds::TH)); }

bool IsBlankText(const Run* r) {
    const RunText* t = AsText(const_cast<Run*>(r));
    return t && (t->length == 0 || t->tagId == TextClassWhitespace);
}

bool IsEmptyText(const Run* r) {
    const RunText* t = AsText(const_cast<Run*>(r));
    return t && t->length == 0;
}

int LineFeeds(const std::u16string& s) { return static_cast<int>(std::count(s.begin(), s.end(), u'\n')); }

std::u16string AfterLastLineFeed(const std::u16string& s) {
    size_t lf = s.rfind(u'\n');
    return lf == std::u16string::npos ? std::u16string() : s.substr(lf + 1);
}

// The characters a text run stands for in the source.
std::u16string SourceText(const RunText* t) {
    if (t->tagId == TextClassEntity)
        if (const char16_t* name = RunAuxAttrs::GetString(t->auxAttrs, AttrIds::TEXT_ENTITY_NAME, nullptr)) return name;
    return t->Text();
}

template <typename F>
struct Reverse : SmallTOCRunScanner {
    F f;
    explicit Reverse(F fn) : f(std::move(fn)) {}
    int ScanKind0(Run* r, int k, int l, void*) override { return f(r, k, l); }
    int ScanText(Run* r, int k, int l, void*) override { return f(r, k, l); }
    int ScanDirective(Run* r, int k, int l, void*) override { return f(r, k, l); }
    int ScanEmptyTag(Run* r, int k, int l, void*) override { return f(r, k, l); }
    int ScanInvalidMarkup(Run* r, int k, int l, void*) override { return f(r, k, l); }
    int ScanList(Run* r, int k, int l, void*) override { return f(r, k, l); }
    int ScanTag(Run* r, int k, int l, void*) override { return f(r, k, l); }
    int ScanObject(Run* r, int k, int l, void*) override { return f(r, k, l); }
};
template <typename F>
int WalkBackward(const RunRange& range, F f) {
    Reverse<F> s(std::move(f));
    return s.ScanReverse(range);
}

} // namespace

ReformatSource::ReformatSource(IHTMLFormatProfile* profile, const ITagRules* tagRules, const DocTypeSpec* docType)
    : profile_(profile), tagRules_(tagRules), docType_(docType) {}

void ReformatSource::ReadPreferences(bool ignoreInCellPreference) {
    ignoreInCell = ignoreInCellPreference;
    if (profile_) {
        profile_->GetIndentOptions(&indentOptions);
        profile_->GetIndentSize(&indentSize);
        profile_->GetTabSize(&tabSize);
    }
    indentDisabled = !(indentOptions & 1);
}

int ReformatSource::IndentWidth(const std::u16string& text) const {
    int width = 0;
    for (char16_t c : text) {
        if (c == u' ')
            ++width;
        else if (c == u'\t')
            width = tabSize > 0 ? (width / tabSize + 1) * tabSize : width + 1;
        else
            break;
    }
    return width;
}

// ---------------------------------------------------------------- line-break rules

void ReformatSource::GetRunBreaks(Run* run, TagLineBreaks& breaks, int32_t& indentContents) {
    breaks = TagLineBreaks{};
    indentContents = 0;
    if (!run || !profile_) return;
    if (run->kind == RunKindDirective) {
        auto* d = static_cast<RunDirective*>(run);
        std::u16string opening = run->tagId <= 1 ? u"<!" : run->tagId == 2 ? u"<?" : u"";
        profile_->GetDirectiveFormat(docType_, opening + d->text, &breaks);
        return;
    }
    if (run->kind != RunKindEmptyTag && run->kind != RunKindTag && run->kind != RunKindObject) return;
    const char16_t* name = nullptr;
    uint32_t flags = 0;
    profile_->GetRunTagFormat(docType_, run, &name, &flags, &breaks, &indentContents);
}

ReformatSource::Breaks ReformatSource::Group(Run* run, int group) {
    TagLineBreaks b;
    int32_t indent = 0;
    GetRunBreaks(run, b, indent);
    if (run && (run->formatState & FormatTolerant)) return {b.Min(group), b.Max(group)};
    return {b.Count(group), b.Count(group)};
}

Run* ReformatSource::PreviousNonBlankSibling(Run* run) {
    Run* s = run ? run->GetPreviousSibling() : nullptr;
    while (s && IsBlankText(s)) s = s->GetPreviousSibling();
    return s;
}

Run* ReformatSource::NextNonBlankSibling(Run* run) {
    Run* s = run ? run->GetNextSibling() : nullptr;
    while (s && IsBlankText(s)) s = s->GetNextSibling();
    return s;
}

Run* ReformatSource::PreviousNonEmptySibling(Run* run) {
    Run* s = run ? run->GetPreviousSibling() : nullptr;
    while (s && IsEmptyText(s)) s = s->GetPreviousSibling();
    return s;
}

Run* ReformatSource::NextNonEmptySibling(Run* run) {
    Run* s = run ? run->GetNextSibling() : nullptr;
    while (s && IsEmptyText(s)) s = s->GetNextSibling();
    return s;
}

ReformatSource::Breaks ReformatSource::ExpectedBreaksBefore(Run* p) {
    if (!p || !p->GetParent()) return {0, 0};
    RunPosition pos(p, 0);
    pos.SkipWhitespaceBackward();
    while (pos.run && pos.run->GetParent() && Has(pos.run, AttrIds::OMIT_START_TAG)) {
        if (pos.offset == 1)
            pos.offset = 0;
        else if (pos.offset == -1)
            pos.offset = kInnerEnd;
        RunPosition before = pos;
        pos.SkipWhitespaceBackward();
        if (pos.run == before.run && pos.offset == before.offset) break;
    }
    if (!pos.run || !pos.run->GetParent()) return {0, 0};
    if (Has(p, AttrIds::OMIT_START_TAG)) return {0, 0};
    Run* parent = p->GetParent();
    Run* prev = p->GetPreviousSibling();
    if (ignoreInCell && IsCell(parent) && (!prev || IsBlankText(prev) && prev->tagId == TextClassWhitespace)) return {0, 0};
    Breaks own = Group(p, TagLineBreaks::BeforeTag);
    Run* prevNonBlank = PreviousNonBlankSibling(p);
    Breaks other = prevNonBlank ? Group(prevNonBlank, TagLineBreaks::AfterTag) : Group(parent, TagLineBreaks::BeforeContents);
    return Max(own, other);
}

ReformatSource::Breaks ReformatSource::ExpectedBreaksAfter(Run* p) {
    if (!p) return {0, 0};
    Breaks r = Group(p, TagLineBreaks::AfterTag);
    for (Run* c = p; c && c->GetParent();) {
        Run* parent = c->GetParent();
        if ((!PreviousNonBlankSibling(c) || !c->GetNextSibling()) && IsBlankText(c) && ignoreInCell && IsCell(parent))
            return {0, 0};
        if (Run* next = NextNonBlankSibling(c)) return Max(r, Group(next, TagLineBreaks::BeforeTag));
        if (Has(parent, AttrIds::OMIT_END_TAG)) {
            c = parent;
            continue;
        }
        if (ignoreInCell && IsCell(parent)) return {0, 0};
        return Max(r, Group(parent, TagLineBreaks::AfterContents));
    }
    return r;
}

ReformatSource::Breaks ReformatSource::ExpectedBreaksBeforeEndTag(Run* x) {
    if (!x || !x->IsContainer()) return {0, 0};
    Breaks r{0, 0};
    if (Has(x, AttrIds::OMIT_END_TAG)) {
        for (Run* c = x; c;) {
            if (Run* next = NextNonBlankSibling(c)) {
                r = Group(next, TagLineBreaks::BeforeTag);
                break;
            }
            Run* parent = c->GetParent();
            if (!parent) break;
            if (Has(parent, AttrIds::OMIT_END_TAG)) {
                c = parent;
                continue;
            }
            if (!(ignoreInCell && IsCell(parent))) r = Group(parent, TagLineBreaks::AfterContents);
            break;
        }
    } else if (!(ignoreInCell && IsCell(x))) {
        r = Group(x, TagLineBreaks::AfterContents);
    }
    if (ignoreInCell && IsCell(x)) return r;
    // The last run of the content that might force a line break.
    Run* last = nullptr;
    RunRange content;
    content.Init(x, 1, x, kInnerEnd, 2);
    WalkBackward(content, [&](Run* run, int kind, int leaving) -> int {
        if (kind == RunKindText) {
            if (IsBlankText(run)) return 1;
            last = run;
            return 0;
        }
        if (kind == RunKindTag && !leaving && Has(run, AttrIds::OMIT_END_TAG)) return 1;
        if (kind == RunKindTag && leaving) return 1;
        last = run;
        return 0;
    });
    if (last) r = Max(r, Group(last, TagLineBreaks::AfterTag));
    return r;
}

std::pair<int, int> ReformatSource::ExpectedIndent(Run* run) {
    if (indentDisabled || !run) return {0, 0};
    int depth = 0;
    for (Run* a = run->GetParent(); a; a = a->GetParent()) {
        TagLineBreaks b;
        int32_t indent = 0;
        GetRunBreaks(a, b, indent);
        depth += indent ? 1 : 0;
    }
    int width = depth * indentSize;
    if (indentOptions & 2) width *= tabSize;
    return {depth, width};
}

// ---------------------------------------------------------------- white space before a run

bool ReformatSource::AnalyseWhiteSpaceBefore(Run* x, WhiteSpaceBefore& w) {
    w = WhiteSpaceBefore{};
    if (!x) return false;
    Run* root = x->GetRoot();
    if (!root) root = x;
    if (x == root)
        w.scanRange.Init(root, 1, root, kInnerEnd, 2);
    else if (x->kind == RunKindText)
        w.scanRange.Init(root, 1, x, -1, 2);
    else
        w.scanRange.Init(root, 1, x, 0, 2);
    bool lineFeedSeen = false;
    WalkBackward(w.scanRange, [&](Run* run, int kind, int leaving) -> int {
        if (kind == RunKindText) {
            std::u16string text = SourceText(AsText(run));
            for (size_t i = text.size(); i > 0; --i) {
                char16_t c = text[i - 1];
                if (IsBlank(c)) {
                    w.lineText.insert(w.lineText.begin(), c);
                    if (w.onlyBlank) w.blankText.insert(w.blankText.begin(), c);
                    if (c == u'\n' && run != x) lineFeedSeen = true;
                    continue;
                }
                if (lineFeedSeen || w.lineText.find(u'\n') != std::u16string::npos) {
                    if (run != x) {
                        w.onlyBlank = 0;
                        return 0;
                    }
                }
                w.lineText.clear();
                if (run == x) {
                    w.blankText.clear();
                } else {
                    // Content between the run and the previous line feed: the run
                    // does not start its line, and nothing further back matters.
                    w.onlyBlank = 0;
                    return 0;
                }
            }
            return 1;
        }
        if (kind == RunKindList) return 1;
        bool counts = !Has(run, AttrIds::OMIT_START_TAG) && !(Has(run, AttrIds::OMIT_END_TAG) && !leaving);
        if (counts) {
            w.onlyBlank = 0;
            if (w.lineText.find(u'\n') == std::u16string::npos) {
                w.lineText.clear();
                return 0;
            }
        }
        return w.lineText.find(u'\n') == std::u16string::npos ? 1 : 0;
    });
    w.indentText = w.lineText.find(u'\n') == std::u16string::npos ? std::u16string() : AfterLastLineFeed(w.lineText);
    w.indentWidth = IndentWidth(w.indentText);
    w.count = LineFeeds(w.blankText);
    return true;
}

// ---------------------------------------------------------------- formattability

bool ReformatSource::IsFormattable(Run* x) {
    if (!x) return true;
    if (x->formatState & NoFormatKnown) return !(x->formatState & NoFormatHere);
    uint32_t flags = 0;
    const char16_t* name = nullptr;
    if (profile_) profile_->GetTagNameAndFlags(docType_, x->tagId, &name, &flags);
    bool formattable;
    if (flags & TagContentsNotFormatted)
        formattable = false;
    else
        formattable = !(tagRules_ && (tagRules_->TagFlags(docType_, x->tagId) & (0x800 | 0x1000 | 0x2000)));
    bool above = false;
    if (Run* parent = x->GetParent()) {
        IsFormattable(parent);
        above = parent->formatState & (NoFormatHere | NoFormatAbove);
    }
    x->formatState = static_cast<uint8_t>((x->formatState & ~(NoFormatHere | NoFormatAbove)) | NoFormatKnown |
                                          (formattable ? 0 : NoFormatHere) | (above ? NoFormatAbove : 0));
    return formattable;
}

bool ReformatSource::InsideNoFormat(const RunPosition& position) {
    for (Run* c = position.GetContainer(); c; c = c->GetParent()) {
        if (!c->GetParent() && c->kind == RunKindList) return false;
        if (!(c->formatState & NoFormatKnown)) IsFormattable(c);
        return (c->formatState & (NoFormatHere | NoFormatAbove)) != 0;
    }
    return false;
}

void ReformatSource::ResetNoFormatCache(const RunRange& range) {
    constexpr uint8_t mask = NoFormatKnown | NoFormatHere | NoFormatAbove;
    auto clear = [](Run* r) { r->formatState = static_cast<uint8_t>(r->formatState & ~mask); };
    struct Clear : OneMethodRunScanner {
        int VisitRun(Run* r, int, int, void*) override {
            r->formatState = static_cast<uint8_t>(r->formatState & ~(NoFormatKnown | NoFormatHere | NoFormatAbove));
            return 1;
        }
    } scanner;
    scanner.Scan(range);
    for (Run* r = range.start.run; r; r = r->GetParent()) clear(r);
    for (Run* r = range.end.run; r; r = r->GetParent()) clear(r);
}

// ---------------------------------------------------------------- deficits

std::u16string ReformatSource::FinalInnerWhiteSpace(Run* x) {
    std::u16string blank;
    if (!x || !x->IsContainer()) return blank;
    RunRange content;
    content.Init(x, 1, x, kInnerEnd, 2);
    WalkBackward(content, [&](Run* run, int kind, int leaving) -> int {
        if (kind == RunKindText) {
            if (run->tagId == TextClassWhitespace) {
                blank.insert(0, AsText(run)->Text());
                return 1;
            }
            if (run->tagId == TextClassEntity || run->tagId == TextClassDoctypePlaceholder) return 0;
            std::u16string t = AsText(run)->Text();
            size_t i = t.size();
            while (i > 0 && IsBlank(t[i - 1])) --i;
            blank.insert(0, t.substr(i));
            return 0;
        }
        if (leaving) return 0;
        return kind == RunKindTag && Has(run, AttrIds::OMIT_END_TAG) ? 1 : 0;
    });
    return blank;
}

int ReformatSource::CountBreaksInFollowingBlanks(Run* p, Run* q) {
    if (!p && q && Has(q, AttrIds::OMIT_END_TAG)) {
        p = q->GetNextSibling();
        q = q->GetParent();
    }
    std::u16string blank;
    for (;;) {
        for (; p; p = p->GetNextSibling()) {
            RunText* t = AsText(p);
            if (!t || t->tagId == TextClassEntity) return LineFeeds(blank);
            if (t->tagId == TextClassWhitespace) {
                blank += t->Text();
                continue;
            }
            std::u16string s = t->Text();
            size_t i = 0;
            while (i < s.size() && IsBlank(s[i])) ++i;
            blank += s.substr(0, i);
            return LineFeeds(blank);
        }
        if (!q || !Has(q, AttrIds::OMIT_END_TAG)) break;
        p = q->GetNextSibling();
        q = q->GetParent();
    }
    return LineFeeds(blank);
}

int ReformatSource::BreakDeficitBefore(Run* run) {
    WhiteSpaceBefore w;
    AnalyseWhiteSpaceBefore(run, w);
    return w.count - ExpectedBreaksBefore(run).first;
}

int ReformatSource::BreakDeficitBeforeEndTag(Run* x) {
    return LineFeeds(FinalInnerWhiteSpace(x)) - ExpectedBreaksBeforeEndTag(x).first;
}

int ReformatSource::EndTagIndentDelta(Run* x) {
    if (!x || !x->IsContainer()) return 0;
    WhiteSpaceBefore w;
    AnalyseWhiteSpaceBefore(x, w);
    std::u16string final = FinalInnerWhiteSpace(x);
    int i = LineFeeds(final);
    if (Has(x, AttrIds::OMIT_END_TAG)) i += CountBreaksInFollowingBlanks(NextNonEmptySibling(x), x->GetParent());
    std::u16string e = AfterLastLineFeed(final);
    if (i <= 0 || w.indentText.empty()) return 0;
    return indentDisabled ? IndentWidth(e) : IndentWidth(e) - IndentWidth(w.indentText);
}

// ---------------------------------------------------------------- preparation

struct PrepareReformatScanner : OneMethodRunScanner {
    ReformatSource* source;
    int VisitRun(Run* run, int, int leaving, void*) override {
        source->PrepareRun(run, leaving);
        return 1;
    }
};

void ReformatSource::PrepareRun(Run* x, int leaving) {
    if (x->kind == RunKindList && !x->GetParent()) return;
    x->formatState = static_cast<uint8_t>(x->formatState & ~NeedsFormat);
    if (heuristicVersion != 3) return;
    if (markExisting) x->formatState |= FormatTolerant;
    x->formatState = static_cast<uint8_t>((x->formatState & ~WhitespaceChanged) | ExistedAtFormat);
    WhiteSpaceBefore w;
    AnalyseWhiteSpaceBefore(x, w);
    int own = w.indentWidth, breaks = w.count;
    int expected = ExpectedIndent(x).second;
    int parentSurplus = 0;
    Run* parent = x->GetParent();
    if (parent && parent->GetParent()) {
        WhiteSpaceBefore pw;
        AnalyseWhiteSpaceBefore(parent, pw);
        parentSurplus = std::max(0, pw.indentWidth - ExpectedIndent(parent).second);
    }
    bool container = x->IsContainer();
    if (!leaving || !container) {
        x->formatIndent = static_cast<int16_t>(std::max(0, own - expected - parentSurplus));
        int deficit = breaks - ExpectedBreaksBefore(x).first;
        x->formatBreaksBefore = static_cast<int16_t>(deficit);
        if (!keepOriginalBreaks) x->formatBreaksBeforeOrig = static_cast<int16_t>(deficit);
    } else if (x->kind == RunKindTag) {
        auto* tag = static_cast<RunTag*>(x);
        tag->endFormatIndent = 0;
        // The last text run with a line feed before the end tag, outside unformatted content.
        Run* found = nullptr;
        Run* root = x->GetRoot();
        RunRange before;
        before.Init(root ? root : x, 1, x, kInnerEnd, 2);
        WalkBackward(before, [&](Run* run, int kind, int) -> int {
            if (kind != RunKindText || run->tagId == TextClassEntity || run->tagId == TextClassDoctypePlaceholder) return 1;
            if (AsText(run)->Text().find(u'\n') == std::u16string::npos) return 1;
            if (InsideNoFormat(RunPosition(run, 0))) return 1;
            found = run;
            return 0;
        });
        if (found) {
            int endCol = IndentWidth(AfterLastLineFeed(AsText(found)->Text()));
            tag->endFormatIndent = static_cast<int16_t>(std::max(0, endCol - expected - parentSurplus));
        }
        int n = LineFeeds(FinalInnerWhiteSpace(x));
        int deficit = n - ExpectedBreaksBeforeEndTag(x).first;
        tag->endFormatBreaksBefore = static_cast<int16_t>(deficit);
        if (!keepOriginalBreaks) tag->endFormatBreaksBeforeOrig = static_cast<int16_t>(deficit);
    }
    if (RunText* t = AsText(x)) t->RecountFormatNonSpace();
}

void ReformatSource::PrepareRange(const RunRange& range) {
    PrepareReformatScanner scanner;
    scanner.source = this;
    scanner.Scan(range);
}

void ReformatSource::ResetRunsExisted(const RunRange& range, bool value, bool alsoTolerant) {
    struct Reset : OneMethodRunScanner {
        bool value, tolerant;
        int VisitRun(Run* r, int, int, void*) override {
            uint8_t bits = tolerant ? (ExistedAtFormat | FormatTolerant) : ExistedAtFormat;
            r->formatState = value ? static_cast<uint8_t>(r->formatState | bits) : static_cast<uint8_t>(r->formatState & ~bits);
            return 1;
        }
    } scanner;
    scanner.value = value;
    scanner.tolerant = alsoTolerant;
    scanner.Scan(range);
}
