#include "Utility/MeasurementUnits.h"

#include "base/PlatformConfig.h"

#include <map>

namespace {

struct ScreenResolution {
    double x = 0;
    double y = 0;
    ScreenResolutionSource source;
};

ScreenResolution& Screen()
{
    static ScreenResolution screen;
    return screen;
}

void EnsureScreenResolution()
{
    ScreenResolution& screen = Screen();
    if (screen.x != 0)
        return;
    double x = 0, y = 0;
    if (screen.source) {
        screen.source(x, y);
    } else {
        x = y = PlatformConfig::Instance().ScreenDpi();
    }
    // A screen that reports nothing is taken at the classic 96 pixels per inch, so the
    // conversions never divide by zero.
    screen.x = x > 0 ? x : 96.0;
    screen.y = y > 0 ? y : 96.0;
}

const std::map<int, double>& RelativeFactors()
{
    static const std::map<int, double> factors = {
        {kUnitEm, 1.0}, {kUnitEx, 0.5}, {kUnitRem, 1.0}, {kUnitHalfRem, 0.5}};
    return factors;
}

} // namespace

void SetScreenResolutionSource(ScreenResolutionSource source)
{
    Screen().source = std::move(source);
    ResetScreenResolution();
}

void ResetScreenResolution()
{
    Screen().x = 0;
    Screen().y = 0;
}

double InchesToUnit(double inches, int unit)
{
    switch (unit) {
    case kUnitPoint: return inches * 72.0;
    case kUnitMillimetre: return inches * 25.4;
    case kUnitCentimetre: return inches * 2.54;
    case kUnitPica: return inches * 6.0;
    case kUnitInch: return inches;
    case kUnitPixelX: EnsureScreenResolution(); return inches * Screen().x;
    case kUnitPixelY: EnsureScreenResolution(); return inches * Screen().y;
    default: return inches;
    }
}

double UnitToInches(double value, int unit)
{
    switch (unit) {
    case kUnitPoint: return value / 72.0;
    case kUnitMillimetre: return value / 25.4;
    case kUnitCentimetre: return value / 2.54;
    case kUnitPica: return value / 6.0;
    case kUnitInch: return value;
    case kUnitPixelX: EnsureScreenResolution(); return value / Screen().x;
    case kUnitPixelY: EnsureScreenResolution(); return value / Screen().y;
    default: return value;
    }
}

double GetRelativeUnitFactor(int unit)
{
    const auto& factors = RelativeFactors();
    auto it = factors.find(unit);
    return it == factors.end() ? 1.0 : it->second;
}

double ConvertUnits(double value, int fromUnit, int toUnit, double referencePoints)
{
    if (fromUnit == toUnit)
        return value;
    const bool fromAbsolute = IsAbsoluteUnit(fromUnit);
    const bool toAbsolute = IsAbsoluteUnit(toUnit);
    if (fromAbsolute && toAbsolute)
        return InchesToUnit(UnitToInches(value, fromUnit), toUnit);
    if (fromAbsolute) {
        // A zero reference has no multiples: the length is taken as zero units of it.
        const double size = GetRelativeUnitFactor(toUnit) * referencePoints;
        return size == 0 ? 0.0 : UnitToInches(value, fromUnit) * 72.0 / size;
    }
    if (toAbsolute)
        return InchesToUnit(GetRelativeUnitFactor(fromUnit) * value * referencePoints / 72.0, toUnit);
    return value * GetRelativeUnitFactor(fromUnit) / GetRelativeUnitFactor(toUnit);
}
