// Byte membership sets used when escaping URI components.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace VX::uriset {

class ByteSet {
public:
    constexpr ByteSet() = default;
    constexpr ByteSet(std::string_view bytes) { Add(bytes); }
    constexpr ByteSet& Add(std::string_view bytes)
    {
        for (char c : bytes)
            Add(static_cast<unsigned char>(c));
        return *this;
    }
    constexpr ByteSet& Add(unsigned char b)
    {
        m_bits[b >> 6] |= uint64_t(1) << (b & 63);
        return *this;
    }
    constexpr bool Has(unsigned char b) const { return (m_bits[b >> 6] >> (b & 63)) & 1; }
    bool Any(std::string_view text) const
    {
        for (char c : text)
            if (Has(static_cast<unsigned char>(c)))
                return true;
        return false;
    }

private:
    uint64_t m_bits[4] = {0, 0, 0, 0};
};

// Control bytes 0x01-0x1F and 0x7F; the zero byte belongs to no class.
inline constexpr std::string_view kControl =
    "\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c\x0d\x0e\x0f\x10"
    "\x11\x12\x13\x14\x15\x16\x17\x18\x19\x1a\x1b\x1c\x1d\x1e\x1f\x7f";
inline constexpr std::string_view kSpace = " ";
inline constexpr std::string_view kDelimsReal = "<>#%\"";
inline constexpr std::string_view kDelimsExtra = ":?@";
inline constexpr std::string_view kNonHierDelimsExtra = ":?";
inline constexpr std::string_view kUnwise = "{}|\\^[]`";
inline constexpr std::string_view kQueryReserved = "/?:@&=+$";

constexpr ByteSet MakeExcluded()
{
    ByteSet s;
    s.Add(kControl).Add(kSpace).Add(kDelimsReal).Add(kDelimsExtra).Add(kUnwise);
    return s;
}

constexpr ByteSet MakeHigh()
{
    ByteSet s;
    for (int b = 0x80; b <= 0xFF; ++b)
        s.Add(static_cast<unsigned char>(b));
    return s;
}

inline constexpr ByteSet kExcludedSet = MakeExcluded();
inline constexpr ByteSet kAuthoritySet = ByteSet(MakeExcluded()).Add("/;");
inline constexpr ByteSet kNonHierSet =
    ByteSet().Add(kControl).Add(kSpace).Add(kDelimsReal).Add(kNonHierDelimsExtra).Add(kUnwise);
inline constexpr ByteSet kQuerySet = ByteSet(MakeExcluded()).Add(kQueryReserved);
inline constexpr ByteSet kHighSet = MakeHigh();

// Every byte of the set becomes '%' and two upper-case hexadecimal digits.
inline std::string EscapeWith(std::string_view text, const ByteSet& set)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        const auto b = static_cast<unsigned char>(c);
        if (set.Has(b)) {
            out += '%';
            out += kHex[b >> 4];
            out += kHex[b & 15];
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace VX::uriset
