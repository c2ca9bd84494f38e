/*
 * Turns one fallback page, up to 256 characters drawn by a single TrueType face, into a composite
 * PDF font. A request for a page's font is looked up in a map first; a miss gathers the page's
 * characters and widths, has the face cut to a subset, and writes the linked font objects straight
 * to the file. Object numbers are reserved before anything is written, so that each dictionary can
 * refer to ones that follow it.
 */
#include "pdf/pdf_fallback_fonts.h"

#include <cmath>
#include <utility>
#include <vector>

#include "fonts/to_unicode.h"
#include "fonts/truetype_subset.h"
#include "pdf/flate.h"

namespace kvl {

namespace {
std::string reference(int number) { return std::to_string(number) + " 0 R"; }

// Six capitals that tell one subset from another of the same face.
std::string subsetTagOf(int page, const std::vector<std::uint16_t>& ids) {
  // FNV-1a's 64-bit offset basis and prime. The tag depends on the page and its glyph ids alone,
  // so the same input gives the same name in each run.
  std::uint64_t hash = 14695981039346656037ull;
  const auto mix = [&](unsigned value) { hash = (hash ^ value) * 1099511628211ull; };
  mix(static_cast<unsigned>(page));
  for (const std::uint16_t id : ids) {
    mix(id & 0xFFu);
    mix(id >> 8);
  }
  std::string tag;
  // Base 26 digits, lowest first: a hash of 27 would give BBAAAA.
  for (int i = 0; i < 6; ++i, hash /= 26) tag += static_cast<char>('A' + hash % 26);
  return tag;
}

// The data goes out as given, so a caller that compresses it must name the filter in entries,
// which starts with a space.
void writeStream(PdfFile& file, int number, std::string_view data, std::string_view entries = {}) {
  file.startObject(number);
  file.write(pdfStreamHead(number, data.size(), entries));
  file.write(data);
  file.write(pdfStreamTail);
}
}  // namespace

// What is written is final: a character added to the page after this call would be missing from
// its font.
int PdfFallbackFonts::object(int page) {
  if (const auto at = objects_.find(page); at != objects_.end()) return at->second;
  const int number = write(page);
  objects_.emplace(page, number);
  return number;
}

// REQUIRES: fallback_ is not null and holds the page, as both are dereferenced here.
int PdfFallbackFonts::write(int page) {
  const FallbackPage& glyphs = *fallback_->pages().page(page);
  FallbackFace& face = fallback_->face(glyphs.face);
  const FallbackFaceInfo& info = face.info();
  std::vector<std::pair<std::uint16_t, char32_t>> characters;  // by code, which is the CID
  std::vector<int> widths(256, 0);
  for (std::size_t code = 0; code < 256; ++code) {
    // A zero character marks an unused code, which keeps width 0 and glyph 0.
    if (glyphs.characters[code] == 0) continue;
    characters.emplace_back(static_cast<std::uint16_t>(code), glyphs.characters[code]);
    widths[code] = static_cast<int>(glyphs.widths[code]);
  }
  const std::optional<TrueTypeSubset> subset = fallback_->subsetOf(page);
  // Each code's glyph in the subset, two bytes a CID; a face that cannot
  // be cut is named, not embedded, and viewers substitute it.
  std::string cidToGid(512, '\0');
  if (subset)
    for (std::size_t code = 0; code < 256; ++code) {
      if (glyphs.characters[code] == 0) continue;
      const std::uint16_t id = subset->newId(glyphs.glyphs[code]);
      // High byte first: glyph 0x0123 for code 5 puts 0x01 at offset 10 and 0x23 at 11.
      cidToGid[2 * code] = static_cast<char>(id >> 8);
      cidToGid[2 * code + 1] = static_cast<char>(id & 0xFF);
    }
  const std::string baseName = (subset ? subsetTagOf(page, subset->oldIds) + "+" : "") + fallbackFontName(info.postScriptName);
  const int font = file_.reserve(), descendant = file_.reserve(), descriptor = file_.reserve(),
            map = file_.reserve(), toUnicode = file_.reserve(), stream = subset ? file_.reserve() : 0;
  file_.startObject(font);
  file_.write(pdfObject(font, "<< /Type /Font /Subtype /Type0 /BaseFont /" + baseName +
                                  " /Encoding /Identity-H /DescendantFonts [" + reference(descendant) +
                                  "] /ToUnicode " + reference(toUnicode) + " >>"));
  file_.startObject(descendant);
  file_.write(pdfObject(descendant, "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /" + baseName +
                                        " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >>"
                                        " /FontDescriptor " + reference(descriptor) + " /DW 0 /W " +
                                        pdfCidWidths(widths) + " /CIDToGIDMap " + reference(map) + " >>"));
  // Symbolic (its glyphs are no standard Latin set), serif and fixed pitch as the face says.
  const int flags = 4 | (info.serif ? 2 : 0) | (info.fixedPitch ? 1 : 0);
  const InkBox& box = info.boundingBox;
  std::string described = "<< /Type /FontDescriptor /FontName /" + baseName + " /Flags " + std::to_string(flags) +
                          " /FontBBox [" + std::to_string(box.left) + " " + std::to_string(box.bottom) + " " +
                          std::to_string(box.right) + " " + std::to_string(box.top) + "] /ItalicAngle " +
                          std::to_string(static_cast<int>(std::lround(info.italicAngle))) + " /Ascent " +
                          std::to_string(info.ascent) + " /Descent " + std::to_string(info.descent) +
                          " /CapHeight " + std::to_string(info.capHeight) + " /StemV 80";
  // Without a subset no stream number was reserved, so the descriptor must not refer to one.
  if (subset) described += " /FontFile2 " + reference(stream);
  file_.startObject(descriptor);
  file_.write(pdfObject(descriptor, described + " >>"));
  FlateCompressor flate;
  writeStream(file_, map, flate.compress(cidToGid), " /Filter /FlateDecode");
  writeStream(file_, toUnicode, cidFontToUnicode(characters));
  // Length1 is the program's size before compression; the stream head carries the compressed size.
  if (subset)
    writeStream(file_, stream, flate.compress(subset->program),
                " /Filter /FlateDecode /Length1 " + std::to_string(subset->program.size()));
  return font;
}

}  // namespace kvl
