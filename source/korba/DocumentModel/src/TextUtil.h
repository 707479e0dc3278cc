#pragma once
// Small UTF-16 helpers private to the document model.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace dmtext {

// Lower-case mapping used for name comparisons: ASCII and Latin-1 letters.
constexpr char16_t LowerSlow(char16_t c) {
    if (c >= u'A' && c <= u'Z') return static_cast<char16_t>(c + 32);
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<char16_t>(c + 32);
    return c;
}

// The same mapping by table: names are folded for every lookup and comparison.
struct LowerTable {
    char16_t map[256];
    constexpr LowerTable() : map() {
        for (int c = 0; c < 256; ++c) map[c] = LowerSlow(static_cast<char16_t>(c));
    }
};
inline constexpr LowerTable kLowerTable{};

inline char16_t Lower(char16_t c) { return c < 256 ? kLowerTable.map[c] : c; }

inline char16_t Upper(char16_t c) {
    if (c >= u'a' && c <= u'z') return static_cast<char16_t>(c - 32);
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<char16_t>(c - 32);
    return c;
}

inline std::u16string LowerCopy(std::u16string_view s) {
    std::u16string r(s);
    for (auto& c : r) c = Lower(c);
    return r;
}

// Hash of a name as Lower folds it, so that names equal ignoring case hash
// alike without a folded copy being made (FNV-1a over the folded units).
inline uint32_t FoldedHash(std::u16string_view s) {
    uint32_t h = 2166136261u;
    for (char16_t c : s) h = (h ^ Lower(c)) * 16777619u;
    return h;
}

inline bool EqualNoCase(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i])) return false;
    return true;
}

inline bool StartsWithNoCase(std::u16string_view s, std::u16string_view prefix) {
    return s.size() >= prefix.size() && EqualNoCase(s.substr(0, prefix.size()), prefix);
}

inline size_t Length(const char16_t* s) {
    if (!s) return 0;
    size_t n = 0;
    while (s[n]) ++n;
    return n;
}

// Space, TAB, LF and CR: the white space of text-run classification.
// Nesting inside a server '#' expression, shared by the markup reader and the
// matcher that looks for expressions in attribute values: quotes count only
// inside brackets, brackets only outside quotes.
struct ExpressionNesting {
    int paren = 0, bracket = 0;
    bool dq = false, sq = false;

    bool Quoted() const { return dq || sq; }
    // Whether c, read with the state before it, shows the text is no expression.
    bool Refuses(char16_t c) const {
        if ((c == u'"' || c == u'\'') && paren == 0 && bracket == 0) return true;
        return (c == u'%' || c == u'<' || c == u'>') && !Quoted();
    }
    void Feed(char16_t c) {
        if (paren > 0 || bracket > 0) {
            if (c == u'"' && !sq) dq = !dq;
            if (c == u'\'' && !dq) sq = !sq;
        }
        if (!dq && !sq) {
            if (c == u'(') ++paren;
            if (c == u')' && paren > 0) --paren;
            if (c == u'[') ++bracket;
            if (c == u']' && bracket > 0) --bracket;
        }
    }
};

inline bool IsMarkupSpace(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
}

// The C locale's space class: space, TAB, LF, VT, FF, CR.
inline bool IsCSpace(char16_t c) {
    return c == u' ' || (c >= 9 && c <= 13);
}

// The markup reader's white space: the C space class plus NEL and the no-break
// space, which it skips between names, "=" and values alike. Whatever writes a
// tag back from the text the reader kept has to split that text the same way.
inline bool IsReaderSpace(char16_t c) { return IsCSpace(c) || c == 0x85 || c == 0xA0; }

// Whether an attribute's written form, as the reader kept it (white space,
// name, "=", white space, opening quote), is followed by the value: it ends
// at the opening quote, at the "=" or at white space after the "=". White
// space after a bare word (the reader may keep it) does not make a value
// follow: the word stands alone.
inline bool WrittenFormTakesValue(std::u16string_view w) {
    if (w.empty()) return false;
    char16_t last = w.back();
    if (last == u'"' || last == u'\'' || last == u'=') return true;
    if (!IsReaderSpace(last)) return false;
    size_t eq = w.rfind(u'=');
    if (eq == std::u16string_view::npos) return false;
    for (size_t i = eq + 1; i < w.size(); ++i)
        if (!IsReaderSpace(w[i])) return false;
    return true;
}

inline int HexValue(char16_t c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
}

// Decodes %XX escapes and, with 'charRefs', &#NN; decimal references within the BMP; anything
// malformed stays as written.
inline std::u16string DecodeEscapes(std::u16string_view s, bool charRefs) {
    std::u16string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == u'%' && i + 2 < s.size() && HexValue(s[i + 1]) >= 0 && HexValue(s[i + 2]) >= 0) {
            out.push_back(static_cast<char16_t>(HexValue(s[i + 1]) * 16 + HexValue(s[i + 2])));
            i += 2;
            continue;
        }
        if (charRefs && s[i] == u'&' && i + 2 < s.size() && s[i + 1] == u'#') {
            size_t j = i + 2;
            uint32_t v = 0;
            while (j < s.size() && s[j] >= u'0' && s[j] <= u'9' && v < 0x110000) v = v * 10 + (s[j++] - u'0');
            if (j > i + 2 && j < s.size() && s[j] == u';' && v > 0 && v <= 0xFFFF) {
                out.push_back(static_cast<char16_t>(v));
                i = j;
                continue;
            }
        }
        out.push_back(s[i]);
    }
    return out;
}

// The ORIG text of a lock marker as it was written: %XX escapes and &#NN; references decoded.
inline std::u16string DecodeLockOrig(const char16_t* text) {
    return text ? DecodeEscapes(text, true) : std::u16string();
}

} // namespace dmtext
