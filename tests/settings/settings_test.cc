/*
 * Pins down the numbers a listing is laid out with: font width factors, characters per line, lines
 * per page and pitch. Most tests fill a ListingSettings, change a few fields and compare what
 * metricsOf and pitchOf derive from it. Normal font, size, page format, paper and line spacing all
 * take part; the bold font does not.
 */
#include "settings/settings.h"

#include <cmath>
#include <gtest/gtest.h>

#include "layout/render.h"

namespace kvl {
namespace {

// The tables hold plain integers that are cast to PageFormat, so these two must equal its values.
constexpr int Portrait = 1, Landscape = 2;

// Hexadecimal literals fix every bit, because a factor a hair above or below its decimal value can
// decide a rounding. The index is one less than the font number: FontTable[2] is font 3, Courier.
TEST(FontTable, HoldsTheExactWidthFactors) {
  EXPECT_EQ(FontTable[0].widthFactor(), 0x1.1cac083126p-1);   // 0.556
  EXPECT_EQ(FontTable[1].widthFactor(), 0.5);
  EXPECT_EQ(FontTable[2].widthFactor(), 0x1.3333333334p-1);   // 0.6, slightly above
  EXPECT_EQ(FontTable[12].widthFactor(), 0x1.1ba5e353f8p-1);  // 0.554
  EXPECT_EQ(FontTable[16].widthFactor(), 0x1.51eb851eb8p-1);  // 0.66, slightly below
  EXPECT_EQ(FontTable[20].widthFactor(), 0x1.d2f1a9fbe8p-2);  // 0.456
  EXPECT_EQ(FontTable[32].widthFactor(), 0x1.c28f5c28f6p-2);  // 0.44
  EXPECT_EQ(FontTable[23].name, "Helvetica-Narrow-BoldOblique");
  EXPECT_EQ(FontTable[36].name, "Helvetica-Condensed-BoldObl");
  // Helvetica-Narrow-BoldOblique is exactly 28 characters long. Helvetica-Condensed-BoldOblique
  // would have 31, and its entry is shortened to fit.
  for (const FontEntry& f : FontTable) EXPECT_LE(f.name.size(), 28u) << f.name;
}

TEST(FontTable, MonospacedAreTheCourierFamily) {
  // Font numbers start at 1. A font added to the table must keep isMonospaced in step with its
  // name.
  for (int font = 1; font <= FontCount; ++font) {
    EXPECT_EQ(isMonospaced(font), fontEntry(font).name.starts_with("Courier")) << font;
  }
}

TEST(Settings, DefaultsGiveTheStartMetrics) {
  ListingSettings s;
  // Values that are not defaults go in first, to show that applyDefaults overwrites them.
  s.fontSize = 99;
  s.fileName = "x";
  applyDefaults(s);
  EXPECT_EQ(s.fontSize, 12);
  EXPECT_EQ(metricsOf(s).charsPerLine, 93);
  EXPECT_EQ(metricsOf(s).linesPerPage, 66);
  EXPECT_EQ(s.fileName, "");
  EXPECT_EQ(s.outputTarget, OutputTarget::Disk);
  EXPECT_EQ(s.topBlankLines, 2);
  // 72 / (12 x 0.556) is 10.79, shown as 10.8 and padded to five characters.
  EXPECT_EQ(formatFixed1(pitchOf(s)), " 10.8");
  // The record's own start values agree with the metrics worked out.
  ListingSettings fresh;
  EXPECT_EQ(fresh, ListingSettings{});
}

struct MetricCase {
  const char* what;
  int font;
  int size;
  int format;
  int chars;
};

// The figures fit the page width less 18 points, divided by size times width factor and rounded,
// with about 4% added except for Courier. Helvetica 12: 594 / 6.672 = 89.03, so 89, plus 4 is 93.
// Courier landscape shows the factor's weight: 774 / 7.2 would be 107.5 and round to the even 108,
// but the factor slightly above 0.6 gives 107.
TEST(Settings, CharsPerLineReferenceValues) {
  const MetricCase cases[] = {
      {"Helvetica 12 portrait", 1, 12, Portrait, 93},
      {"Helvetica 12 landscape", 1, 12, Landscape, 121},
      {"Courier just below the half", 3, 12, Portrait, 82},
      {"Courier landscape", 3, 12, Landscape, 107},
      {"Times 8: exactly 148.5 goes to even", 2, 8, Portrait, 154},
      {"Times 24 landscape: 64.5 goes to even", 2, 24, Landscape, 67},
      {"Times 12", 2, 12, Portrait, 103},
      {"Bookman-Demi 12", 17, 12, Portrait, 78},
      {"ZapfChancery 12", 33, 12, Portrait, 116},
      {"Helvetica 10", 1, 10, Portrait, 111},
      {"Helvetica 10 landscape", 1, 10, Landscape, 145},
      {"NewCentury 10", 25, 10, Portrait, 111},
      {"Times 10", 2, 10, Portrait, 124},
      {"Palatino 10 landscape", 29, 10, Landscape, 161},
      {"Courier 10", 3, 10, Portrait, 99},
      {"Courier 10 landscape", 3, 10, Landscape, 129},
      {"AvantGarde 10", 13, 10, Portrait, 111},
      {"AvantGarde 10 landscape", 13, 10, Landscape, 146},
      {"Bookman 10", 19, 10, Portrait, 94},
      {"Bookman 10 landscape", 19, 10, Landscape, 122},
      {"Narrow 10", 21, 10, Portrait, 135},
      {"Condensed 10 landscape", 34, 10, Landscape, 177},
      {"ZapfChancery 10", 33, 10, Portrait, 140},
      {"ZapfChancery 10 landscape", 33, 10, Landscape, 183},
      {"Times 12 landscape", 2, 12, Landscape, 134},
      {"Courier-Bold 12 landscape", 9, 12, Landscape, 107},
      {"AvantGarde 12 landscape", 15, 12, Landscape, 121},
      {"Bookman 12 landscape", 18, 12, Landscape, 102},
      {"Narrow 12", 22, 12, Portrait, 113},
      {"Condensed 12 landscape", 37, 12, Landscape, 147},
      {"ZapfChancery 12 landscape", 33, 12, Landscape, 153},
      {"size 0 gives no width", 1, 0, Portrait, 0},
      {"negative size", 1, -12, Portrait, -93},
      {"font 0 counts as Helvetica", 0, 12, Portrait, 93},
      {"font 99 counts as Helvetica", 99, 12, Portrait, 93},
  };
  for (const MetricCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Defaults go in before the three fields of the case, so the paper stays the same in every
    // row.
    ListingSettings s;
    applyDefaults(s);
    s.normalFont = static_cast<std::int16_t>(c.font);
    s.fontSize = static_cast<std::int16_t>(c.size);
    s.pageFormat = static_cast<PageFormat>(c.format);
    EXPECT_EQ(metricsOf(s).charsPerLine, c.chars);
  }
}

// Landscape swaps width and height, which changes both metrics. A4 landscape leaves 842 - 18 = 824
// points; 824 / 6.672 is just over 123.5, so 124, and 129 with the addition for proportional
// fonts.
TEST(Settings, PapersAndTheirPages) {
  EXPECT_EQ(paperNamed("letter"), PaperSize::Letter);
  EXPECT_EQ(paperNamed("A4"), PaperSize::A4);
  EXPECT_EQ(paperNamed("a4"), PaperSize::A4);
  EXPECT_EQ(paperNamed("a11"), std::nullopt);
  EXPECT_EQ(paperNamed(""), std::nullopt);
  const struct {
    PaperSize paper;
    PageFormat format;
    int width, height, chars, lines;
  } cases[] = {
      {PaperSize::Letter, PageFormat::Portrait, 612, 792, 93, 66},
      {PaperSize::Letter, PageFormat::Landscape, 792, 612, 121, 51},
      {PaperSize::A4, PageFormat::Portrait, 595, 842, 89, 70},     // q 86.48
      {PaperSize::A4, PageFormat::Landscape, 842, 595, 129, 49},   // q 123.50: 124
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(paperOf(c.paper).name) + (c.format == PageFormat::Portrait ? " portrait" : " landscape"));
    ListingSettings s;
    s.paper = c.paper;
    s.pageFormat = c.format;
    EXPECT_EQ(pageWidth(s), c.width);
    EXPECT_EQ(pageHeight(s), c.height);
    EXPECT_EQ(metricsOf(s).charsPerLine, c.chars);
    EXPECT_EQ(metricsOf(s).linesPerPage, c.lines);
  }
}

TEST(Settings, CharsPerLineNeverFailsForAnySize) {
  ListingSettings s;
  applyDefaults(s);
  for (int font : {1, 3, 17, 21, 33}) {
    s.normalFont = static_cast<std::int16_t>(font);
    // The counter is an int because a 16-bit one could never exceed 32767 and end the loop. Steps
    // of 7 pass through -1, where the magnitudes are largest, and then 6; size 0 has its own row
    // in the reference table.
    for (int size = -32768; size <= 32767; size += 7) {
      s.fontSize = static_cast<std::int16_t>(size);
      EXPECT_LE(std::abs(metricsOf(s).charsPerLine), 1900);
      EXPECT_TRUE(std::isfinite(static_cast<double>(pitchOf(s))));
    }
  }
}

// The page height is divided by the spacing and the fraction dropped: 792 / 13 = 60.9 gives 60,
// and a spacing of 793 gives no line at all. Zero spacing gives 0, and a negative one a negative
// count.
TEST(Settings, LinesPerPage) {
  const struct {
    int spacing, format, lines;
  } cases[] = {{12, Portrait, 66}, {12, Landscape, 51}, {13, Portrait, 60}, {13, Landscape, 47},
               {793, Portrait, 0}, {11, Portrait, 72},  {0, Portrait, 0},   {-12, Portrait, -66}};
  for (const auto& c : cases) {
    ListingSettings s;
    s.lineSpacing = static_cast<std::int16_t>(c.spacing);
    s.pageFormat = static_cast<PageFormat>(c.format);
    EXPECT_EQ(metricsOf(s).linesPerPage, c.lines) << c.spacing << " " << c.format;
  }
}

// The pitch is characters per inch, 72 / (size x width factor). Bookman-Demi at 12 points gives 72
// / 7.92 = 9.09, shown as 9.1 with two blanks before it.
TEST(Settings, PitchShownWithOneDecimal) {
  const struct {
    int font;
    const char* shown;
  } cases[] = {{3, " 10.0"}, {2, " 12.0"}, {17, "  9.1"}, {21, " 13.2"}, {33, " 13.6"}, {1, " 10.8"}};
  for (const auto& c : cases) {
    ListingSettings s;
    applyDefaults(s);
    s.normalFont = static_cast<std::int16_t>(c.font);
    EXPECT_EQ(formatFixed1(pitchOf(s)), c.shown) << c.font;
  }
  ListingSettings s;
  applyDefaults(s);
  s.normalFont = 3;
  // The pitch falls just short of 10 because Courier's stored factor is slightly above 0.6; one
  // decimal hides this.
  EXPECT_NEAR(static_cast<double>(pitchOf(s)), 9.999999999994, 1e-12);
}

TEST(Settings, BoldFontDoesNotChangeTheMetrics) {
  ListingSettings s;
  applyDefaults(s);
  s.boldFont = 17;
  EXPECT_EQ(metricsOf(s).charsPerLine, 93);
}

}  // namespace
}  // namespace kvl
