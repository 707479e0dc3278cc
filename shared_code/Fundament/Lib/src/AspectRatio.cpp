#include "Fundament/AspectRatio.h"

#include <initializer_list>

namespace VX {

AspectRatio::AspectRatio() : m_numerator(0), m_denominator(1) {}

AspectRatio::AspectRatio(uint32_t numerator, uint32_t denominator)
{
    SetAspectRatio(numerator, denominator);
}

void AspectRatio::SetAspectRatio(uint32_t numerator, uint32_t denominator)
{
    m_numerator = static_cast<uint16_t>(numerator);
    m_denominator = static_cast<uint16_t>(denominator);
    if (m_denominator == 0)
        m_denominator = 1;
}

void AspectRatio::SetNumerator(uint16_t numerator)
{
    m_numerator = numerator;
}

void AspectRatio::SetDenominator(uint16_t denominator)
{
    m_denominator = denominator == 0 ? 1 : denominator;
}

void AspectRatio::Reduce()
{
    for (uint16_t prime : {uint16_t(2), uint16_t(3), uint16_t(5)}) {
        while (m_numerator % prime == 0 && m_denominator % prime == 0) {
            m_numerator = static_cast<uint16_t>(m_numerator / prime);
            m_denominator = static_cast<uint16_t>(m_denominator / prime);
        }
    }
}

// Cross-multiplication in 32 bits cannot overflow with 16-bit factors.
bool AspectRatio::operator==(const AspectRatio& o) const
{
    return uint32_t(m_denominator) * o.m_numerator == uint32_t(o.m_denominator) * m_numerator;
}

bool AspectRatio::operator!=(const AspectRatio& o) const
{
    return !(*this == o);
}

bool AspectRatio::operator<(const AspectRatio& o) const
{
    return uint32_t(o.m_denominator) * m_numerator < uint32_t(m_denominator) * o.m_numerator;
}

bool AspectRatio::operator<=(const AspectRatio& o) const
{
    return !(o < *this);
}

bool AspectRatio::operator>(const AspectRatio& o) const
{
    return o < *this;
}

bool AspectRatio::operator>=(const AspectRatio& o) const
{
    return !(*this < o);
}

} // namespace VX
