// VX::AspectRatio: a ratio of two 16-bit numbers, compared by value.
#pragma once

#include "Fundament/FundamentExport.h"

#include <cstdint>

namespace VX {

class FUNDAMENT_API AspectRatio {
public:
    AspectRatio();
    // Stored in 16 bits; a denominator whose low 16 bits are 0 becomes 1.
    AspectRatio(uint32_t numerator, uint32_t denominator);
    AspectRatio(const AspectRatio&) = default;
    AspectRatio& operator=(const AspectRatio&) = default;

    void SetAspectRatio(uint32_t numerator, uint32_t denominator);
    uint16_t GetNumerator() const { return m_numerator; }
    uint16_t GetDenominator() const { return m_denominator; }
    void SetNumerator(uint16_t numerator);
    void SetDenominator(uint16_t denominator);
    // Divides out the common factors 2, 3 and 5 only.
    void Reduce();

    bool operator==(const AspectRatio& other) const;
    bool operator!=(const AspectRatio& other) const;
    bool operator<(const AspectRatio& other) const;
    bool operator<=(const AspectRatio& other) const;
    bool operator>(const AspectRatio& other) const;
    bool operator>=(const AspectRatio& other) const;

private:
    uint16_t m_numerator;
    uint16_t m_denominator;
};

} // namespace VX
