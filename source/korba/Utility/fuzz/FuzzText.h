// Turns fuzzer bytes into the UTF-16 texts the utilities take. Plain bytes become the unit of
// the same value, so ASCII inputs mutate cheaply; 0xFF and the next two bytes give any unit
// (lone surrogates included). A zero byte ends one text and starts the next.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace fuzztext {

inline std::vector<std::u16string> SplitTexts(const uint8_t* data, size_t size, size_t wanted)
{
    std::vector<std::u16string> texts(1);
    for (size_t i = 0; i < size; ++i) {
        const uint8_t b = data[i];
        if (b == 0) {
            if (texts.size() == wanted)
                break;
            texts.emplace_back();
            continue;
        }
        char16_t unit = b;
        if (b == 0xFF && i + 2 < size) {
            unit = static_cast<char16_t>((data[i + 1] << 8) | data[i + 2]);
            i += 2;
            if (unit == 0)
                unit = 0xFFFF;
        }
        texts.back() += unit;
    }
    texts.resize(wanted);
    return texts;
}

// Ends the fuzzer with a readable message when a property does not hold.
[[noreturn]] void Fail(const char* what, const std::u16string& a, const std::u16string& b);

} // namespace fuzztext
