#include "DocumentModel/ServerMarkupMatch.h"

#include "DocumentModel/Lexer.h"
#include "DocumentModel/Run.h"
#include "DocumentModel/ServerMarkup.h"
#include "TextUtil.h"

#include <string>

namespace {

// Hands ReadName the characters of a bounded text and remembers where it is.
class BoundedGetter : public HTMLParser::ICharGetter {
public:
    BoundedGetter(const char16_t* text, int64_t at, int64_t count) : text_(text), at_(at), count_(count) {}
    char16_t GetChar() override { return at_ < count_ ? text_[at_++] : kEndOfInput; }
    int64_t Position() const { return at_; }

private:
    const char16_t* text_;
    int64_t at_, count_;
};

bool IsAsciiAlnum(char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
}

bool IsGfName(std::u16string_view name) {
    return name.size() > 2 && dmtext::Lower(name[0]) == u'g' && dmtext::Lower(name[1]) == u'f';
}

bool Continues(const char16_t* text, int64_t at, int64_t count, std::u16string_view literal, bool ignoreCase) {
    if (count - at < static_cast<int64_t>(literal.size())) return false;
    for (size_t k = 0; k < literal.size(); ++k) {
        char16_t a = text[at + static_cast<int64_t>(k)], b = literal[k];
        if (ignoreCase ? dmtext::Lower(a) != dmtext::Lower(b) : a != b) return false;
    }
    return true;
}

// From j, the position of the '>' that closes a tag's text (quoted parts and,
// in application-server tags, "<!--- --->" comments read whole); -1 when the
// text ends first.
int64_t RawTagEnd(const char16_t* text, int64_t j, int64_t count, bool serverComments) {
    char16_t quote = 0;
    int comments = 0;
    for (; j < count; ++j) {
        char16_t c = text[j];
        if (serverComments && !quote && c == u'<' && Continues(text, j + 1, count, u"!---", false)) {
            j += 4;
            ++comments;
            continue;
        }
        if (serverComments && comments > 0 && !quote && c == u'-' && Continues(text, j + 1, count, u"-->", false)) {
            j += 3;
            --comments;
            continue;
        }
        if (quote) {
            if (c == quote) quote = 0;
        } else if (comments == 0) {
            if (c == u'>') return j;
            if (c == u'"' || c == u'\'') quote = c;
        }
    }
    return -1;
}

int64_t MatchTag(const char16_t* text, int64_t i, int64_t count, int depth) {
    // Nesting deeper than any real page is not taken as server markup.
    if (depth > 32 || i + 1 >= count || text[i] != u'<') return 0;
    BoundedGetter getter(text, i + 2, count);
    std::u16string name;
    char16_t stop = HTMLParser::ReadName(text[i + 1], name, getter, false);
    if (name.empty()) return 0;
    const AdditionalTagDefinition* def = FindAdditionalTagDefinition(name);
    bool take = def ? def->detect_in_attribute : (name[0] == u'@' || IsGfName(name));
    if (!take) return 0;
    // The character that ended the name was read already.
    int64_t after = stop == kEndOfInput ? count : getter.Position() - 1;
    int64_t close = RawTagEnd(text, after, count, IsGfName(name));
    if (close < 0) return 0;
    int64_t j = close + 1;
    if (!def || def->isEmpty) return j - i;
    // Content up to the matching end tag, quotes respected and nested server
    // tags whole.
    std::u16string endName = u"/" + dmtext::LowerCopy(name);
    char16_t quote = 0;
    while (j < count) {
        char16_t c = text[j];
        if (quote) {
            if (c == quote) quote = 0;
            ++j;
            continue;
        }
        if (c == u'"' || c == u'\'') {
            quote = c;
            ++j;
            continue;
        }
        if (c == u'<') {
            int64_t nameEnd = j + 1 + static_cast<int64_t>(endName.size());
            if (Continues(text, j + 1, count, endName, true) &&
                !(nameEnd < count && IsAsciiAlnum(text[nameEnd]))) {
                for (int64_t k = nameEnd; k < count; ++k)
                    if (text[k] == u'>') return k + 1 - i;
                return 0;
            }
            if (int64_t nested = MatchTag(text, j, count, depth + 1)) {
                j += nested;
                continue;
            }
        }
        ++j;
    }
    return 0;
}

// After the opening '#' at i: 1 with *end just past the closing '#', 2 when
// the text ends inside the expression, 0 when this is no expression.
int ReadExpression(const char16_t* text, int64_t i, int64_t count, int depth, int64_t* end) {
    if (depth > 32) return 0;
    dmtext::ExpressionNesting nest;
    for (int64_t j = i + 1;; ++j) {
        if (j >= count) {
            *end = count;
            return 2;
        }
        char16_t c = text[j];
        if (c == u'#' && !nest.Quoted()) {
            if (nest.paren == 0) {
                *end = j + 1;
                return 1;
            }
            int64_t nestedEnd = 0;
            int r = ReadExpression(text, j, count, depth + 1, &nestedEnd);
            if (r == 2) {
                *end = count;
                return 2;
            }
            if (r == 0) return 0;
            j = nestedEnd - 1;
            continue;
        }
        if (nest.Refuses(c)) return 0;
        nest.Feed(c);
    }
}

} // namespace

int64_t MatchServerTagAt(const char16_t* text, int64_t i, int64_t count) {
    return text ? MatchTag(text, i, count, 0) : 0;
}

int64_t MatchServerExpressionAt(const Run* context, const char16_t* text, int64_t i, int64_t count) {
    if (!text || i >= count || text[i] != u'#' || !InServerOutputContent(context)) return 0;
    int64_t end = 0;
    return ReadExpression(text, i, count, 0, &end) ? end - i : 0;
}

bool InServerOutputContent(const Run* run) {
    if (!run) return false;
    if (run->kind == RunKindTag || run->kind == RunKindEmptyTag || run->kind == RunKindObject)
        if (IsGfmlTagId(run->tagId)) return true;
    for (const Run* r = run; r; r = r->GetParent()) {
        if (r->kind != RunKindTag && r->kind != RunKindObject) continue;
        const char16_t* name = TagNameFromId(r->tagId);
        if (name && (dmtext::EqualNoCase(name, u"gfoutput") || dmtext::EqualNoCase(name, u"gfmail"))) return true;
    }
    return false;
}
