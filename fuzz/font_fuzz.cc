// Any bytes as a TrueType program: the subsetter reads it without reading
// past its end, and what it makes is a program it reads again into the same
// bytes, whose sfnts strings and Type 42 font can be written.
#include <array>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "fonts/truetype_subset.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view font(reinterpret_cast<const char*>(data), size);
  // The glyphs asked for: a few, one past any font's last among them.
  const std::vector<std::uint16_t> glyphs = {3, 1, 2, 5, 8, 13, 1, 65535};
  for (const int face : {0, 1}) {
    const std::optional<kvl::TrueTypeSubset> subset = kvl::subsetTrueType(font, glyphs, face);
    if (!subset) continue;
    std::vector<std::uint16_t> all;
    for (std::size_t id = 1; id < subset->oldIds.size(); ++id) all.push_back(static_cast<std::uint16_t>(id));
    const std::optional<kvl::TrueTypeSubset> again = kvl::subsetTrueType(subset->program, all);
    if (!again || again->program != subset->program) std::abort();
    std::array<std::uint16_t, 256> encoding{};
    for (std::size_t code = 0; code < 256 && code < subset->oldIds.size(); ++code)
      encoding[code] = static_cast<std::uint16_t>(code);
    const std::vector<char32_t> characters(subset->oldIds.begin(), subset->oldIds.end());
    const std::optional<std::string> type42 =
        kvl::type42Font(*subset, "Fuzz", kvl::type42GlyphNames(*subset, characters), encoding);
    if (type42.has_value() != kvl::sfntsPieces(*subset).has_value()) std::abort();
  }
  return 0;
}
