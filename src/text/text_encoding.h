// How the bytes of an input file become characters: passed through as they
// are, or decoded into the listing fonts' encoding, one byte per character.
// That encoding is ISO 8859-1 with the typographic characters of
// Windows-1252 at 128..159; the rest of 128..159 is never produced.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "settings/settings.h"
#include "text/byte_scan.h"

namespace kvl {

// The environment variable that chooses the encoding.
constexpr const char* InputEncodingVariable = "KVL_INPUT_ENCODING";

// The command-line option that chooses the encoding, before its value.
constexpr std::string_view EncodingOption = "--encoding=";

// "bytes": Bytes; "UTF-8" or "utf8": Utf8; "latin1" or "ISO-8859-1":
// Latin1; "cp1252" or "windows-1252": Cp1252; any case. Anything else,
// the empty name too: nullopt.
std::optional<InputEncoding> parseInputEncoding(std::string_view name);

// The encoding the locale's charset (nl_langinfo(CODESET)) names: UTF-8,
// ISO-8859-1 and -15 (Latin-1 with the euro where -1 has the currency
// sign, which the fonts print as the one they have), CP1252; ASCII, the
// charset of the C and POSIX locales, says nothing of the bytes above 127
// and is read as UTF-8 (stray bytes as Windows-1252), so that a minimal
// container or a cron job lists text as it is; every other charset is
// listed as bytes.
InputEncoding encodingOfCharset(std::string_view charset);

// Where the encoding of a run comes from, the first that is given: the
// command line's --encoding=NAME, then KVL_INPUT_ENCODING (set and not
// empty), then the locale.
struct EncodingSources {
  std::optional<std::string> option;
  std::optional<std::string> variable;
  InputEncoding locale = InputEncoding::Bytes;
};

// The encoding in force, or the one-line complaint (without "kvl: ")
// about the name that would have chosen it.
struct EncodingChoice {
  std::optional<InputEncoding> encoding;
  std::string complaint;
};
EncodingChoice chooseInputEncoding(const EncodingSources& sources);

// The name the menu shows for the encoding in force.
std::string_view encodingName(InputEncoding encoding);

// A character of Windows-1252 beyond ISO 8859-1: its byte, which is also its
// place in the listing fonts' encoding, its code point and its glyph name
// in the printer fonts.
struct TypographicCharacter {
  unsigned char byte;
  char32_t codePoint;
  const char* glyph;
};
inline constexpr TypographicCharacter TypographicCharacters[] = {
    {128, 0x20AC, "Euro"},         {130, 0x201A, "quotesinglbase"}, {131, 0x0192, "florin"},
    {132, 0x201E, "quotedblbase"}, {133, 0x2026, "ellipsis"},       {134, 0x2020, "dagger"},
    {135, 0x2021, "daggerdbl"},    {136, 0x02C6, "circumflex"},     {137, 0x2030, "perthousand"},
    {138, 0x0160, "Scaron"},       {139, 0x2039, "guilsinglleft"},  {140, 0x0152, "OE"},
    {142, 0x017D, "Zcaron"},       {145, 0x2018, "quoteleft"},      {146, 0x2019, "quoteright"},
    {147, 0x201C, "quotedblleft"}, {148, 0x201D, "quotedblright"},  {149, 0x2022, "bullet"},
    {150, 0x2013, "endash"},       {151, 0x2014, "emdash"},         {152, 0x02DC, "tilde"},
    {153, 0x2122, "trademark"},    {154, 0x0161, "scaron"},         {155, 0x203A, "guilsinglright"},
    {156, 0x0153, "oe"},           {158, 0x017E, "zcaron"},         {159, 0x0178, "Ydieresis"},
};

// Where the typographic characters go: bytes FirstTypographicByte to
// FirstTypographicByte + TypographicByteCount - 1.
constexpr unsigned char FirstTypographicByte = 128;
constexpr std::size_t TypographicByteCount = 32;

// A UTF-8 character can take up to this many bytes.
constexpr std::size_t MaxUtf8Bytes = 4;

// The byte order mark that may open a UTF-8 file.
constexpr std::string_view Utf8ByteOrderMark = "\xEF\xBB\xBF";

// The characters of a text that no font could draw, each printed as the
// stand-in "?": how many, and the first few different ones in the order
// they came (a byte that starts no character, and stands for none in
// Windows-1252, as StrayByteBase plus its value).
struct MissingGlyphs {
  static constexpr std::size_t Listed = 8;
  static constexpr char32_t StrayByteBase = 0x110000;
  std::int64_t count = 0;
  std::vector<char32_t> first;  // at most Listed, each once
  bool more = false;            // others were not looked for once first was full
  // Counts c, and adds it to first while it has room.
  void note(char32_t c);
};

// The fonts' encoding's byte for a character: "?" for one it does not hold
// (nor has a plain form for).
unsigned char listedByteOf(char32_t c);

// A character beyond the fonts' encoding that a further encoding of the
// same font draws: its page (1 on) and its code there.
struct PagedCharacter {
  char32_t character;
  std::uint8_t page;
  std::uint8_t code;
};

// What composedLatin1FromUtf8 did: characters made, bytes taken, whether
// any character is paged, and whether the block decoders alone would have
// made something else (a page, a stand-in, a mark composed).
struct ComposedStep {
  std::size_t made = 0;
  std::size_t taken = 0;
  bool paged = false;
  bool needed = false;
};

// The glyph pages of the characters U+0000..U+FFFF: page << 8 | code, 0
// for a character of no page.
constexpr std::size_t PagedTableSize = 0x10000;

// Where a character that neither the fonts' encoding nor a glyph page
// holds is drawn, asked as the text is read: a place as the paged table
// gives them (0: none), and whether what is drawn there stands in for a
// character no font has (counted as missing all the same).
struct CharacterPlace {
  std::uint16_t place = 0;
  bool standIn = false;
};
class CharacterPlacer {
 public:
  virtual ~CharacterPlacer() = default;
  // The paged table it keeps, PagedTableSize entries: the places given so
  // far among them.
  virtual const std::uint16_t* table() const = 0;
  virtual CharacterPlace place(char32_t c) = 0;
};

// latin1FromUtf8 of utf8 into out, with each combining mark (U+0300..U+036F)
// that follows a letter taken into it where the fonts' encoding holds the
// letter NFC composes of the two ("e" and U+0301 as "é"); the characters
// printed as "?" that were none, until the first Ctrl-Z, go to missing.
// A character the fonts' encoding lacks that paged (PagedTableSize
// entries, or null) places is made its code, and its page goes to pages
// (which holds 0 for every other character); only the rest are missing.
// For text whose marks or other characters would otherwise print as "?":
// the block decoders leave them to it. Unless final, a character that the
// end of the data may have cut short is left undecoded, as
// latin1FromUtf8Block leaves it. REQUIRES: out, and pages when paged is
// not null, have room for utf8.size() bytes.
// With pages, a character that draws nothing (isDefaultIgnorable) is left
// out and kana and Hangul jamo are joined (joinedOf) where a page holds
// the joined character. With a placer (and paged its table), what the
// pages lack is placed by it.
ComposedStep composedLatin1FromUtf8(std::string_view utf8, char* out, MissingGlyphs& missing,
                                    const std::uint16_t* paged = nullptr, std::uint8_t* pages = nullptr,
                                    bool final = true, CharacterPlacer* placer = nullptr);

// Characters that draw nothing and take no room (variation selectors,
// direction marks and isolates, zero-width spaces and joiners, tags):
// the decoder leaves them out.
bool isDefaultIgnorable(char32_t c);
// A paged table's mark of such a character below PagedTableSize: no page is 0.
constexpr std::uint16_t IgnoredPlace = 1;
// Whether c can join the character before it (joinedOf): a quick no for nearly every one.
inline bool mayJoin(char32_t c) { return (c >= 0x1161 && c <= 0x11C2) || c == 0x3099 || c == 0x309A; }
// The character NFC makes of before and c where a font's encoding cannot
// compose them but the text's scripts do (a kana and its voicing mark,
// Hangul jamo into a syllable); 0 where none.
char32_t joinedOf(char32_t before, char32_t c);

// What placeAhead found in a stretch of UTF-8: the bytes it took (all but
// a character the end may have cut short, unless final), whether any
// character is drawn from a page numbered firstPlaced or on, and the
// pages before it drawn from (bit page - 1, of the first 64).
struct PlacedStep {
  std::size_t taken = 0;
  bool placedBeyond = false;
  std::uint64_t pages = 0;
};
// Asks placer (when not null) for each character of utf8 that neither the
// fonts' encoding nor paged (its table) places, as composedLatin1FromUtf8
// would when it reads them, without decoding the text.
PlacedStep placeAhead(std::string_view utf8, const std::uint16_t* paged, CharacterPlacer* placer, bool final,
                      std::uint8_t firstPlaced);

// Decodes UTF-8 into the fonts' encoding, one output byte per character,
// keeping at most capacity characters (into out when it is not null);
// returns how many were kept. Latin-1 characters stay, the typographic ones
// take their byte, the rest have a plain form from a short table or become
// "?"; so do the C1 controls U+0080..U+009F. A byte that starts no valid
// sequence is taken as the Latin-1 character of its value.
std::size_t latin1FromUtf8(std::string_view utf8, std::string* out, std::size_t capacity);

// What latin1FromUtf8Block did: characters made and bytes taken.
struct Utf8Step {
  std::size_t made;
  std::size_t taken;
};

// latin1FromUtf8 of utf8[0, n) into out, without a bound. Unless final, a
// character that the end of the data may have cut short is left undecoded
// (taken < n), for the call that has its other bytes; a stream decoded in
// such steps gives what latin1FromUtf8 gives it whole. REQUIRES: out has
// room for n + 16 bytes, and does not overlap utf8.
// method: the instructions it may use; the result is the same.
Utf8Step latin1FromUtf8Block(const char* utf8, std::size_t n, char* out, bool final,
                             ScanMethod method = ScanMethod::Widest);

// Turns text in a single-byte encoding into the fonts' encoding, in place:
// a byte with no character to print there becomes "?" (Latin-1's C1
// controls, Windows-1252's five unassigned bytes).
// REQUIRES: isSingleByte(encoding).
void decodeSingleByte(std::string& text, InputEncoding encoding);
void decodeSingleByte(char* text, std::size_t n, InputEncoding encoding);

// The file name as the page header line prints it: as typed in bytes mode;
// in the other modes decoded from UTF-8, the encoding of names on the
// system whatever the file's contents, into the fonts' encoding.
std::string printedFileName(std::string_view name, InputEncoding encoding);

}  // namespace kvl
