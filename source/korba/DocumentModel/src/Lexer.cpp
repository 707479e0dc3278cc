#include "DocumentModel/Lexer.h"

#include "DocumentModel/NeighbourServices.h"
#include "DocumentModel/ServerMarkup.h"
#include "TextUtil.h"

#include <algorithm>
#include <new>

namespace HTMLParser {

namespace {

constexpr char16_t kEOF = kEndOfInput;
const char16_t kLexerSpecialChars[] = u"#<>\"'&/";

bool IsAsciiLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
bool IsAsciiDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool IsAsciiAlnum(char16_t c) { return IsAsciiLetter(c) || IsAsciiDigit(c); }
bool IsLetter(char16_t c) { return c >= 128 ? c != kEOF : IsAsciiLetter(c); }

bool IsWhite(char16_t c) { return dmtext::IsReaderSpace(c); }

bool IsQuote(char16_t c) { return c == u'"' || c == u'\''; }

bool EndsWithNoCase(const std::u16string& s, std::u16string_view tail) {
    return s.size() >= tail.size() && dmtext::EqualNoCase(std::u16string_view(s).substr(s.size() - tail.size()), tail);
}

bool IsGfmlName(const std::u16string& name) {
    return name.size() > 2 && dmtext::Lower(name[0]) == u'g' && dmtext::Lower(name[1]) == u'f';
}

std::u16string ToLower(const std::u16string& s) { return dmtext::LowerCopy(s); }

} // namespace

namespace {

// The ASCII part of the name classes by table: tag and attribute names are
// read a character at a time.
enum : uint8_t { kNameStartBit = 1, kNameCharBit = 2 };
struct NameClassTable {
    uint8_t bits[128];
    constexpr NameClassTable() : bits() {
        for (int c = 0; c < 128; ++c) {
            bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
            bool digit = c >= '0' && c <= '9';
            if (letter || c == '$' || c == ':' || c == '@' || c == '_') bits[c] |= kNameStartBit;
            if (letter || digit || c == '-' || c == '.' || c == ':' || c == '_') bits[c] |= kNameCharBit;
        }
    }
};
constexpr NameClassTable kNameClasses{};

} // namespace

namespace {

inline bool NameStart(char16_t c) { return c < 128 ? (kNameClasses.bits[c] & kNameStartBit) != 0 : c != kEOF; }
inline bool NameChar(char16_t c) { return c < 128 ? (kNameClasses.bits[c] & kNameCharBit) != 0 : c != kEOF; }

} // namespace

bool IsNameStart(char16_t c) { return NameStart(c); }

bool IsNameChar(char16_t c) { return NameChar(c); }

namespace {

// ReadName over any source of characters: the lexer reads its tag names
// straight from its input rather than through a getter's virtual call.
template <typename Get>
char16_t ReadNameFrom(char16_t current, std::u16string& name, Get&& get, bool allowSlash) {
    name.clear();
    auto isChar = [allowSlash](char16_t c) { return IsNameChar(c) || (allowSlash && (c == u'/' || c == u'\\')); };
    if (!IsNameStart(current) && !(allowSlash && (current == u'/' || current == u'\\'))) return current;
    name.push_back(current);
    char16_t c = get();
    while (isChar(c)) {
        name.push_back(c);
        c = get();
    }
    if (c == name[0] && (c == u'$' || c == u'@')) {
        name.push_back(c);
        c = get();
    }
    return c;
}

} // namespace

char16_t ReadName(char16_t current, std::u16string& name, ICharGetter& getter, bool allowSlash) {
    return ReadNameFrom(current, name, [&getter] { return getter.GetChar(); }, allowSlash);
}

std::u16string TagNameFromText(const char16_t* text, bool allowSlash) {
    if (!text) return {};
    if (*text == u'<') ++text;
    if (*text == u'/') ++text;
    StringCharGetter getter(text);
    std::u16string name;
    ReadName(getter.GetChar(), name, getter, allowSlash);
    return name;
}

char16_t ParserCharGetter::GetChar() { return lexer_.Next(); }

char16_t Lexer::NextOther() {
    if (!pushback_.empty()) {
        char16_t c = pushback_.back();
        pushback_.pop_back();
        return c;
    }
    if (span_.cursor) {
        const char16_t* at = *span_.cursor;
        if (at < *span_.end && *at > 13 && *at != kEndOfInput) {
            *span_.cursor = at + 1;
            return *at;
        }
    }
    if (detached_ || !source_) return kEndOfInput;
    return source_(sourceObject_);
}

// ---------------------------------------------------------------- the lexer object

Lexer::Lexer(IHTMLParserContext* context, LexerOptions options)
    : context_(context), options_(options), directives_(&DirectiveStartTable()) {
    DirectiveStartTable().RegisterSpecialChars(kLexerSpecialChars);
    if (!context_ || context_->finished) {
        detached_ = 1;
        return;
    }
    TakeSource();
    context_->SetListener(&Lexer::OnCharSourceChanged, this);
}

Lexer::~Lexer() {
    if (!detached_ && context_) context_->ClearListener();
}

void Lexer::TakeSource() {
    source_ = context_->charSource;
    sourceObject_ = context_->charSourceObject;
    span_ = context_->charSpan;
}

void Lexer::OnCharSourceChanged(IHTMLParserContext* context, void* self) {
    auto* lexer = static_cast<Lexer*>(self);
    if (context->finished) {
        lexer->detached_ = 1;
        lexer->source_ = nullptr;
        lexer->span_ = {};
        return;
    }
    lexer->TakeSource();
}

bool Lexer::Unget(const char16_t* chars, size_t count) {
    try {
        for (size_t i = count; i > 0; --i)
            if (chars[i - 1] != kEOF) pushback_.push_back(chars[i - 1]);
    } catch (const std::bad_alloc&) {
        pushback_.clear();
        return false;
    }
    if (context_ && context_->finished) {
        detached_ = 1;
        span_ = {};
    }
    return true;
}

bool Lexer::Continues(const std::u16string& literal, bool ignoreCase, bool consume) {
    std::u16string read;
    bool match = true;
    for (char16_t want : literal) {
        char16_t c = Next();
        if (c == kEOF) {
            match = false;
            break;
        }
        read.push_back(c);
        if (ignoreCase ? dmtext::Lower(c) != dmtext::Lower(want) : c != want) {
            match = false;
            break;
        }
    }
    if (!match || !consume) Unget(read);
    return match && !literal.empty();
}

bool Lexer::MatchLiteral(char16_t current, const std::u16string& literal, bool peekOnly, bool caseSensitive) {
    if (literal.empty()) return false;
    if (caseSensitive ? current != literal[0] : dmtext::Lower(current) != dmtext::Lower(literal[0])) return false;
    return Continues(literal.substr(1), !caseSensitive, !peekOnly) || literal.size() == 1;
}

bool Lexer::FindAhead(const std::u16string& literal, bool ignoreCase) {
    if (literal.empty()) return false;
    std::u16string read;
    bool found = false;
    for (;;) {
        char16_t c = Next();
        if (c == kEOF) break;
        read.push_back(c);
        if (read.size() >= literal.size()) {
            std::u16string_view window = std::u16string_view(read).substr(read.size() - literal.size());
            if (ignoreCase ? dmtext::EqualNoCase(window, literal) : window == literal) {
                found = true;
                break;
            }
        }
    }
    Unget(read);
    return found;
}

template <class Keep>
std::u16string_view Lexer::TakeSpanWhile(Keep&& keep) {
    if (!span_.cursor || !pushback_.empty()) return {};
    const char16_t* start = *span_.cursor;
    const char16_t* end = *span_.end;
    const char16_t* p = start;
    while (p < end) {
        char16_t c = *p;
        if (c <= 13 || c == kEOF || !keep(c)) break;
        ++p;
    }
    *span_.cursor = p;
    return {start, static_cast<size_t>(p - start)};
}

char16_t Lexer::ReadTagName(char16_t current, std::u16string& name) {
    name.clear();
    if (!NameStart(current)) return current;
    name.push_back(current);
    char16_t c;
    for (;;) {
        name += TakeSpanWhile([](char16_t ch) { return NameChar(ch); });
        c = Next();
        if (!NameChar(c)) break;
        name.push_back(c);
    }
    if (c == name[0] && (c == u'$' || c == u'@')) {
        name.push_back(c);
        c = Next();
    }
    return c;
}

bool Lexer::AddTextChar(char16_t c) { return context_->AddTextCharacters(&c, 1); }

bool Lexer::FlushPlainText() {
    bool ok = context_->AddTextCharacters(plainText_, plainCount_);
    plainCount_ = 0;
    return ok;
}

bool Lexer::TakePlainSpan(bool serverMarkup, bool& stopped) {
    stopped = false;
    if (detached_) return false;
    if (plainStopsFor_ != (serverMarkup ? 1 : 2)) {
        // The ASCII characters that end a stretch: those the text state looks
        // at, and the first characters of directives.
        plainStopsFor_ = serverMarkup ? 1 : 2;
        for (char16_t c = 0; c < 128; ++c)
            plainStops_[c] = c <= 13 || c == u'<' || c == u'&' || c == u']' || c == u'#' ||
                             (otherStarts_ && serverMarkup && directives_->RootHasEntry(c));
    }
    std::u16string_view text = TakeSpanWhile([this](char16_t c) { return c >= 128 || !plainStops_[c]; });
    if (text.empty()) return false;
    // What was gathered one by one goes first, so that the order holds.
    if ((plainCount_ && !FlushPlainText()) || !context_->AddTextCharacters(text.data(), text.size())) stopped = true;
    return true;
}

// ---------------------------------------------------------------- server directives

const ThirdPartyDirective* Lexer::MatchDirective(char16_t first, bool inAttribute, std::u16string& text) {
    const ThirdPartyDirectiveList& table = *directives_;
    uint16_t node = 0;
    std::u16string buffer;
    const ThirdPartyDirective* match = nullptr;
    size_t matchLength = 0;
    char16_t x = first;
    char16_t stop = kEOF;
    for (;;) {
        uint16_t next = x < 128 ? table.Node(node).next[x] : 0;
        if (!next) {
            stop = buffer.empty() ? kEOF : x;
            break;
        }
        node = next;
        buffer.push_back(x);
        const ThirdPartyDirective* d = table.DefinitionFor(node, serverModel_);
        if (d && (inAttribute ? d->detect_in_attribute : !d->detect_in_attribute_only)) {
            match = d;
            matchLength = buffer.size();
        }
        x = Next();
        if (x == kEOF) break;
    }
    // Longest match: give back what was read after the matched start string.
    if (stop != kEOF) Unget1(stop);
    size_t keep = match ? matchLength : 1;
    if (buffer.size() > keep) Unget(buffer.data() + keep, buffer.size() - keep);
    if (!match) return nullptr;
    buffer.resize(matchLength);
    if (ReadDirectiveBody(*match, buffer, Next())) {
        text = std::move(buffer);
        return match;
    }
    Unget(buffer.data() + 1, buffer.size() - 1);
    return nullptr;
}

bool Lexer::ReadDirectiveBody(const ThirdPartyDirective& def, std::u16string& buffer, char16_t c) {
    static const std::u16string lockEnd = u"<vx:endlock>";
    std::u16string t;
    size_t endPosition = std::u16string::npos;
    bool inBlock = false, escaped = false, aborted = false;
    std::u16string blockEnd;
    const std::u16string& end = def.endString;
    auto continuesAt = [this](char16_t first, const std::u16string& s, bool ignoreCase) {
        if (s.empty()) return false;
        if (ignoreCase ? dmtext::Lower(first) != dmtext::Lower(s[0]) : first != s[0]) return false;
        return s.size() == 1 || Continues(s.substr(1), ignoreCase, false);
    };
    while (c != kEOF) {
        t.push_back(c);
        bool blockOpened = false;
        if (!inBlock) {
            if (c < 128 && def.blockStarts[c]) {
                const std::u16string* best = nullptr;
                for (const auto& [start, stopString] : def.quotedBlocks)
                    if (!start.empty() && start[0] == c && continuesAt(c, start, false) &&
                        (!best || start.size() > best->size()))
                        best = &start;
                if (best) {
                    inBlock = blockOpened = true;
                    escaped = false;
                    blockEnd = def.quotedBlocks.at(*best);
                    if (best->size() > 1 &&
                        (end.empty() || best->find(end) == std::u16string::npos ||
                         best->find(lockEnd) != std::u16string::npos)) {
                        Continues(best->substr(1), false, true);
                        t += best->substr(1);
                    }
                }
            }
        } else if (blockEnd.empty()) {
            if (c == u'\n' || c == u'\r') inBlock = false;
        } else if (blockEnd.size() == 1) {
            if (escaped)
                escaped = false;
            else if (c == u'\\')
                escaped = true;
            else if (c == blockEnd[0])
                inBlock = false;
        } else if (continuesAt(c, blockEnd, false)) {
            inBlock = false;
            if (blockEnd.find(lockEnd) == std::u16string::npos) {
                Continues(blockEnd.substr(1), false, true);
                t += blockEnd.substr(1);
                size_t at = !end.empty() ? blockEnd.find(end) : std::u16string::npos;
                if (endPosition == std::u16string::npos && at != std::u16string::npos)
                    endPosition = t.size() - blockEnd.size() + at + end.size();
            }
        }
        if (!blockOpened && continuesAt(c, end, false)) {
            bool giveBack = inBlock && !blockEnd.empty() && end.find(blockEnd) != std::u16string::npos;
            if (!giveBack) {
                Continues(end.substr(1), false, true);
                t += end.substr(1);
            }
            if (endPosition == std::u16string::npos) endPosition = t.size() - (giveBack ? 1 : end.size()) + end.size();
            if (!inBlock || blockEnd.empty()) {
                buffer += t;
                return true;
            }
        } else if (!blockOpened && continuesAt(c, lockEnd, true)) {
            std::u16string rest;
            for (size_t i = 1; i < lockEnd.size(); ++i) rest.push_back(Next());
            t += rest;
            aborted = true;
            break;
        }
        c = Next();
    }
    if (endPosition != std::u16string::npos && endPosition <= t.size()) {
        Unget(t.data() + endPosition, t.size() - endPosition);
        buffer.append(t, 0, endPosition);
        return true;
    }
    if (def.end_string_optional && !aborted) {
        buffer += t;
        return true;
    }
    Unget(t);
    return false;
}

// ---------------------------------------------------------------- server expressions

// Reads an expression after its opening '#'. Returns 1 with the closing '#'
// consumed, 2 when the input ended inside it, 0 when it is no expression (all
// read is given back). out receives "#" and the text (not the closing '#').
int Lexer::ReadServerExpression(std::u16string& out) { return ReadServerExpression(out, 0); }

int Lexer::ReadServerExpression(std::u16string& out, int depth) {
    // Nesting deeper than any real expression is taken as plain text.
    constexpr int kMaxNesting = 32;
    if (depth > kMaxNesting) return 0;
    std::u16string e = u"#";
    dmtext::ExpressionNesting nest;
    for (;;) {
        char16_t c = Next();
        if (c == kEOF) {
            out += e;
            return 2;
        }
        if (c == u'#' && !nest.Quoted()) {
            if (nest.paren == 0) {
                out += e;
                return 1;
            }
            std::u16string nested;
            int r = ReadServerExpression(nested, depth + 1);
            if (r == 2) {
                out += e + nested;
                return 2;
            }
            if (r == 1) {
                e += nested + u"#";
                continue;
            }
            // A nested part that is no expression makes the whole no
            // expression (reading on would try every nesting again).
            Unget1(c);
            Unget(e.data() + 1, e.size() - 1);
            return 0;
        }
        if (nest.Refuses(c)) {
            Unget1(c);
            Unget(e.data() + 1, e.size() - 1);
            return 0;
        }
        nest.Feed(c);
        e.push_back(c);
    }
}

// ---------------------------------------------------------------- entities

char16_t Lexer::ReadEntityText(char16_t current, std::u16string& text) {
    if (current != u'&') return current;
    text = u"&";
    char16_t c = Next();
    if (c == u'#') {
        text.push_back(c);
        c = Next();
        while (c != kEOF && IsAsciiAlnum(c)) {
            text.push_back(c);
            c = Next();
        }
    } else {
        while (c != kEOF && (IsAsciiAlnum(c) || c == u'-' || c == u'.' || c == u'_')) {
            text.push_back(c);
            c = Next();
        }
    }
    if (c != kEOF) text.push_back(c);
    return c;
}

size_t Lexer::DecodeEntity(IHTMLParserContext* context, std::u16string& entityText, std::u16string& decoded,
                           std::u16string& rest) {
    decoded.clear();
    rest.clear();
    size_t consumed = 0;
    if (entityText.size() >= 2 && entityText[0] == u'&') {
        if (entityText[1] == u'#') {
            size_t i = 2;
            bool hex = i < entityText.size() && entityText[i] == u'x';
            if (hex) ++i;
            size_t digitsStart = i;
            uint32_t value = 0;
            bool overflow = false;
            while (i < entityText.size() && (hex ? std::isxdigit(static_cast<unsigned char>(entityText[i])) != 0 &&
                                                       entityText[i] < 128
                                                 : IsAsciiDigit(entityText[i]))) {
                char16_t d = entityText[i];
                uint32_t digit = IsAsciiDigit(d) ? d - u'0' : (dmtext::Lower(d) - u'a' + 10);
                if (value > 0x10FFFF) overflow = true;
                if (!overflow) value = value * (hex ? 16 : 10) + digit;
                ++i;
            }
            if (i > digitsStart && !overflow && value != 0 && value <= 0x10FFFF) {
                char16_t mapped = 0;
                if (value <= 0xFFFF && context && context->LookupNumericEntity(value, &mapped) && mapped) {
                    decoded.push_back(mapped);
                } else if (value <= 0xFFFF) {
                    decoded.push_back(static_cast<char16_t>(value));
                } else {
                    // Beyond the basic plane: a surrogate pair.
                    uint32_t v = value - 0x10000;
                    decoded.push_back(static_cast<char16_t>(0xD800 + (v >> 10)));
                    decoded.push_back(static_cast<char16_t>(0xDC00 + (v & 0x3FF)));
                }
                consumed = i;
            }
        } else if (context) {
            std::u16string after = entityText.substr(1);
            char16_t ch = 0;
            const char16_t* name = nullptr;
            if (context->LookupNamedEntity(after.c_str(), &ch, &name) && name && ch) {
                size_t nameLength = dmtext::Length(name);
                if (nameLength > 0 && nameLength <= after.size()) {
                    auto cjk = DocumentModelHooks().interfaceCharsetIsCJK;
                    if (ch == 0xA0 && after == u"nbsp;" && cjk && cjk() && context->GetCodePage() == 1252) ch = u' ';
                    decoded.push_back(ch);
                    consumed = 1 + nameLength;
                }
            }
        }
    }
    if (decoded.empty()) {
        rest = entityText;
        entityText.clear();
        return 0;
    }
    if (consumed < entityText.size() && entityText[consumed] == u';') ++consumed;
    rest = entityText.substr(consumed);
    entityText.resize(consumed);
    return decoded.size();
}

void Lexer::DecodeEntities(IHTMLParserContext* context, const char16_t* in, std::u16string& out) {
    out.clear();
    if (!in) return;
    const char16_t* p = in;
    while (*p && *p != kEOF) {
        if (*p != u'&') {
            out.push_back(*p++);
            continue;
        }
        std::u16string ref = u"&";
        const char16_t* q = p + 1;
        if (*q == u'#') ref.push_back(*q++);
        while (*q && *q < 128 && IsAsciiAlnum(*q)) ref.push_back(*q++);
        if (*q == u';') ref.push_back(*q++);
        std::u16string entity = ref, decoded, rest;
        if (DecodeEntity(context, entity, decoded, rest)) {
            out += decoded;
            out += rest;
        } else {
            out += ref;
        }
        p = q;
    }
}

// ---------------------------------------------------------------- comments and declarations

char16_t Lexer::ReadDeclaration(std::u16string& text, std::u16string& junk) {
    enum { A, B, C, C1, D, E, Q } state;
    int depth = 0;
    char16_t quote = 0;
    char16_t c = Next();
    if (c == u'-') {
        state = B;
    } else if (c == u'>' || c == kEOF) {
        return c;
    } else if (IsLetter(c)) {
        state = D;
    } else {
        junk.push_back(c);
        return c;
    }
    text.push_back(c);
    for (;;) {
        c = Next();
        if (c == kEOF) return c;
        switch (state) {
        case A:
            if (c == u'-') state = B;
            else if (c == u'>') return c;
            else if (!IsWhite(c)) {
                junk.push_back(c);
                return c;
            }
            break;
        case B:
            if (c == u'-') state = C;
            else {
                junk.push_back(c);
                return c;
            }
            break;
        case C:
            if (c == u'-') state = C1;
            break;
        case C1:
            state = c == u'-' ? A : C;
            break;
        case D:
        case E:
            if (c == u'>' && depth == 0) return c;
            if (c == u'[') ++depth;
            else if (c == u']') --depth;
            else if (IsWhite(c)) state = E;
            else if (state == E && c == u'-') state = B;
            else if (state == E && IsQuote(c)) {
                state = Q;
                quote = c;
            } else if (state == E) state = D;
            break;
        case Q:
            if (c == quote) state = E;
            break;
        }
        text.push_back(c);
    }
}

char16_t Lexer::ReadCommentBlock(std::u16string& text, bool serverComment) {
    char16_t c = Next();
    if (c == kEOF || c == u'>') return c;
    // A lock tag is read as a tag wherever it stands.
    auto atLockTag = [this]() {
        return Continues(u"vx:beginlock", true, false) || Continues(u"vx:endlock", true, false);
    };
    if (c != u'-') {
        int depth = 0;
        for (; c != kEOF; c = Next()) {
            if (c == u'<' && atLockTag()) {
                Unget1(c);
                return c;
            }
            if (c == u'>' && depth == 0) return c;
            if (c == u'[') ++depth;
            if (c == u']') --depth;
            text.push_back(c);
        }
        return c;
    }
    text.push_back(c);
    size_t opening = 1;
    while ((c = Next()) == u'-') {
        text.push_back(c);
        ++opening;
    }
    if (!serverComment && opening >= 3 && FindAhead(u"--->", false)) serverComment = true;
    size_t needed = serverComment ? 3 : 2;
    size_t bodyStart = std::min<size_t>(text.size(), serverComment ? 3 : 2);
    for (; c != kEOF; c = Next()) {
        if (c == u'<') {
            if (atLockTag()) {
                Unget1(c);
                return c;
            }
            if (serverComment && Continues(u"!---", false, false)) {
                Continues(u"!", false, true);
                std::u16string inner;
                char16_t stop = ReadCommentBlock(inner, true);
                text += u"<!" + inner;
                if (stop == u'>') text += u">";
                if (stop == kEOF) return stop;
                continue;
            }
        }
        if (c == u'>') {
            size_t dashes = 0;
            for (size_t i = text.size(); i > bodyStart; --i) {
                char16_t p = text[i - 1];
                if (p == u'-')
                    ++dashes;
                else if (!IsWhite(p))
                    break;
            }
            if (dashes >= needed) return c;
        }
        text.push_back(c);
    }
    return c;
}

int Lexer::ReadConditionalComment(std::u16string& text) {
    std::u16string read;
    auto giveBack = [&]() {
        Unget(read);
        return 0;
    };
    for (int i = 0; i < 5; ++i) {
        char16_t c = Next();
        if (c == kEOF) break;
        read.push_back(c);
    }
    bool hidden = read.size() == 5 && dmtext::StartsWithNoCase(read, u"--[if");
    bool revealed = read.size() >= 3 && dmtext::StartsWithNoCase(read, u"[if");
    if (!hidden && !revealed) return giveBack();
    size_t close = read.find(u']');
    if (close == std::u16string::npos) {
        for (;;) {
            char16_t c = Next();
            if (c == kEOF || c == u'>') {
                if (c != kEOF) read.push_back(c);
                return giveBack();
            }
            read.push_back(c);
            if (c == u']') break;
        }
        close = read.size() - 1;
    } else if (close + 1 < read.size()) {
        return giveBack();
    }
    // After ']' there must be '>' (looked at).
    char16_t after = Next();
    if (after != kEOF) Unget1(after);
    if (after != u'>') return giveBack();
    auto evaluate = DocumentModelHooks().evaluateConditionalComment;
    int truth = evaluate ? evaluate(read) : -1;
    if (truth < 0) return giveBack();
    auto modeHook = DocumentModelHooks().ieccSupportMode;
    int mode = modeHook ? modeHook() : 0;  // 0 down-level, 1 show-all, 2 hide-all, 3 ie6
    if (hidden && !Continues(u">-->", false, false) && !Continues(u"><!-->", false, false)) {
        if (mode == 1 || (mode == 3 && truth == 1)) {
            Continues(u">", false, true);
            text = read;
            return 9;
        }
        // Down-level: the whole conditional comment up to "<![endif]" "--" ">".
        std::u16string all = read;
        for (;;) {
            char16_t c = Next();
            if (c == kEOF) {
                read = all;
                return giveBack();
            }
            if (c == u'>') {
                std::u16string trimmed = all;
                while (!trimmed.empty() && IsWhite(trimmed.back())) trimmed.pop_back();
                if (EndsWithNoCase(trimmed, u"--")) {
                    std::u16string before = trimmed.substr(0, trimmed.size() - 2);
                    while (!before.empty() && IsWhite(before.back())) before.pop_back();
                    if (EndsWithNoCase(before, u"<![endif]")) {
                        text = all;
                        return 5;
                    }
                }
            }
            all.push_back(c);
        }
    }
    if (mode == 2 || (mode == 3 && truth == 0)) {
        std::u16string all = read;
        for (;;) {
            char16_t c = Next();
            if (c == kEOF) {
                read = all;
                giveBack();
                return 10;
            }
            if (c == u'>' && (EndsWithNoCase(all, u"<![endif]") || EndsWithNoCase(all, u"<!--<![endif]--"))) {
                text = all;
                return 6;
            }
            all.push_back(c);
        }
    }
    giveBack();
    return 10;
}

char16_t Lexer::ReadCDATA(std::u16string& text) {
    for (;;) {
        char16_t c = Next();
        if (c == kEOF) return c;
        if (c == u']' && Continues(u"]>", false, false)) {
            Unget1(c);
            return c;
        }
        text.push_back(c);
    }
}

// ---------------------------------------------------------------- tag helpers

char16_t Lexer::SkipToTagEnd(char16_t c, std::u16string& text) {
    char16_t quote = 0;
    bool quoteMayOpen = true;
    for (; c != kEOF; c = Next()) {
        if (quote) {
            text.push_back(c);
            if (c == quote) {
                quote = 0;
                quoteMayOpen = true;
            }
            continue;
        }
        if (c == u'<' || c == u'>') return c;
        if (IsQuote(c) && quoteMayOpen) {
            quote = c;
            text.push_back(c);
            continue;
        }
        quoteMayOpen = IsWhite(c);
        text.push_back(c);
    }
    return c;
}

char16_t Lexer::SkipWhiteSpace(char16_t c, std::u16string& text) {
    while (c != kEOF && IsWhite(c)) {
        text.push_back(c);
        c = Next();
    }
    return c;
}

char16_t Lexer::ReadJunk(char16_t c, std::u16string& text) {
    while (c != kEOF && !IsLetter(c) && !IsWhite(c) && c != u'<' && c != u'>') {
        text.push_back(c);
        c = Next();
    }
    return c;
}

int Lexer::CheckTagClose(char16_t c, bool peekOnly) {
    if (c == u'>') return 1;
    if (c == u'/' && Continues(u">", false, !peekOnly)) return 2;
    return 0;
}

char16_t Lexer::ReadRawTagText(char16_t c, bool serverComments, std::u16string& text) {
    char16_t quote = 0;
    int comments = 0;
    for (; c != kEOF; c = Next()) {
        if (serverComments && !quote && c == u'<' && Continues(u"!---", false, true)) {
            text += u"<!---";
            ++comments;
            continue;
        }
        if (serverComments && comments > 0 && !quote && c == u'-' && Continues(u"-->", false, true)) {
            text += u"--->";
            --comments;
            continue;
        }
        if (quote) {
            if (c == quote) quote = 0;
        } else if (comments == 0) {
            if (c == u'>') return c;
            if (IsQuote(c)) quote = c;
        }
        text.push_back(c);
    }
    return c;
}

bool Lexer::ReadTagInValue(std::u16string& text) {
    ParserCharGetter getter(*this);
    std::u16string name;
    char16_t c = ReadName(Next(), name, getter, false);
    if (name.empty()) {
        if (c != kEOF) Unget1(c);
        return false;
    }
    const AdditionalTagDefinition* def = FindAdditionalTagDefinition(name);
    bool take = def ? def->detect_in_attribute : (name[0] == u'@' || IsGfmlName(name));
    std::u16string read = name;
    auto fail = [&]() {
        if (c != kEOF) read.push_back(c);
        Unget(read);
        return false;
    };
    if (!take) return fail();
    bool gf = IsGfmlName(name);
    std::u16string rest;
    char16_t stop = ReadRawTagText(c, gf, rest);
    read = name + rest;
    c = stop;
    if (stop != u'>') return fail();
    std::u16string whole = u"<" + name + rest + u">";
    if (!def || def->isEmpty) {
        text = whole;
        return true;
    }
    // Content up to the matching end tag, quotes respected and nested server tags whole.
    std::u16string body;
    std::u16string endTag = u"</" + ToLower(name);
    char16_t quote = 0;
    for (c = Next(); c != kEOF; c = Next()) {
        if (quote) {
            if (c == quote) quote = 0;
            body.push_back(c);
            continue;
        }
        if (IsQuote(c)) {
            quote = c;
            body.push_back(c);
            continue;
        }
        if (c == u'<') {
            if (Continues(endTag.substr(1), true, false)) {
                std::u16string tail;
                for (size_t i = 1; i < endTag.size(); ++i) tail.push_back(Next());
                char16_t after = Next();
                if (!IsAsciiAlnum(after)) {
                    std::u16string close = u"<" + tail;
                    char16_t s = after;
                    while (s != kEOF && s != u'>') {
                        close.push_back(s);
                        s = Next();
                    }
                    if (s == u'>') {
                        text = whole + body + close + u">";
                        return true;
                    }
                    body += close;
                    break;
                }
                body += u"<" + tail;
                if (after != kEOF) Unget1(after);
                continue;
            }
            std::u16string nested;
            if (ReadTagInValue(nested)) {
                body += nested;
                continue;
            }
        }
        body.push_back(c);
    }
    read = name + rest + u">" + body;
    c = kEOF;
    return fail();
}

bool Lexer::TakeTranslatedValue(std::u16string& raw, std::u16string& name, std::u16string& value) {
    size_t i = 0;
    while (i < raw.size() && IsWhite(raw[i])) ++i;
    std::u16string_view rest = std::u16string_view(raw).substr(i);
    if (!dmtext::StartsWithNoCase(rest, u"vxtranslatedvalue")) return false;
    size_t eq = rest.find(u'=');
    if (eq == std::u16string_view::npos) return false;
    std::u16string n(rest.substr(0, eq));
    while (!n.empty() && IsWhite(n.back())) n.pop_back();
    for (char16_t c : n)
        if (!IsAsciiAlnum(c)) return false;
    size_t j = eq + 1;
    while (j < rest.size() && IsWhite(rest[j])) ++j;
    if (j >= rest.size() || rest[j] != u'"') return false;
    size_t close = rest.find(u'"', j + 1);
    if (close == std::u16string_view::npos) return false;
    name = n;
    value = std::u16string(rest.substr(j + 1, close - j - 1));
    raw = std::u16string(rest.substr(close + 1));
    return true;
}

// ---------------------------------------------------------------- attributes

struct Lexer::RunState {
    std::u16string raw, name, value, source, rawPrefix, trailer, ws, remembered, text;
    bool sourceActive = false;
    bool lockFound = false;
    bool closed = false;
    bool bare = false;
};

char16_t Lexer::ReadAttrName(char16_t c, std::u16string& name, bool serverExpressions) {
    const bool serverMarkup = !(options_ & LexNoServerMarkup);
    if (c == kEOF) c = Next();
    while (c != kEOF) {
        if (serverMarkup && c < 128 && directives_->RootHasEntry(c)) {
            std::u16string d;
            if (MatchDirective(c, true, d)) {
                name += d;
                c = Next();
                continue;
            }
        }
        if (c < 128 && !IsAsciiAlnum(c)) {
            if (IsWhite(c) || IsQuote(c) || c == u'/' || c == u'=' || c == u'>') break;
            if (c == u'#' && serverExpressions) {
                std::u16string e;
                if (int r = ReadServerExpression(e)) {
                    name += e;
                    if (r == 1) name.push_back(u'#');
                    c = Next();
                    continue;
                }
            }
            if (c == u'<') {
                std::u16string t;
                if (serverMarkup && ReadTagInValue(t)) {
                    name += t;
                    c = Next();
                    continue;
                }
                break;
            }
        }
        name.push_back(c);
        // Letters, digits and the usual punctuation of names go on in one
        // stretch; anything that might start markup is left to the checks above.
        name += TakeSpanWhile([this, serverMarkup](char16_t ch) {
            if (ch >= 128) return true;
            bool usual = IsAsciiAlnum(ch) || ch == u'-' || ch == u'_' || ch == u':' || ch == u'.';
            return usual && !(serverMarkup && directives_->RootHasEntry(ch));
        });
        c = Next();
    }
    return c;
}

char16_t Lexer::ReadAttrEntity(RunState& s) {
    std::u16string entity, decoded, rest;
    ReadEntityText(u'&', entity);
    if (DecodeEntity(context_, entity, decoded, rest)) {
        if (!s.sourceActive) {
            s.source = s.value;
            s.sourceActive = true;
        }
        s.value += decoded;
        s.source += entity;
        Unget(rest);
    } else {
        s.value.push_back(u'&');
        if (s.sourceActive) s.source.push_back(u'&');
        if (rest.size() > 1) Unget(rest.data() + 1, rest.size() - 1);
    }
    return Next();
}

char16_t Lexer::ReadAttrValue(char16_t c, RunState& s, bool serverExpressions, bool decodeEntities) {
    const bool serverMarkup = !(options_ & LexNoServerMarkup);
    s.lockFound = s.closed = false;
    if (c == kEOF) c = Next();
    char16_t quote = 0;
    if (IsQuote(c)) {
        quote = c;
        c = Next();
    } else if (c == u'>' || IsWhite(c)) {
        return c;
    }
    auto append = [&s](std::u16string_view text) {
        s.value += text;
        if (s.sourceActive) s.source += text;
    };
    while (c != kEOF) {
        if (!quote && IsWhite(c)) return c;
        if (c >= 128 || directives_->IsPlain(c)) {
            s.value.push_back(c);
            if (s.sourceActive) s.source.push_back(c);
            // The plain characters after it, in one stretch.
            std::u16string_view more = TakeSpanWhile([this, quote](char16_t ch) {
                return (quote || !IsWhite(ch)) && (ch >= 128 || directives_->IsPlain(ch));
            });
            if (!more.empty()) {
                s.value += more;
                if (s.sourceActive) s.source += more;
            }
            c = Next();
            continue;
        }
        if (quote && c == u'<' && !(options_ & LexNoLockStartInValues) && Continues(u"vx:beginlock", true, false)) {
            s.lockFound = true;
            return c;
        }
        if (c == u'#' && serverExpressions) {
            std::u16string e;
            if (int r = ReadServerExpression(e)) {
                append(e);
                if (r == 1) append(u"#");
                c = Next();
                continue;
            }
        }
        if (serverMarkup) {
            if (c < 128 && directives_->RootHasEntry(c)) {
                std::u16string d;
                if (MatchDirective(c, true, d)) {
                    append(d);
                    c = Next();
                    continue;
                }
            }
            if (c == u'<') {
                std::u16string t;
                if (ReadTagInValue(t)) {
                    std::u16string lower = ToLower(t);
                    if (lower.find(u"<vx:beginlock") == std::u16string::npos &&
                        lower.find(u"<vx:endlock") == std::u16string::npos) {
                        append(t);
                        c = Next();
                        continue;
                    }
                    Unget(t.data() + 1, t.size() - 1);
                }
            }
        }
        if (!quote && c == u'>') return c;
        if (!quote && c == u'/' && Continues(u">", false, false)) return c;
        if (quote && c == quote) {
            s.closed = true;
            return Next();
        }
        if (c == u'&' && decodeEntities) {
            c = ReadAttrEntity(s);
            continue;
        }
        s.value.push_back(c);
        if (s.sourceActive) s.source.push_back(c);
        c = Next();
    }
    return c;
}

char16_t Lexer::RecoverAttrValue(char16_t c, std::u16string& text, bool& foundEnd) {
    foundEnd = false;
    if (text.empty()) return c;
    if (c != kEOF) Unget1(c);
    Unget(text);
    text.clear();
    for (;;) {
        char16_t ch = Next();
        if (ch == kEOF) return ch;
        if (ch == u'<' || ch == u'>') {
            foundEnd = true;
            return ch;
        }
        if (IsQuote(ch)) {
            size_t i = text.size();
            while (i > 0 && IsWhite(text[i - 1])) --i;
            if (i > 0 && text[i - 1] == u'=') {
                // The next attribute starts here: the value ends at its first white space.
                text.push_back(ch);
                Unget(text);
                text.clear();
                for (;;) {
                    ch = Next();
                    if (ch == kEOF) return ch;
                    if (IsWhite(ch)) {
                        foundEnd = true;
                        return ch;
                    }
                    text.push_back(ch);
                }
            }
        }
        text.push_back(ch);
    }
}

// ---------------------------------------------------------------- the run

bool Lexer::AddEntityFromInput(bool& decodedOut) {
    std::u16string entity, decoded, rest;
    ReadEntityText(u'&', entity);
    decodedOut = DecodeEntity(context_, entity, decoded, rest) != 0;
    if (decodedOut) {
        if (!context_->AddEntity(decoded.c_str(), entity.c_str(), -1)) return false;
        return Unget(rest);
    }
    if (rest.size() > 1 && !Unget(rest.data() + 1, rest.size() - 1)) return false;
    return AddTextChar(u'&');
}

bool Lexer::ReportDirective(const ThirdPartyDirective& definition, const std::u16string& text) {
    return context_->FlushText() &&
           context_->AddDirective(static_cast<int32_t>(definition.kindId), text.c_str(),
                                  static_cast<int64_t>(text.size()), false);
}

int32_t Lexer::Run() {
    if (!context_) return LexStopped;
    try {
        return RunStates();
    } catch (const std::bad_alloc&) {
        return LexOutOfMemory;
    } catch (...) {
        return LexStopped;
    }
}

int32_t Lexer::RunStates() {
    otherStarts_ = directives_->OtherStarts();
    plainStopsFor_ = 0;
    serverModel_.clear();
    if (IKorbaDoc* document = context_->GetDocument())
        if (auto model = DocumentModelHooks().documentServerModel) serverModel_ = model(document);
    const bool serverMarkup = !(options_ & LexNoServerMarkup);
    RunState s;
    s.name.reserve(1024);
    s.rawPrefix.reserve(1024);
    s.value.reserve(4096);
    s.raw.reserve(4096);
    s.source.reserve(4096);

    int state = 1, previous = 0;
    int32_t result = LexStopped;
    Mode mode = Mode::Parsed;
    char16_t cur = 0;
    auto go = [&](int next) {
        previous = state;
        state = next;
    };

    while (state != 0) {
        switch (state) {
        case 1: {
            if (context_->IsParsedContent())
                mode = Mode::Parsed;
            else if (context_->IsRawTextContent())
                mode = Mode::Raw;
            else if (context_->IsUnparsedContent())
                mode = Mode::Unparsed;
            else if (context_->IsReplaceableTextContent())
                mode = Mode::Replaceable;
            else {
                go(12);
                break;
            }
            int next = 0;
            while (!next) {
                if (mode == Mode::Parsed) {
                    bool stopped = false;
                    if (TakePlainSpan(serverMarkup, stopped)) {
                        if (stopped) next = 12;
                        continue;
                    }
                }
                char16_t c = Next();
                if (mode == Mode::Parsed) {
                    // Characters no branch below looks at gather into one
                    // stretch, handed on before anything else is done.
                    if (c != kEOF && c != u'<' && c != u'&' && c != u']' && c != u'#' &&
                        !(otherStarts_ && serverMarkup && c < 128 && directives_->RootHasEntry(c))) {
                        plainText_[plainCount_++] = c;
                        if (plainCount_ == std::size(plainText_) && !FlushPlainText()) next = 12;
                        continue;
                    }
                    if (plainCount_ && !FlushPlainText()) {
                        next = 12;
                        continue;
                    }
                }
                if (c == kEOF) {
                    next = 13;
                    break;
                }
                if (mode == Mode::Parsed) {
                    if (c == u'<') {
                        char16_t n = Next();
                        if (serverMarkup && n != kEOF && directives_->LtNodeHasEntry(n)) {
                            Unget1(n);
                            if (const ThirdPartyDirective* d = MatchDirective(u'<', false, s.text)) {
                                if (!ReportDirective(*d, s.text)) next = 12;
                                continue;
                            }
                            n = Next();
                        }
                        if (n == u'/') {
                            cur = n;
                            next = 3;
                        } else if (NameStart(n)) {
                            cur = n;
                            next = 2;
                        } else if (n == u'!') {
                            cur = n;
                            next = 5;
                        } else if (n == u'?') {
                            cur = n;
                            next = 6;
                        } else if (n == kEOF) {
                            // A '<' that ends the input stays as text.
                            next = AddTextChar(u'<') ? 13 : 12;
                        } else {
                            Unget1(n);
                            if (!AddTextChar(u'<')) next = 12;
                        }
                        continue;
                    }
                    if ((c == u'&' || c == u']') && serverMarkup && directives_->RootHasEntry(c)) {
                        if (const ThirdPartyDirective* d = MatchDirective(c, false, s.text)) {
                            if (!ReportDirective(*d, s.text)) next = 12;
                            continue;
                        }
                    }
                    if (c == u'&') {
                        bool decoded = false;
                        if (!AddEntityFromInput(decoded)) next = 12;
                        continue;
                    }
                    if (c == u']') {
                        char16_t n = Next();
                        if (n == u']' && Continues(u">", false, false)) {
                            if (!context_->FlushText()) {
                                next = 12;
                                continue;
                            }
                            if (context_->EndCDATA()) {
                                Continues(u">", false, true);
                                continue;
                            }
                        }
                        if (n != kEOF) Unget1(n);
                        if (!AddTextChar(u']')) next = 12;
                        continue;
                    }
                    if (c == u'#' && context_->InServerBlock()) {
                        std::u16string e;
                        int r = ReadServerExpression(e);
                        if (r == 0) {
                            if (!AddTextChar(u'#')) next = 12;
                            continue;
                        }
                        if (r == 1) e.push_back(u'#');
                        bool ok = context_->FlushText();
                        for (size_t i = 0; ok && i < e.size(); ++i) ok = context_->AddCharacter(e[i]) == e[i];
                        ok = ok && context_->FlushText();
                        if (!ok) next = 12;
                        continue;
                    }
                    if (otherStarts_ && serverMarkup && c < 128 && directives_->RootHasEntry(c)) {
                        if (const ThirdPartyDirective* d = MatchDirective(c, false, s.text)) {
                            if (!ReportDirective(*d, s.text)) next = 12;
                            continue;
                        }
                    }
                    if (!AddTextChar(c)) next = 12;
                    continue;
                }
                if (mode == Mode::Raw) {
                    if (c == u'<') {
                        char16_t n = Next();
                        if (n == u'/') {
                            cur = n;
                            next = 4;
                            continue;
                        }
                        if (n == kEOF) {
                            next = context_->AddCharacter(u'<') == u'<' ? 13 : 12;
                            continue;
                        }
                        if (!(options_ & LexNoLockEndInRawText) && (n == u'v' || n == u'V') &&
                            context_->InLockedRegion() && Continues(u"x:endlock>", true, false) &&
                            !FindAhead(u"</" + s.remembered + u">", true)) {
                            if (!context_->FlushText() || !context_->BeginEndTag(s.remembered.c_str())) {
                                next = 12;
                                continue;
                            }
                            s.remembered.clear();
                            s.trailer.clear();
                            if (!context_->EndEndTag(s.trailer.c_str())) {
                                next = 12;
                                continue;
                            }
                            cur = n;
                            next = 2;
                            continue;
                        }
                        Unget1(n);
                    }
                    if (context_->AddCharacter(c) != c) {
                        next = 12;
                        continue;
                    }
                    // Up to the next '<' nothing is looked at: the stretch goes on at once.
                    std::u16string_view more = TakeSpanWhile([](char16_t ch) { return ch != u'<'; });
                    if (!more.empty() && !context_->AddCharacters(more.data(), more.size())) next = 12;
                    continue;
                }
                // Unparsed and replaceable text end at the first "</".
                if (c == u'<') {
                    char16_t n = Next();
                    if (n == u'/') {
                        cur = n;
                        next = 3;
                        continue;
                    }
                    if (n != kEOF) Unget1(n);
                    bool ok = mode == Mode::Unparsed ? context_->AddCharacter(u'<') == u'<' : AddTextChar(u'<');
                    if (!ok) next = 12;
                    else if (n == kEOF) next = 13;
                    continue;
                }
                if (mode == Mode::Replaceable && c == u'&') {
                    bool decoded = false;
                    if (!AddEntityFromInput(decoded))
                        next = 12;
                    else if (decoded)
                        next = 1;  // the content model is asked again
                    continue;
                }
                bool ok = mode == Mode::Unparsed ? context_->AddCharacter(c) == c : AddTextChar(c);
                if (!ok) {
                    next = 12;
                    continue;
                }
                // Up to the next character looked at above, the stretch goes on at once.
                if (mode == Mode::Unparsed) {
                    std::u16string_view more = TakeSpanWhile([](char16_t ch) { return ch != u'<'; });
                    if (!more.empty() && !context_->AddCharacters(more.data(), more.size())) next = 12;
                } else {
                    std::u16string_view more = TakeSpanWhile([](char16_t ch) { return ch != u'<' && ch != u'&'; });
                    if (!more.empty() && !context_->AddTextCharacters(more.data(), more.size())) next = 12;
                }
            }
            go(next);
            break;
        }

        case 2: {
            s.raw.clear();
            char16_t c = ReadTagName(cur, s.name);
            if (c == kEOF) {
                s.raw += s.name;
                go(9);
                break;
            }
            bool accept = c == u'/' || c == u'<' || c == u'>' || IsWhite(c) || (c == u'(' && IsGfmlName(s.name));
            if (!accept) {
                s.raw += s.name;
                s.raw.push_back(c);
                go(9);
                break;
            }
            if (!context_->FlushText() || !context_->BeginStartTag(s.name.c_str())) {
                go(12);
                break;
            }
            s.remembered = s.name;
            s.trailer.clear();
            if (c == u'>') {
                go(8);
                break;
            }
            const AdditionalTagDefinition* def = FindAdditionalTagDefinition(s.name);
            if (!def || def->parseAttributes) {
                cur = c;
                go(7);
                break;
            }
            // Attributes that are not parsed: the rest of the tag as raw text.
            std::u16string rawText;
            char16_t stop = ReadRawTagText(c, IsGfmlName(s.name), rawText);
            if (stop == u'>') {
                std::u16string n, v;
                bool ok = true;
                while (ok && TakeTranslatedValue(rawText, n, v))
                    ok = context_->SetAttribute(n.c_str(), v.c_str(), (u" " + n + u"=\"").c_str(), u"");
                if (!ok) {
                    go(12);
                    break;
                }
                if (!rawText.empty()) context_->SetStartTagTail(rawText.c_str());
                go(8);
                break;
            }
            bool foundEnd = false;
            std::u16string recovered = rawText;
            char16_t end = RecoverAttrValue(stop, recovered, foundEnd);
            if (foundEnd && context_->EarlyEndOfFile(rawText.c_str())) {
                if (end != kEOF) Unget1(end);
                recovered.push_back(u'"');
                context_->SetStartTagTail(recovered.c_str());
                if (end == u'>') Next();
                go(8);
                break;
            }
            if (foundEnd) {
                if (IsWhite(end)) {
                    recovered.push_back(end);
                    for (char16_t ch = Next(); ch != kEOF; ch = Next()) {
                        recovered.push_back(ch);
                        if (ch == u'>') break;
                    }
                } else {
                    recovered.push_back(end);
                }
            }
            context_->SetStartTagTail(recovered.c_str());
            context_->AbandonStartTag(u"", false);
            go(1);
            break;
        }

        case 7: {
            s.raw.clear();
            s.rawPrefix.clear();
            char16_t c = cur;
            const bool serverExpressions = context_->InServerBlock();
            int next = 0;
            for (;;) {
                s.name.clear();
                s.value.clear();
                s.source.clear();
                s.sourceActive = s.bare = s.closed = false;
                c = SkipWhiteSpace(c, s.rawPrefix);
                if (c == kEOF) {
                    next = 11;
                    break;
                }
                c = ReadAttrName(c, s.name, serverExpressions);
                s.rawPrefix += s.name;
                if (c == kEOF) {
                    s.bare = !s.name.empty();
                    next = 11;
                    break;
                }
                if (s.name.empty()) {
                    if (c == u'>') {
                        s.trailer = s.rawPrefix;
                        next = 8;
                        break;
                    }
                    if (c == u'/' && Continues(u">", false, true)) {
                        s.rawPrefix.push_back(u'/');
                        s.trailer = s.rawPrefix;
                        next = 8;
                        break;
                    }
                    if (c == u'<') {
                        bool handled = context_->AbandonStartTag(s.rawPrefix.c_str(), false);
                        Unget1(c);
                        if (handled) {
                            next = 1;
                        } else {
                            s.trailer = s.rawPrefix;
                            next = 8;
                        }
                        break;
                    }
                    c = ReadJunk(c, s.rawPrefix);
                    if (c == kEOF) {
                        next = 11;
                        break;
                    }
                    continue;
                }
                s.ws.clear();
                c = SkipWhiteSpace(c, s.ws);
                if (c == kEOF) {
                    s.raw += s.ws;
                    s.bare = true;
                    next = 11;
                    break;
                }
                if (c != u'=') {
                    if (!context_->SetAttribute(nullptr, s.name.c_str(), s.rawPrefix.c_str(), nullptr)) {
                        next = 12;
                        break;
                    }
                    s.rawPrefix.clear();
                    if (c == u'>') {
                        s.trailer = s.ws;
                        next = 8;
                        break;
                    }
                    if (!s.ws.empty()) {
                        s.ws.push_back(c);
                        Unget(s.ws);
                        c = Next();
                    }
                    continue;
                }
                s.rawPrefix += s.ws;
                s.rawPrefix.push_back(u'=');
                c = SkipWhiteSpace(Next(), s.rawPrefix);
                if (c == kEOF) {
                    next = 11;
                    break;
                }
                if (IsQuote(c)) s.rawPrefix.push_back(c);
                if (c == u'>') {
                    s.raw = s.rawPrefix + u">";
                    context_->AttributeMissingValue(s.raw.c_str());
                    if (!context_->SetAttribute(s.name.c_str(), u"", s.rawPrefix.c_str(), nullptr)) {
                        next = 12;
                        break;
                    }
                    s.rawPrefix.clear();
                    s.trailer.clear();
                    next = 8;
                    break;
                }
                bool decode = !(dmtext::EqualNoCase(s.remembered, u"vx:beginlock") && dmtext::EqualNoCase(s.name, u"orig"));
                c = ReadAttrValue(c, s, serverExpressions, decode);
                if (c == kEOF || s.lockFound) {
                    if (s.sourceActive) s.value = s.source;
                    next = 11;
                    break;
                }
                if (!context_->SetAttribute(s.name.c_str(), s.value.c_str(), s.rawPrefix.c_str(),
                                            s.sourceActive ? s.source.c_str() : nullptr)) {
                    next = 12;
                    break;
                }
                s.rawPrefix.clear();
                int close = CheckTagClose(c, false);
                if (close) {
                    s.trailer = close == 2 ? u"/" : u"";
                    next = 8;
                    break;
                }
            }
            cur = c;
            go(next);
            break;
        }

        case 8:
            go(context_->EndStartTag(s.trailer.c_str()) ? 1 : 12);
            break;

        case 11: {
            char16_t c = cur;
            if (s.name.empty()) {
                // Nothing but white space or junk after the last attribute: keep it.
                if (!s.rawPrefix.empty()) context_->SetStartTagTail(s.rawPrefix.c_str());
                context_->AbandonStartTag(s.raw.c_str(), false);
                go(1);
                break;
            }
            if (s.bare) {
                if (!context_->SetAttribute(nullptr, s.name.c_str(), s.rawPrefix.c_str(), nullptr)) {
                    go(12);
                    break;
                }
                if (!s.raw.empty()) context_->SetStartTagTail(s.raw.c_str());
                context_->AbandonStartTag(u"", false);
                go(1);
                break;
            }
            bool foundEnd = false;
            std::u16string partial = s.value;
            // A value whose closing quote was read is whole: only the tag's end is missing.
            if (!s.closed) c = RecoverAttrValue(c, s.value, foundEnd);
            if (foundEnd && context_->EarlyEndOfFile(s.name.c_str())) {
                if (!context_->SetAttribute(s.name.c_str(), s.value.c_str(), s.rawPrefix.c_str(), s.value.c_str())) {
                    go(12);
                    break;
                }
                s.rawPrefix.clear();
                int close = CheckTagClose(c, false);
                if (close) {
                    s.trailer = close == 2 ? u"/" : u"";
                    go(8);
                } else {
                    cur = c;
                    go(7);
                }
                break;
            }
            const char16_t* source = s.sourceActive ? s.source.c_str() : nullptr;
            if (foundEnd) {
                if (IsWhite(c)) {
                    s.value.push_back(c);
                    for (char16_t ch = Next(); ch != kEOF; ch = Next()) {
                        s.value.push_back(ch);
                        if (ch == u'>') break;
                    }
                } else if (c == u'>') {
                    s.value.push_back(c);
                } else {
                    Unget1(c);
                }
                source = s.value.c_str();
            }
            if (!context_->SetAttribute(s.name.c_str(), s.value.c_str(), s.rawPrefix.c_str(), source)) {
                go(12);
                break;
            }
            bool endsWithQuote = s.rawPrefix.empty() || IsQuote(s.rawPrefix.back());
            context_->AbandonStartTag(s.raw.c_str(), !s.closed && endsWithQuote);
            go(1);
            break;
        }

        case 3:
        case 4: {
            bool inRaw = state == 4;
            s.raw = u"/";
            char16_t c = ReadTagName(Next(), s.name);
            s.raw += s.name;
            if (c == kEOF || s.name.empty()) {
                if (c != kEOF) s.raw.push_back(c);
                go(inRaw ? 9 : 10);
                break;
            }
            if (c != u'<' && c != u'>' && !IsWhite(c)) {
                s.raw.push_back(c);
                go(9);
                break;
            }
            s.trailer.clear();
            if (c != u'<' && c != u'>') {
                c = SkipToTagEnd(c, s.trailer);
                s.raw += s.trailer;
                if (c == kEOF) {
                    go(9);
                    break;
                }
            }
            if (inRaw && (s.remembered.empty() || !dmtext::EqualNoCase(s.remembered, s.name))) {
                s.raw.push_back(c);
                go(9);
                break;
            }
            if (!context_->FlushText() || !context_->BeginEndTag(s.name.c_str())) {
                go(12);
                break;
            }
            s.remembered.clear();
            if (c == u'<') Unget1(c);
            int32_t saved = endTagUnterminated;
            // Raw text's end tag too: written back with a '>' it never had,
            // the page would change.
            if (c == u'<') endTagUnterminated = 1;
            bool ok = context_->EndEndTag(s.trailer.c_str());
            endTagUnterminated = saved;
            go(ok ? 1 : 12);
            break;
        }

        case 5: {
            if (Continues(u"[CDATA[", false, true)) {
                if (!context_->FlushText()) {
                    go(12);
                    break;
                }
                if (context_->BeginCDATA()) {
                    std::u16string content;
                    ReadCDATA(content);
                    for (char16_t ch : content) AddTextChar(ch);
                    go(1);
                    break;
                }
                // Refused: the section is read again as it was written.
                Unget(u"[CDATA[");
            }
            s.raw = u"!";
            s.text.clear();
            // The state after the declaration is reported. (It leaves the
            // state to the caller, so that the state stays in a register.)
            auto report = [this, &s](bool unterminated, int after) {
                bool ok = context_->FlushText() &&
                          context_->AddDirective(DirectiveKindDeclaration, s.text.empty() ? nullptr : s.text.c_str(),
                                                 static_cast<int64_t>(s.text.size()), unterminated);
                return ok ? after : 12;
            };
            if (context_->AllowsConditionalComments()) {
                int k = ReadConditionalComment(s.text);
                if (k != 0 && k != 10) {
                    go(report(false, 1));
                    break;
                }
                s.text.clear();
            }
            if (options_ & LexWholeComments) {
                char16_t c = ReadCommentBlock(s.text, false);
                go(report(c == kEOF, c == kEOF ? 13 : 1));
                break;
            }
            char16_t c = Next();
            if (c == kEOF) {
                go(9);
                break;
            }
            if (c == u'-') {
                char16_t d = Next();
                if (d != u'-') {
                    s.raw.push_back(c);
                    if (d != kEOF) s.raw.push_back(d);
                    go(9);
                    break;
                }
                Unget(u"--");
            } else if (c == u'>') {
                go(report(false, 1));
                break;
            } else if (!IsLetter(c)) {
                s.raw.push_back(c);
                go(9);
                break;
            } else {
                Unget1(c);
            }
            std::u16string junk;
            char16_t stop = ReadDeclaration(s.text, junk);
            if (stop == kEOF) {
                go(report(true, 13));
                break;
            }
            if (!junk.empty()) {
                s.raw = u"!" + s.text + junk;
                go(9);
                break;
            }
            go(report(false, 1));
            break;
        }

        case 6: {
            s.raw = u"?";
            std::u16string t;
            char16_t c = SkipToTagEnd(Next(), t);
            bool answer;
            if (!t.empty() && t.back() == u'?') {
                // Only "?>" closes the instruction. A "?" cut off by the end of input or by
                // the next "<" leaves it open: reporting it closed would make writing the
                // page back add a ">" that was never there.
                bool closed = c == u'>';
                int64_t length = static_cast<int64_t>(closed ? t.size() - 1 : t.size());
                if (!context_->FlushText() ||
                    !context_->AddDirective(DirectiveKindProcessingInstruction, t.c_str(), length, !closed)) {
                    go(12);
                    break;
                }
                answer = true;
            } else {
                answer = context_->SkipOpenProcessingInstruction(t.c_str());
            }
            if (answer) {
                if (c == u'<') Unget1(c);  // the next construct starts there
                go(c == kEOF ? 13 : 1);
                break;
            }
            if (c != kEOF) Unget1(c);
            Unget(t);
            go(9);
            break;
        }

        case 9:
        case 10:
            if (state == 10 || mode != Mode::Parsed) {
                if (!context_->AddEntity(u"<", u"<", -1)) {
                    go(12);
                    break;
                }
                Unget(s.raw);
                s.raw.clear();
                go(1);
                break;
            }
            if (s.raw.empty() || s.raw.back() != u'>') {
                char16_t c = SkipToTagEnd(Next(), s.raw);
                if (c == u'>')
                    s.raw.push_back(c);
                else if (c != kEOF)
                    Unget1(c);
            }
            context_->InsertInvalidMarkup(s.raw.c_str());
            s.raw.clear();
            go(1);
            break;

        case 12:
            context_->EndParse();
            result = LexStopped;
            state = 0;
            break;

        case 13:
            if (previous == 1) {
                if (context_->FlushText() && context_->EndParse()) {
                    result = LexEndedInText;
                    state = 0;
                } else {
                    go(12);
                }
            } else if (context_->EndParse()) {
                result = LexEndedInConstruct;
                state = 0;
            } else {
                go(12);
            }
            break;

        default:
            go(12);
            break;
        }
    }
    return result;
}

} // namespace HTMLParser
