// The platform's number rules that page geometry, pen widths and spreadsheet sizes depend on,
// in one place for the whole print subsystem: rounding with halves to the even neighbour,
// truncation toward zero, integer division, and the unit constants of page setup.
#pragma once

#include <cmath>
#include <cstdint>

namespace print_units {

// Device pixels per centimetre are PixelsPerInch / kInchCm (2.541, not 2.54), pixels per
// millimetre PixelsPerInch / kInchMm, pixels per 0.1 mm PixelsPerInch / kInchTenthMm.
inline constexpr double kInchCm = 2.541;
inline constexpr double kInchMm = 25.41;
inline constexpr double kInchTenthMm = 254.1;

// x to the nearest whole number, halves to the even neighbour (2.5 gives 2, 3.5 gives 4).
inline int64_t Round(double x) noexcept { return static_cast<int64_t>(std::nearbyint(x)); }
// x with its fraction dropped (toward zero).
inline int64_t Trunc(double x) noexcept { return static_cast<int64_t>(std::trunc(x)); }
// Integer division toward zero, as the platform's div: -7 div 2 gives -3.
inline int64_t Div(int64_t a, int64_t b) noexcept { return a / b; }

// Centimetres to device pixels at `pixelsPerInch`, rounded.
inline int64_t CmToPixels(double cm, int pixelsPerInch) noexcept {
  return Round(cm * pixelsPerInch / kInchCm);
}

}  // namespace print_units
