#pragma once
// Small UTF-16 helpers private to the document model.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace dmtext {

// Lower-case mapping used for name comparisons: ASCII and Latin-1 letters.
inline char16_t Lower(char16_t c) {
    if (c >= u'A' && c <= u'Z') return static_cast<char16_t>(c + 32);
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<char16_t>(c + 32);
    return c;
}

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
inline bool IsMarkupSpace(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
}

// The C locale's space class: space, TAB, LF, VT, FF, CR.
inline bool IsCSpace(char16_t c) {
    return c == u' ' || (c >= 9 && c <= 13);
}


} // namespace dmtext
