/*
 * Cuts a TrueType program down to chosen glyphs and wraps the result for PDF and PostScript.
 * subsetTrueType checks the tables, gathers the wanted glyphs and their components under new
 * consecutive ids, then writes a new program and notes the offsets at which it may be split.
 * sfntsPieces cuts at those offsets, and type42Font prints the pieces as hex strings beside the
 * glyph names its caller passes, which type42GlyphNames can supply. pdfCidWidths shares no state
 * with the rest and only formats numbers.
 */
#include "fonts/truetype_subset.h"

#include <algorithm>
#include <cstdio>
#include <map>

namespace kvl {

namespace {
// TrueType is big-endian throughout.
struct Bytes {
  std::string_view data;
  // Stays false once a read has run past the end. Such a read gives 0, so callers can make a run
  // of reads and test once afterwards, as long as they do not act on the values before.
  bool ok = true;
  std::uint32_t get(std::size_t at, int size) {
    if (at + static_cast<std::size_t>(size) > data.size()) {
      ok = false;
      return 0;
    }
    std::uint32_t v = 0;
    for (int i = 0; i < size; ++i) v = v << 8 | static_cast<unsigned char>(data[at + static_cast<std::size_t>(i)]);
    return v;
  }
  std::uint16_t u16(std::size_t at) { return static_cast<std::uint16_t>(get(at, 2)); }
  std::uint32_t u32(std::size_t at) { return get(at, 4); }
};

// Overwrites two bytes in place, so s must already reach to at + 2; append16 and append32 are the
// ones that grow the string.
void put16(std::string& s, std::size_t at, std::uint32_t v) {
  s[at] = static_cast<char>(v >> 8 & 0xFF);
  s[at + 1] = static_cast<char>(v & 0xFF);
}
void put32(std::string& s, std::size_t at, std::uint32_t v) {
  put16(s, at, v >> 16);
  put16(s, at + 2, v & 0xFFFF);
}
void append16(std::string& s, std::uint32_t v) {
  s += static_cast<char>(v >> 8 & 0xFF);
  s += static_cast<char>(v & 0xFF);
}
void append32(std::string& s, std::uint32_t v) {
  append16(s, v >> 16);
  append16(s, v & 0xFFFF);
}

// The sum of the table's big-endian 32-bit words modulo 2^32, with a short last word filled up by
// zeros. The five bytes 00 00 00 01 02 give 1 + 0x02000000 = 0x02000001, the same as if the table
// had been padded.
std::uint32_t checksum(std::string_view table) {
  std::uint32_t sum = 0;
  for (std::size_t i = 0; i < table.size(); i += 4) {
    std::uint32_t word = 0;
    for (std::size_t k = 0; k < 4; ++k)
      word = word << 8 | (i + k < table.size() ? static_cast<unsigned char>(table[i + k]) : 0u);
    sum += word;
  }
  return sum;
}

// The flags of a composite glyph's component.
constexpr std::uint16_t ArgsAreWords = 0x0001, HasScale = 0x0008, MoreComponents = 0x0020, HasXYScale = 0x0040,
                        HasTwoByTwo = 0x0080;

// The places of the component glyph ids in a composite glyph's data;
// empty for a simple glyph; nullopt when it runs past its end.
std::optional<std::vector<std::size_t>> componentPlaces(std::string_view glyph) {
  std::vector<std::size_t> places;
  Bytes b{glyph};
  // A glyph starts with ten bytes, its contour count and its box, and a negative count marks a
  // composite. Data shorter than that, such as the empty data of a blank glyph, counts as simple.
  if (glyph.size() < 10 || static_cast<std::int16_t>(b.u16(0)) >= 0) return places;
  std::size_t at = 10;
  for (;;) {
    const std::uint16_t flags = b.u16(at);
    places.push_back(at + 2);
    // Flags and glyph id take 4 bytes, the two arguments 4 more as words or 2 as bytes, and a
    // scale adds one, two or four 2-byte numbers. With flags 0x0021 the first component fills
    // bytes 10 to 17 and the next starts at 18.
    at += 4 + ((flags & ArgsAreWords) ? 4 : 2);
    if (flags & HasScale) at += 2;
    else if (flags & HasXYScale) at += 4;
    else if (flags & HasTwoByTwo) at += 8;
    // at may equal the size, since the last component can end the glyph exactly. This test also
    // ends the loop when the MoreComponents bit never clears.
    if (!b.ok || at > glyph.size()) return std::nullopt;
    if (!(flags & MoreComponents)) return places;
  }
}

struct Table {
  std::uint32_t tag;
  std::string_view data;
};

// Four letters as the big-endian number the table directory holds: "head" is 0x68656164. Comparing
// these numbers orders the tags as comparing their bytes would.
constexpr std::uint32_t tag(const char (&t)[5]) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(t[0])) << 24 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(t[1])) << 16 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(t[2])) << 8 | static_cast<unsigned char>(t[3]);
}
}  // namespace

std::uint16_t TrueTypeSubset::newId(std::uint16_t oldId) const {
  // byOldId is sorted by old id with each id there once, so the search with a new id of 0 lands on
  // the pair for oldId whatever its new id is.
  const auto at = std::lower_bound(byOldId.begin(), byOldId.end(), std::pair<std::uint16_t, std::uint16_t>(oldId, 0));
  return at == byOldId.end() || at->first != oldId ? 0 : at->second;
}

std::optional<TrueTypeSubset> subsetTrueType(std::string_view font, std::span<const std::uint16_t> glyphs,
                                             int faceIndex) {
  Bytes b{font};
  std::size_t directory = 0;
  // A collection holds its face count at byte 8 and one directory offset per face from byte 12.
  // Table offsets count from the start of the whole file, so the reads below keep to font and only
  // the directory moves.
  if (font.starts_with("ttcf")) {
    if (faceIndex < 0 || static_cast<std::uint32_t>(faceIndex) >= b.u32(8)) return std::nullopt;
    directory = b.u32(12 + 4 * static_cast<std::size_t>(faceIndex));
  } else if (faceIndex != 0) {
    return std::nullopt;
  }
  const std::uint32_t version = b.u32(directory);
  // Outlines must be TrueType: a font with CFF outlines starts with "OTTO" and ends here.
  if (version != 0x00010000 && version != tag("true")) return std::nullopt;
  std::map<std::uint32_t, std::string_view> tables;
  const std::uint16_t tableCount = b.u16(directory + 4);
  for (std::size_t i = 0; i < tableCount; ++i) {
    const std::size_t record = directory + 12 + 16 * i;
    const std::uint32_t offset = b.u32(record + 8), length = b.u32(record + 12);
    // The length is compared with what is left after offset rather than added to it, so no sum of
    // two large 32-bit values can wrap round and pass.
    if (!b.ok || offset > font.size() || length > font.size() - offset) return std::nullopt;
    tables[b.u32(record)] = font.substr(offset, length);
  }
  // A table that is absent comes back as an empty view, which the size checks below then turn
  // away. glyf may be empty, so its presence is tested by itself.
  const auto table = [&](std::uint32_t t) { return tables.contains(t) ? tables[t] : std::string_view(); };
  const std::string_view head = table(tag("head")), hhea = table(tag("hhea")), maxp = table(tag("maxp")),
                         loca = table(tag("loca")), glyf = table(tag("glyf")), hmtx = table(tag("hmtx"));
  // A font whose glyphs are all blank has a glyf table of no bytes.
  if (!b.ok || head.size() < 54 || hhea.size() < 36 || maxp.size() < 6 || !tables.contains(tag("glyf")))
    return std::nullopt;
  Bytes h{head}, hh{hhea}, mp{maxp}, lo{loca}, mx{hmtx};
  const std::uint16_t glyphCount = mp.u16(4);
  const bool longLoca = h.u16(50) != 0;
  const std::uint16_t metricCount = hh.u16(34);
  // loca needs one entry more than there are glyphs, to end the last one. hmtx has 4 bytes for
  // each of the first metricCount glyphs and 2 for the others: 10 glyphs with 4 metrics need 16 +
  // 12 = 28 bytes. The metric reads further down rely on this.
  if (glyphCount == 0 || metricCount == 0 || metricCount > glyphCount ||
      loca.size() < (glyphCount + 1u) * (longLoca ? 4u : 2u) || hmtx.size() < 4u * metricCount + 2u * (glyphCount - metricCount))
    return std::nullopt;
  // A glyph runs from its own loca entry to the next one, and two equal entries make a blank
  // glyph. Short entries hold half the offset. id must be below glyphCount.
  const auto glyphData = [&](std::uint16_t id) -> std::optional<std::string_view> {
    const std::uint32_t from = longLoca ? lo.u32(4u * id) : 2u * lo.u16(2u * id);
    const std::uint32_t to = longLoca ? lo.u32(4u * id + 4) : 2u * lo.u16(2u * id + 2);
    if (from > to || to > glyf.size()) return std::nullopt;
    return glyf.substr(from, to - from);
  };

  TrueTypeSubset subset;
  // The format allows 16 to 16384 units an em; lengths divide by it.
  subset.unitsPerEm = h.u16(18);
  if (subset.unitsPerEm < 16 || subset.unitsPerEm > 16384) return std::nullopt;
  // The box of the whole original font, not one computed again for the glyphs kept.
  for (std::size_t i = 0; i < 4; ++i) subset.boundingBox[i] = static_cast<std::int16_t>(h.u16(36 + 2 * i));
  std::map<std::uint16_t, std::uint16_t> newIds;
  // Gives id the next free new id the first time it is seen. emplace refuses a repeat, so oldIds
  // and newIds remain exact inverses of each other.
  const auto keep = [&](std::uint16_t id) {
    if (id < glyphCount && newIds.emplace(id, static_cast<std::uint16_t>(subset.oldIds.size())).second)
      subset.oldIds.push_back(id);
  };
  // .notdef must come first so that it takes new id 0, which is also what newId returns for a
  // glyph the subset lacks.
  keep(0);
  for (std::uint16_t id : glyphs) keep(id);
  // Components join as they are found, and their own components after them.
  for (std::size_t i = 0; i < subset.oldIds.size(); ++i) {
    // keep may grow oldIds while this loop runs, so the loop goes by index and reads the size anew
    // at each turn. It ends because no id joins twice, even if components refer to each other in a
    // circle.
    const std::optional<std::string_view> data = glyphData(subset.oldIds[i]);
    if (!data) return std::nullopt;
    const std::optional<std::vector<std::size_t>> places = componentPlaces(*data);
    if (!places) return std::nullopt;
    Bytes g{*data};
    for (std::size_t at : *places) {
      // A component that does not exist makes the font malformed, whereas an id asked for past the
      // last glyph is merely dropped by keep.
      if (g.u16(at) >= glyphCount) return std::nullopt;
      keep(g.u16(at));
    }
  }
  if (subset.oldIds.size() > 0xFFFF) return std::nullopt;
  const auto count = static_cast<std::uint16_t>(subset.oldIds.size());
  // The map yields its pairs in ascending old id, the order newId's binary search needs.
  subset.byOldId.assign(newIds.begin(), newIds.end());

  std::string newGlyf;
  std::vector<std::uint32_t> offsets;
  for (std::uint16_t old : subset.oldIds) {
    offsets.push_back(static_cast<std::uint32_t>(newGlyf.size()));
    std::string data(*glyphData(old));
    Bytes g{data};
    const std::vector<std::size_t> places = componentPlaces(data).value();
    // Composite glyphs must name their components by the new ids, or they would draw other glyphs.
    // An id takes two bytes before and after, so the places found stay valid.
    for (std::size_t at : places) put16(data, at, newIds.at(g.u16(at)));
    newGlyf += data;
    // Glyphs start on multiples of four, so offsets are even and the short loca format can store
    // their halves without loss.
    newGlyf.resize((newGlyf.size() + 3) & ~std::size_t{3}, '\0');
  }
  offsets.push_back(static_cast<std::uint32_t>(newGlyf.size()));
  // Short entries reach 0xFFFF, which stands for byte 131070. A glyf table of 131068 bytes still
  // fits them; one of 131072 needs the long format, and head must then say so.
  const bool newLongLoca = newGlyf.size() / 2 > 0xFFFF;
  std::string newLoca;
  for (std::uint32_t offset : offsets) {
    if (newLongLoca) append32(newLoca, offset);
    else append16(newLoca, offset / 2);
  }
  std::string newHmtx;
  for (std::uint16_t old : subset.oldIds) {
    // Glyphs from metricCount on share the last advance and have only a bearing of their own. The
    // new table writes both for each glyph, which is why hhea gets the full count below.
    const std::uint16_t advance = mx.u16(4u * std::min<std::uint16_t>(old, metricCount - 1));
    const std::uint16_t bearing = old < metricCount ? mx.u16(4u * old + 2) : mx.u16(4u * metricCount + 2u * (old - metricCount));
    append16(newHmtx, advance);
    append16(newHmtx, bearing);
  }
  std::string newHead(head.substr(0, 54)), newHhea(hhea.substr(0, 36)), newMaxp(maxp);
  // The file's checksum adjustment has to be 0 while the sums are taken; its value goes in as the
  // last step.
  put32(newHead, 8, 0);
  put16(newHead, 50, newLongLoca ? 1 : 0);
  put16(newHhea, 34, count);
  put16(newMaxp, 4, count);
  if (!b.ok || !mx.ok || !lo.ok) return std::nullopt;

  // The map keeps the tables in ascending tag order, as the directory requires. Both loops that
  // write the file walk it, so records and data agree.
  std::map<std::uint32_t, std::string> out = {{tag("head"), newHead}, {tag("hhea"), newHhea}, {tag("maxp"), newMaxp},
                                              {tag("loca"), newLoca}, {tag("glyf"), newGlyf}, {tag("hmtx"), newHmtx}};
  // Glyph instructions are copied along with their outlines and may use the values and functions
  // of the first three, so these are taken over whole.
  for (const std::uint32_t key : {tag("cvt "), tag("fpgm"), tag("prep"), tag("OS/2")})
    if (tables.contains(key)) out[key] = std::string(tables[key]);
  // The post table without its glyph names, which the new ids would belie.
  if (const std::string_view post = table(tag("post")); post.size() >= 32) {
    std::string newPost(post.substr(0, 32));
    put32(newPost, 0, 0x00030000);
    out[tag("post")] = newPost;
  }

  // The table directory, then the tables in tag order, each on four bytes.
  const auto n = static_cast<std::uint16_t>(out.size());
  // The directory's search fields: the largest power of two not above n, and its logarithm. For 10
  // tables these are 8 and 3, so the fields read 128, 3 and 32.
  std::uint16_t power = 1, log = 0;
  while (power * 2 <= n) power *= 2, ++log;
  std::string& font2 = subset.program;
  append32(font2, 0x00010000);
  append16(font2, n);
  append16(font2, power * 16u);
  append16(font2, log);
  append16(font2, n * 16u - power * 16u);
  // The first table follows the 12-byte header and 16 bytes per record: at 172 for 10 tables. The
  // padding added here must match that of the second loop.
  std::size_t offset = 12 + 16u * n;
  std::size_t headAt = 0;
  subset.boundaries.push_back(0);
  for (const auto& [key, data] : out) {
    append32(font2, key);
    append32(font2, checksum(data));
    append32(font2, static_cast<std::uint32_t>(offset));
    append32(font2, static_cast<std::uint32_t>(data.size()));
    offset += (data.size() + 3) & ~std::size_t{3};
  }
  for (const auto& [key, data] : out) {
    subset.boundaries.push_back(static_cast<std::uint32_t>(font2.size()));
    if (key == tag("head")) headAt = font2.size();
    // Inside glyf a piece may also start at each new glyph. Blank glyphs repeat an offset, which
    // is added once: offsets 0, 40, 40, 72 give only 40, and the end at 72 is covered by what
    // follows the table.
    if (key == tag("glyf"))
      for (std::size_t i = 1; i + 1 < offsets.size(); ++i)
        if (offsets[i] != offsets[i - 1]) subset.boundaries.push_back(static_cast<std::uint32_t>(font2.size() + offsets[i]));
    font2 += data;
    font2.resize((font2.size() + 3) & ~std::size_t{3}, '\0');
  }
  subset.boundaries.push_back(static_cast<std::uint32_t>(font2.size()));
  // With the field still 0, this difference makes the words of the finished file add up to
  // 0xB1B0AFBA. A byte changed after this would break the sum.
  put32(font2, headAt + 8, 0xB1B0AFBAu - checksum(font2));
  return subset;
}

std::optional<std::vector<std::string_view>> sfntsPieces(const TrueTypeSubset& subset, std::size_t limit) {
  // The pieces are views into subset.program, so the subset must outlive them unchanged.
  std::vector<std::string_view> pieces;
  const std::string_view program = subset.program;
  std::size_t start = 0, last = 0;
  for (std::uint32_t boundary : subset.boundaries) {
    if (boundary <= start) continue;
    // Each piece is made as long as it can be: start is where it begins, last the furthest
    // boundary still within the limit. With a limit of 100 and boundaries 0, 60, 90 and 150, the
    // pieces are 0 to 90 and 90 to 150.
    if (boundary - start > limit) {
      if (last == start) return std::nullopt;
      pieces.push_back(program.substr(start, last - start));
      start = last;
      if (boundary - start > limit) return std::nullopt;
    }
    last = boundary;
  }
  if (last > start) pieces.push_back(program.substr(start, last - start));
  return pieces;
}

std::vector<std::string> type42GlyphNames(const TrueTypeSubset& subset, std::span<const char32_t> characters) {
  std::vector<std::string> names = {".notdef"};
  // Characters already used for a name. Names become dictionary keys in the font, so a second
  // glyph for the same character must get a different one.
  std::vector<char32_t> named;
  for (std::size_t id = 1; id < subset.oldIds.size(); ++id) {
    // characters may be shorter than the subset; glyphs past its end count as standing for none.
    const char32_t c = id < characters.size() ? characters[id] : 0;
    const bool fresh = c != 0 && c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF) &&
                       std::find(named.begin(), named.end(), c) == named.end();
    if (!fresh) {
      names.push_back("g" + std::to_string(id));
      continue;
    }
    named.push_back(c);
    char text[12];
    // U+00E9 becomes uni00E9 and U+1F600 becomes u1F600. The longest, u10FFFF, fits the buffer
    // with room left.
    std::snprintf(text, sizeof text, c > 0xFFFF ? "u%X" : "uni%04X", static_cast<unsigned>(c));
    names.emplace_back(text);
  }
  return names;
}

std::optional<std::string> type42Font(const TrueTypeSubset& subset, std::string_view name,
                                      std::span<const std::string> glyphNames,
                                      const std::array<std::uint16_t, 256>& encoding,
                                      std::span<const char32_t> characters) {
  const std::optional<std::vector<std::string_view>> pieces = sfntsPieces(subset);
  if (!pieces || glyphNames.size() != subset.oldIds.size()) return std::nullopt;
  // Checked before any text is made, since each of the 256 codes is used below as an index into
  // glyphNames.
  for (std::uint16_t id : encoding)
    if (id >= glyphNames.size()) return std::nullopt;
  // Lengths in the em, as the identity FontMatrix of a Type 42 font has them.
  const auto em = [&](int units) {
    // The sign is written apart because a value above -1 has a whole part of 0, which would lose
    // it: -512 units at 2048 an em are -250 thousandths, printed -0.250. Adding 1000 and dropping
    // the first digit keeps leading zeros, so 49 becomes 049.
    const long thousandths = static_cast<long>(units) * 1000 / subset.unitsPerEm;
    std::string text = thousandths < 0 ? "-" : "";
    const long a = thousandths < 0 ? -thousandths : thousandths;
    text += std::to_string(a / 1000) + "." + std::to_string(a % 1000 + 1000).substr(1);
    return text;
  };
  std::string text = "12 dict begin\r\n/FontName /" + std::string(name) + " def\r\n/FontType 42 def\r\n";
  text += "/FontMatrix [1 0 0 1 0 0] def\r\n/PaintType 0 def\r\n/FontBBox [";
  for (std::size_t i = 0; i < 4; ++i) text += (i ? " " : "") + em(subset.boundingBox[i]);
  text += "] def\r\n/Encoding [";
  std::size_t lineStart = 0;
  // Breaks the line before an item, never inside one, so a line can pass 160 by the length of its
  // last item. Text added without it must set lineStart again.
  const auto add = [&](const std::string& item) {
    if (text.size() - lineStart > 160) {
      text += "\r\n";
      lineStart = text.size();
    }
    text += item;
  };
  for (std::size_t code = 0; code < 256; ++code) add((code ? " /" : "/") + glyphNames[encoding[code]]);
  text += "] def\r\n";
  if (!characters.empty()) {
    // What each glyph stands for, as Ghostscript's PDF writer reads it for
    // a ToUnicode map (a name beyond the BMP's uniXXXX it would not know):
    // a number in the BMP, UTF-16 beyond.
    std::size_t count = 0;
    // Counts by the same conditions as the loop that writes the entries, so that the dictionary's
    // size matches them.
    for (std::size_t id = 1; id < glyphNames.size() && id < characters.size(); ++id) count += characters[id] != 0;
    text += "/FontInfo 1 dict dup begin /GlyphNames2Unicode " + std::to_string(count) + " dict dup begin\r\n";
    lineStart = text.size();
    for (std::size_t id = 1; id < glyphNames.size() && id < characters.size(); ++id) {
      const char32_t c = characters[id];
      if (c == 0) continue;
      char value[24];
      if (c <= 0xFFFF) {
        std::snprintf(value, sizeof value, "%u", static_cast<unsigned>(c));
      } else {
        const char32_t v = c - 0x10000;
        // The surrogate pair as a hex string: U+1F600 leaves 0xF600, whose upper bits give D83D
        // and lower ten DE00. A character in the BMP is a plain decimal, 233 for U+00E9.
        std::snprintf(value, sizeof value, "<%04X%04X>", static_cast<unsigned>(0xD800 + (v >> 10)),
                      static_cast<unsigned>(0xDC00 + (v & 0x3FF)));
      }
      add("/" + glyphNames[id] + " " + value + " def ");
    }
    text += "\r\nend def end def\r\n";
  }
  text += "/CharStrings " + std::to_string(subset.oldIds.size()) + " dict dup begin\r\n";
  lineStart = text.size();
  // Each name is defined as its index, which is the glyph id in the program because glyphNames
  // runs by subset id.
  for (std::size_t id = 0; id < subset.oldIds.size(); ++id)
    add("/" + glyphNames[id] + " " + std::to_string(id) + " def ");
  text += "\r\nend readonly def\r\n/sfnts [\r\n";
  constexpr char Digits[] = "0123456789ABCDEF";
  for (const std::string_view piece : *pieces) {
    text += "<";
    for (std::size_t i = 0; i < piece.size(); ++i) {
      // 64 bytes make 128 digits a line; blanks and line ends inside a hex string do not count.
      if (i > 0 && i % 64 == 0) text += "\r\n";
      const auto byte = static_cast<unsigned char>(piece[i]);
      text += Digits[byte >> 4];
      text += Digits[byte & 0xF];
    }
    // The pad byte each string ends in, which the interpreter drops.
    text += "00>\r\n";
  }
  text += "] def\r\nFontName currentdict end definefont pop\r\n";
  return text;
}

// One run starting at CID 0: widths 500 and 600 give "[0 [500 600]]". A line break takes the place
// of the blank between two numbers, so they never run together.
std::string pdfCidWidths(std::span<const int> widths) {
  std::string text = "[0 [";
  std::size_t lineStart = 0;
  for (std::size_t i = 0; i < widths.size(); ++i) {
    if (text.size() - lineStart > 160) {
      text += "\r\n";
      lineStart = text.size();
    } else if (i > 0) {
      text += " ";
    }
    text += std::to_string(widths[i]);
  }
  return text + "]]";
}

}  // namespace kvl
