// A small C runtime for UTF-16 text (char16_t), always in the "C" locale.
//
// Case mapping and classification follow Unicode simple mappings and properties, so the
// results never depend on the process locale (the GUI toolkit changes it at start).
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace wcrt {

size_t wcslen16(const char16_t* s);
int wcscmp16(const char16_t* a, const char16_t* b);
int wcsncmp16(const char16_t* a, const char16_t* b, size_t n);
// Case-insensitive comparisons compare the simple lower-case mappings unit by unit.
int wcsicmp16(const char16_t* a, const char16_t* b);
int wcsnicmp16(const char16_t* a, const char16_t* b, size_t n);
const char16_t* wcschr16(const char16_t* s, char16_t c);
const char16_t* wcsrchr16(const char16_t* s, char16_t c);
const char16_t* wcsstr16(const char16_t* hay, const char16_t* needle);
char16_t* wcscpy16(char16_t* dst, const char16_t* src);
char16_t* wcsncpy16(char16_t* dst, const char16_t* src, size_t n);
// Copies at most size-1 units and always terminates; returns 0, or ERANGE-like 34 when cut.
int wcscpy_s16(char16_t* dst, size_t size, const char16_t* src);

char16_t towlower16(char16_t c);
char16_t towupper16(char16_t c);
std::u16string ToLower(std::u16string_view s);
std::u16string ToUpper(std::u16string_view s);

bool iswspace16(char16_t c);   // Unicode White_Space
bool iswalpha16(char16_t c);
bool iswdigit16(char16_t c);   // '0'..'9' only, as the C runtime does
bool iswxdigit16(char16_t c);
bool iswalnum16(char16_t c);
bool iswupper16(char16_t c);
bool iswlower16(char16_t c);
bool iswpunct16(char16_t c);
bool iswcntrl16(char16_t c);

// Number parsing with the C runtime's rules (leading white space, sign, base prefixes for
// base 0, saturation on overflow). end receives the first unparsed position.
long long wcstoll16(const char16_t* s, const char16_t** end, int base);
unsigned long long wcstoull16(const char16_t* s, const char16_t** end, int base);
int32_t wcstol16(const char16_t* s, const char16_t** end, int base);
uint32_t wcstoul16(const char16_t* s, const char16_t** end, int base);
double wcstod16(const char16_t* s, const char16_t** end);
int32_t wtoi16(const char16_t* s);
double wtof16(const char16_t* s);

// printf-style formatting into UTF-16. Conversions as the C runtime's wide printf:
// %s and %ls take const char16_t*, %S and %hs take narrow (UTF-8) text, %c takes a char16_t
// (passed as int), %C a narrow char; d i u x X o e E f g G a p n % with flags, width,
// precision and the hh h l ll I64 I32 I z j t length modifiers. "C" locale always.
// As on the platform the program was written for: 'l' integers are 32-bit (LONG, DWORD),
// I64/ll 64-bit and I/z pointer-sized; %p prints 16 upper-case hex digits; %n stores nothing
// (its argument is skipped); an unknown conversion is copied as written.
std::u16string FormatV(const char16_t* fmt, va_list args);
std::u16string Format(const char16_t* fmt, ...);
// Bounded form: writes at most count-1 units plus a terminator; returns the units written,
// or -1 when the result was cut (the buffer still holds a terminated prefix).
int vsnwprintf16(char16_t* buf, size_t count, const char16_t* fmt, va_list args);
int snwprintf16(char16_t* buf, size_t count, const char16_t* fmt, ...);

// UTF-8 <-> UTF-16 without a code page: invalid input becomes U+FFFD per bad sequence.
std::u16string Utf8ToUtf16(std::string_view s);
std::string Utf16ToUtf8(std::u16string_view s);

} // namespace wcrt
