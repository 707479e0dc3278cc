#include "FuzzText.h"

#include <cstdio>
#include <cstdlib>

namespace fuzztext {

namespace {

void Dump(const char* label, const std::u16string& text)
{
    std::fprintf(stderr, "%s:", label);
    for (char16_t unit : text) {
        if (unit >= 0x20 && unit < 0x7F)
            std::fputc(static_cast<int>(unit), stderr);
        else
            std::fprintf(stderr, "\\u%04X", static_cast<unsigned>(unit));
    }
    std::fputc('\n', stderr);
}

} // namespace

void Fail(const char* what, const std::u16string& a, const std::u16string& b)
{
    std::fprintf(stderr, "property failed: %s\n", what);
    Dump("  first ", a);
    Dump("  second", b);
    std::abort();
}

} // namespace fuzztext
