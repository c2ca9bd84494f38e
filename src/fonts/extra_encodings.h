// The characters a document draws in one of the listing's fonts beyond the
// 256 of its re-encoding, given places in further 256-slot encodings of the
// same font: PostScript re-encodes the font once more for each, a PDF
// names each as a simple font with Differences.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kvl {

// One further encoding: the glyph of each slot (".notdef" where none) and
// the character it stands for (0 where none), for a ToUnicode map.
struct ExtraEncoding {
  // Whether every glyph in it is one a printer's own font holds: then the
  // resident font re-encoded draws it; otherwise the document carries a
  // subset of the font program with this encoding.
  bool resident = true;
  std::array<std::string_view, 256> glyphs;
  std::array<char32_t, 256> characters{};
};

// Where a character is drawn: the encoding (an index into
// ExtraEncodings::encodings) and its slot there.
struct EncodingSlot {
  std::uint16_t encoding = 0;
  std::uint8_t code = 0;
  friend bool operator==(const EncodingSlot&, const EncodingSlot&) = default;
};

struct ExtraEncodings {
  std::vector<ExtraEncoding> encodings;  // the resident ones first
  std::vector<std::pair<char32_t, EncodingSlot>> slots;  // by character
  std::vector<char32_t> missing;  // characters the font has no glyph for, in order
  std::optional<EncodingSlot> find(char32_t character) const;
};

// The slots an encoding fills, in order: printable ASCII first (no escape
// in a PostScript or PDF string) but for the space (a PDF's word spacing
// falls on code 32) and ( ) \, then 128..255, then the controls 1..31 and
// 127; 0 stays .notdef. 251 slots.
std::span<const std::uint8_t> extraEncodingSlots();

// Places the characters (any order, repeats allowed) that fontNumber draws
// beyond its re-encoding, by code point so that a script keeps to few
// encodings: those the printer's font holds in resident encodings, the
// rest in carried ones. The same characters, the same places.
ExtraEncodings assignExtraEncodings(int fontNumber, std::span<const char32_t> characters);

// The PostScript array of an encoding's glyph names ("[/.notdef /A ...]"),
// in lines of CR LF well below 255 characters.
std::string postScriptEncodingArray(const ExtraEncoding& encoding);

// A PDF /Differences array ("[33 /A /B 40 /C]") giving every slot of the
// encoding that is not .notdef, over a font drawn with no encoding of its own.
std::string pdfDifferences(const ExtraEncoding& encoding);

}  // namespace kvl
