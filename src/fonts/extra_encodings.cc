/*
 * Gives characters beyond a font's re-encoding a code in further encodings, and writes an encoding
 * out as a PostScript or PDF array. assignExtraEncodings looks the characters up in the font
 * tables, fills encodings in one fixed slot order and leaves a list sorted by character, which
 * find searches.
 */
#include "fonts/extra_encodings.h"

#include <algorithm>

#include "fonts/listing_glyphs.h"

namespace kvl {

namespace {
constexpr std::string_view NoGlyph = ".notdef";

// Left out are 0, 32, 40, 41 and 92: 256 - 5 = 251. With too large a size the tail would stay 0
// and code 0 would be handed out.
constexpr std::array<std::uint8_t, 251> Slots = [] {
  std::array<std::uint8_t, 251> slots{};
  std::size_t n = 0;
  for (int c = 33; c < 127; ++c)
    if (c != '(' && c != ')' && c != '\\') slots[n++] = static_cast<std::uint8_t>(c);
  for (int c = 128; c < 256; ++c) slots[n++] = static_cast<std::uint8_t>(c);
  for (int c = 1; c < 32; ++c) slots[n++] = static_cast<std::uint8_t>(c);
  slots[n++] = 127;
  return slots;
}();

ExtraEncoding emptyEncoding(bool resident) {
  ExtraEncoding e;
  e.resident = resident;
  e.glyphs.fill(NoGlyph);
  return e;
}
}  // namespace

std::span<const std::uint8_t> extraEncodingSlots() { return Slots; }

std::optional<EncodingSlot> ExtraEncodings::find(char32_t character) const {
  const auto at = std::lower_bound(slots.begin(), slots.end(), character,
                                   [](const auto& s, char32_t c) { return s.first < c; });
  if (at == slots.end() || at->first != character) return std::nullopt;
  return at->second;
}

ExtraEncodings assignExtraEncodings(int fontNumber, std::span<const char32_t> characters) {
  std::vector<char32_t> sorted(characters.begin(), characters.end());
  std::sort(sorted.begin(), sorted.end());
  sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());

  ExtraEncodings result;
  std::vector<std::pair<char32_t, ListingGlyph>> kinds[2];  // carried, resident
  for (char32_t c : sorted) {
    const std::optional<ListingGlyph> glyph = listingGlyph(fontNumber, c);
    if (!glyph) result.missing.push_back(c);
    else kinds[glyph->resident].emplace_back(c, *glyph);
  }
  for (const bool resident : {true, false}) {
    // Counting as full from the start makes each kind open its own encoding at its first
    // character, and none if it has no characters. 300 resident characters take 251 slots of one
    // encoding and 49 of the next.
    std::size_t used = Slots.size();
    for (const auto& [c, glyph] : kinds[resident]) {
      if (used == Slots.size()) {
        result.encodings.push_back(emptyEncoding(resident));
        used = 0;
      }
      const std::uint8_t code = Slots[used++];
      ExtraEncoding& e = result.encodings.back();
      e.glyphs[code] = glyph.name;
      e.characters[code] = c;
      result.slots.emplace_back(c, EncodingSlot{static_cast<std::uint16_t>(result.encodings.size() - 1), code});
    }
  }
  // Resident characters were placed before carried ones, so code point order, which the binary
  // search in find needs, has to be restored.
  std::sort(result.slots.begin(), result.slots.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  return result;
}

std::string postScriptEncodingArray(const ExtraEncoding& encoding) {
  std::string text = "[";
  std::size_t lineStart = 0;
  for (std::size_t code = 0; code < 256; ++code) {
    // Tested before a name is added, so a line can pass 160 by one name and its separator.
    if (text.size() - lineStart > 160) {
      text += "\r\n";
      lineStart = text.size();
    } else if (code > 0) {
      text += " ";
    }
    text += "/";
    text += encoding.glyphs[code];
  }
  return text + "]";
}

std::string pdfDifferences(const ExtraEncoding& encoding) {
  std::string text = "[";
  std::size_t lineStart = 0;
  // No code equals 256, so the first glyph gets its number; later ones only after a gap, as in "39
  // /a 42 /b" where 40 and 41 are empty.
  for (std::size_t code = 0, next = 256; code < 256; ++code) {
    if (encoding.glyphs[code] == NoGlyph) continue;
    if (text.size() - lineStart > 160) {
      text += "\r\n";
      lineStart = text.size();
    } else if (text.size() > 1) {
      text += " ";
    }
    if (code != next) text += std::to_string(code) + " ";
    text += "/";
    text += encoding.glyphs[code];
    next = code + 1;
  }
  return text + "]";
}

}  // namespace kvl
