// The pen position's rounding to a 40-bit significand, against the
// definition by frexp and ldexp.
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

#include "layout/render.h"
#include "settings/settings.h"

namespace kvl {
namespace {

long double byDefinition(long double x) {
  if (x == 0 || !std::isfinite(x)) return x;
  int exponent = 0;
  const long double mantissa = std::frexp(x, &exponent);
  return std::ldexp(std::round(std::ldexp(mantissa, 40)), exponent - 40);
}

void expectSame(long double x) {
  const long double got = roundTo40Bits(x), want = byDefinition(x);
  if (std::isnan(want)) {
    EXPECT_TRUE(std::isnan(got));
    return;
  }
  EXPECT_EQ(got, want) << std::hexfloat << x;
  EXPECT_EQ(std::signbit(got), std::signbit(want)) << std::hexfloat << x;
}

TEST(PenRounding, EdgesOfTheSignificand) {
  using Limits = std::numeric_limits<long double>;
  const long double ulp40 = std::ldexp(1.0L, -40);  // of a value in [0.5, 1)
  for (long double x : {0.0L, -0.0L, 1.0L, -1.0L, 18.0L, 0.5L,
                        // exactly half of a kept unit: away from zero
                        0.5L + ulp40 / 2, -(0.5L + ulp40 / 2), 0.75L + ulp40 * 1.5L,
                        // just below and above half
                        0.5L + ulp40 / 2 - Limits::epsilon() / 4, 0.5L + ulp40 / 2 + Limits::epsilon() / 4,
                        // rounding up carries into the next power of two
                        std::nextafter(1.0L, 0.0L), -std::nextafter(2.0L, 0.0L), 1.0L - ulp40 / 4,
                        Limits::max(), -Limits::max(), Limits::min(), Limits::denorm_min(),
                        -Limits::denorm_min() * 12345, Limits::infinity(), -Limits::infinity(),
                        Limits::quiet_NaN()}) {
    expectSame(x);
  }
}

TEST(PenRounding, PenStepsOfEveryFontAndSize) {
  for (int font = 1; font <= FontCount; ++font) {
    for (int size : {-7, 1, 7, 9, 10, 11, 12, 13, 17, 24, 255, 32767}) {
      const long double unit = static_cast<long double>(size) * fontEntry(font).widthFactor();
      for (int column = -300; column <= 300; ++column) {
        expectSame(column * unit + 18.0L);
        expectSame(column * unit / 2);
        expectSame(roundTo40Bits(column * unit) - 18.0L);
      }
    }
  }
}

}  // namespace
}  // namespace kvl
