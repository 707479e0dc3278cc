// Lengths in the units the editor shows: points, millimetres, centimetres, picas, inches,
// screen pixels, and units relative to a reference size (em-like). Double precision, never
// rounded; callers that need whole pixels round themselves.
#pragma once

#include <functional>

enum LengthUnit : int {
    kUnitPoint = 1,
    kUnitMillimetre = 2,
    kUnitCentimetre = 3,
    kUnitPica = 4,
    kUnitInch = 5,
    kUnitPixelX = 6,    // horizontal screen resolution
    kUnitPixelY = 7,    // vertical screen resolution
    kUnitPixel = 8,     // generic pixels: callers map it to 6 or 7 first
    kUnitEm = 13,
    kUnitEx = 14,
    kUnitRem = 15,
    kUnitHalfRem = 16,
};

inline bool IsAbsoluteUnit(int unit) { return unit >= 1 && unit <= 12; }

double InchesToUnit(double inches, int unit);
double UnitToInches(double value, int unit);
// 'referencePoints' is the size relative units are multiples of, in points.
double ConvertUnits(double value, int fromUnit, int toUnit, double referencePoints);
double GetRelativeUnitFactor(int unit);

// The screen's logical pixels per inch, horizontally and vertically. Read once on first use
// and kept for the process. The desktop layer installs the source; without one the
// configured screen resolution answers for both axes.
using ScreenResolutionSource = std::function<void(double& dpiX, double& dpiY)>;
void SetScreenResolutionSource(ScreenResolutionSource source);
// Forgets the cached resolution so that the next conversion reads it again.
void ResetScreenResolution();
