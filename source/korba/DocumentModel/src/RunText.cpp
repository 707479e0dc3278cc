#include "DocumentModel/Run.h"

#include "SmallBlocks.h"
#include "TextUtil.h"

#include <cstring>

namespace {
constexpr uint32_t kTextChangeClears = 0x1 | 0x8;
}

RunText::RunText() : Run(RunKindText, TextClassWhitespace, nullptr, nullptr, 1) {}

RunText::RunText(const RunText& source, int deep, uint32_t generation, uint8_t pinCount_)
    : Run(source, deep, generation, pinCount_) {
    if (deep) {
        if (source.length > 0 && EnsureCapacity(source.length)) {
            std::memcpy(text, source.text, static_cast<size_t>(source.length) * sizeof(char16_t));
            text[source.length] = 0;
            length = source.length;
        }
        RunAuxAttrs::Assign(auxAttrs, source.auxAttrs);
    }
}

namespace {
// Text buffers come from the small-block heap: most text runs are short, and a
// parse makes and a tree's destruction drops one buffer for every one of them.
char16_t* AllocText(int64_t units) {
    size_t words = (static_cast<size_t>(units) * sizeof(char16_t) + sizeof(uint64_t) - 1) / sizeof(uint64_t);
    return reinterpret_cast<char16_t*>(dmheap::AllocWords(words));
}
void FreeText(char16_t* text) { dmheap::FreeWords(reinterpret_cast<uint64_t*>(text)); }
} // namespace

RunText::~RunText() {
    FreeText(text);
    text = nullptr;
    length = capacity = 0;
}

char16_t* RunText::EnsureCapacity(int64_t n) {
    if (text && capacity >= n) return text;
    char16_t* grown = AllocText(n + 33);
    if (!grown) return nullptr;
    if (text)
        std::memcpy(grown, text, static_cast<size_t>(capacity + 1) * sizeof(char16_t));
    else
        grown[0] = 0;
    FreeText(text);
    text = grown;
    capacity = n + 32;
    return text;
}

void RunText::Reclassify() {
    if (tagId != TextClassContent && tagId != TextClassWhitespace) return;
    for (int64_t i = 0; i < length; ++i) {
        if (!dmtext::IsMarkupSpace(text[i])) {
            tagId = TextClassContent;
            return;
        }
    }
    tagId = TextClassWhitespace;
}

int64_t RunText::InsertText(int64_t offset, const char16_t* chars, int64_t count) {
    if (count < 0) count = static_cast<int64_t>(dmtext::Length(chars));
    if (offset < 0) offset = length;
    if (count <= 0 || !chars) return count < 0 ? count : 0;
    stateFlags &= ~kTextChangeClears;
    if (offset > length) return 0;
    if (!EnsureCapacity(length + count)) return 0;
    std::memmove(text + offset + count, text + offset, static_cast<size_t>(length - offset + 1) * sizeof(char16_t));
    std::memcpy(text + offset, chars, static_cast<size_t>(count) * sizeof(char16_t));
    length += count;
    Reclassify();
    return count;
}

int64_t RunText::PrependText(const char16_t* string) { return InsertText(0, string, -1); }

int64_t RunText::DeleteText(int64_t offset, int64_t count) {
    if (offset < 0 || offset > length) return 0;
    stateFlags &= ~kTextChangeClears;
    int64_t rest = length - offset;
    if (count < 0) count = rest;
    if (count <= 0 || count > rest) return 0;
    std::memmove(text + offset, text + offset + count, static_cast<size_t>(rest - count + 1) * sizeof(char16_t));
    length -= count;
    Reclassify();
    return count;
}

int64_t RunText::GetTextSpan(int64_t offset, const char16_t** outChars, int64_t count) const {
    if (length <= 0 || !text) {
        if (outChars) *outChars = nullptr;
        return 0;
    }
    int64_t start = offset >= 0 && offset <= length ? offset : length;
    if (outChars) *outChars = text + start;
    return count >= 0 && start + count <= length ? count : length - start;
}

int64_t RunText::CountCharsAfter(int64_t offset) const {
    if (offset < 0 || offset >= length) return 0;
    return length - offset;
}

void RunText::GetText(std::u16string& out) const { out = Text(); }

int64_t RunText::CountNonSpace() const {
    int64_t n = 0;
    for (int64_t i = 0; i < length; ++i)
        if (!dmtext::IsMarkupSpace(text[i])) ++n;
    return n;
}

int64_t RunText::RecountFormatNonSpace() {
    int64_t previous = nonSpaceCount;
    nonSpaceCount = CountNonSpace();
    return previous;
}

int64_t RunText::AdvanceOffset(int64_t offset, int64_t step) const {
    if (offset < 0) return -1;
    int64_t r = offset + step + (step < 0 ? 1 : 0);
    return r >= 0 && r < length ? r : -1;
}

bool RunText::IsWhitespaceBefore(int64_t offset) const {
    if (offset <= 0 || IsWhitespaceOnly()) return true;
    if (offset - 1 >= length) return false;
    for (int64_t i = 0; i < offset; ++i)
        if (!dmtext::IsMarkupSpace(text[i])) return false;
    return true;
}

bool RunText::IsWhitespaceAfter(int64_t index) const {
    if (index < -1) return false;
    if (index + 1 >= length || IsWhitespaceOnly()) return true;
    for (int64_t i = index + 1; i < length; ++i)
        if (!dmtext::IsMarkupSpace(text[i])) return false;
    return true;
}

int64_t RunText::NextWord(int64_t& cursor, const char16_t** outStart, char16_t* outCharAtCursor,
                          char16_t* outCharAfter) const {
    static const char16_t empty[1] = {0};
    const char16_t* base = text ? text : empty;
    if (cursor < 0 || cursor >= length) {
        cursor = -1;
        if (outStart) *outStart = base + length;
        if (outCharAtCursor) *outCharAtCursor = 0;
        if (outCharAfter) *outCharAfter = 0;
        return 0;
    }
    if (outCharAtCursor) *outCharAtCursor = base[cursor];
    while (cursor < length && dmtext::IsMarkupSpace(base[cursor])) ++cursor;
    if (outStart) *outStart = base + cursor;
    int64_t start = cursor;
    while (cursor < length && !dmtext::IsMarkupSpace(base[cursor]) && base[cursor] != u'-') ++cursor;
    char16_t after = cursor < length ? base[cursor] : 0;
    if (after == u'-') ++cursor;  // a hyphen that ends the word belongs to it
    if (outCharAfter) *outCharAfter = after;
    return cursor - start;
}

bool RunText::IsEntity(const char16_t* name) const {
    if (tagId != TextClassEntity || !name) return false;
    const char16_t* entity = RunAuxAttrs::GetString(auxAttrs, AttrIds::TEXT_ENTITY_NAME, nullptr);
    return entity && dmtext::EqualNoCase(entity, name);
}

bool RunText::IsJoinedToText() const {
    if (length <= 0) return false;
    auto hasContent = [](const Run* r) {
        const RunText* t = AsText(r);
        return t->length > 0 && !t->IsWhitespaceOnly();
    };
    bool before = false, after = false;
    for (Run* r = GetPreviousSibling(); r && r->kind == RunKindText; r = r->GetPreviousSibling())
        if (hasContent(r)) {
            before = true;
            break;
        }
    for (Run* r = GetNextSibling(); r && r->kind == RunKindText; r = r->GetNextSibling())
        if (hasContent(r)) {
            after = true;
            break;
        }
    return IsWhitespaceOnly() ? before && after : before || after;
}

// ---------------------------------------------------------------- directives, invalid markup

namespace {

int64_t InsertInto(Run& run, std::u16string& s, int64_t offset, const char16_t* string) {
    size_t n = dmtext::Length(string);
    if (n == 0) return 0;
    if (offset < 0 || offset >= static_cast<int64_t>(s.size())) {
        s.append(string, n);
    } else {
        run.stateFlags &= ~kTextChangeClears;
        s.insert(static_cast<size_t>(offset), string, n);
    }
    return static_cast<int64_t>(n);
}

int64_t DeleteFrom(Run& run, std::u16string& s, int64_t offset, int64_t count) {
    int64_t size = static_cast<int64_t>(s.size());
    if (offset < 0 || offset > size) offset = size;
    if (count < 0 || offset + count > size) count = size - offset;
    if (count > 0) {
        run.stateFlags &= ~kTextChangeClears;
        s.erase(static_cast<size_t>(offset), static_cast<size_t>(count));
    }
    return count;
}

} // namespace

RunDirective::RunDirective() : Run(RunKindDirective, 0, nullptr, nullptr, 1) {}

RunDirective::RunDirective(const RunDirective& source, int deep, uint32_t generation, uint8_t pinCount_)
    : Run(source, deep, generation, pinCount_) {
    if (deep) text = source.text;
}

RunDirective::~RunDirective() = default;

int64_t RunDirective::InsertText(int64_t offset, const char16_t* string) {
    return InsertInto(*this, text, offset, string);
}

int64_t RunDirective::DeleteText(int64_t offset, int64_t count) { return DeleteFrom(*this, text, offset, count); }

int64_t RunDirective::GetTextSpan(int64_t offset, const char16_t** outChars, int64_t count) const {
    int64_t size = static_cast<int64_t>(text.size());
    if (size <= 0) {
        if (outChars) *outChars = nullptr;
        return 0;
    }
    int64_t start = offset >= 0 && offset <= size ? offset : size;
    if (outChars) *outChars = text.data() + start;
    return count >= 0 && start + count <= size ? count : size - start;
}

int64_t RunDirective::CountCharsAfter(int64_t offset) const {
    int64_t size = static_cast<int64_t>(text.size());
    return offset < 0 || offset >= size ? 0 : size - offset;
}

RunInvalidMarkup::RunInvalidMarkup() : Run(RunKindInvalidMarkup, 0, nullptr, nullptr, 1) {}

RunInvalidMarkup::RunInvalidMarkup(const RunInvalidMarkup& source, int deep, uint32_t generation,
                                   uint8_t pinCount_)
    : Run(source, deep, generation, pinCount_) {
    if (deep) {
        text = source.text;
        code = source.code;
        message = source.message;
    }
}

int64_t RunInvalidMarkup::InsertText(int64_t offset, const char16_t* string) {
    return InsertInto(*this, text, offset, string);
}

int64_t RunInvalidMarkup::DeleteText(int64_t offset, int64_t count) {
    return DeleteFrom(*this, text, offset, count);
}

void RunInvalidMarkup::SetMessage(const char16_t* string) {
    message.clear();
    for (size_t i = 0, n = dmtext::Length(string); i < n; ++i) {
        char16_t c = string[i];
        bool printable = c >= 0x20 && c != 0x7F && !(c >= 0x80 && c < 0xA0) && !(c >= 0xD800 && c <= 0xDFFF);
        if (printable) message.push_back(c);
    }
}

// ---------------------------------------------------------------- line breaks for the formatter

#include "DocumentModel/RunPosition.h"

namespace {
bool IsBreakSpace(char16_t c) { return c == u'\t' || (c != u'\n' && dmtext::IsCSpace(c)) || c == 0x3000; }
} // namespace

bool RunText::MoveLineBreakToStart(int64_t* outBreakLength, bool pullFromNext, RunRange* positions) {
    if (length <= 0) return false;
    int64_t a = -1;
    for (int64_t i = 0; i < length; ++i)
        if (text[i] == u'\n') {
            a = i;
            break;
        }
    if (a >= 0) {
        int64_t b = a;
        while (b + 1 < length && text[b + 1] != u'\n' && IsBreakSpace(text[b + 1])) ++b;
        int64_t breakLength = b - a + 1;
        std::u16string s = Text();
        std::u16string rebuilt = s.substr(static_cast<size_t>(a), static_cast<size_t>(breakLength));
        if (a > 0) {
            rebuilt += s.substr(0, static_cast<size_t>(a));
            rebuilt += u' ';
        }
        rebuilt += s.substr(static_cast<size_t>(b + 1));
        DeleteText(0, -1);
        InsertText(0, rebuilt.data(), static_cast<int64_t>(rebuilt.size()));
        if (outBreakLength) *outBreakLength = breakLength;
        // Characters before the break now follow it; the break itself leads.
        auto adjust = [&](RunPosition& p) {
            if (p.run != this || p.offset < 0) return;
            if (p.offset < a)
                p.offset += breakLength;
            else if (p.offset <= b)
                p.offset = breakLength;
            else if (a > 0)
                p.offset += 1;
        };
        if (positions) {
            adjust(positions->start);
            adjust(positions->end);
        }
        return true;
    }
    if (!pullFromNext) return false;
    RunText* n = AsText(GetNextSibling());
    if (!n || n->length <= 0) return false;
    int64_t span = 0;
    while (span < n->length) {
        char16_t c = n->text[span];
        if (c != u'\n' && !IsBreakSpace(c)) break;
        ++span;
        if (c == u'\n') break;
    }
    if (span == 0) return false;
    std::u16string moved(n->text, static_cast<size_t>(span));
    n->DeleteText(0, span);
    n->InsertText(0, u" ", 1);
    InsertText(0, moved.data(), span);
    if (outBreakLength) *outBreakLength = span;
    auto adjust = [&](RunPosition& p) {
        if (p.offset < 0) return;
        if (p.run == n)
            p.offset = p.offset > span ? p.offset - (span - 1) : 1;
        else if (p.run == this)
            p.offset += span;
    };
    if (positions) {
        adjust(positions->start);
        adjust(positions->end);
    }
    return true;
}
