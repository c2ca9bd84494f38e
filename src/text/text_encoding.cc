#include "text/text_encoding.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "settings/ascii_case.h"
#include "text/utf8.h"
#include "text/vector_instructions.h"
#ifdef KVL_X86_VECTORS
#include <immintrin.h>
#endif

namespace kvl {

namespace {

// Characters beyond the fonts' encoding that have a plain one-character
// form; the rest print as "?". One character stays one character so columns
// keep their meaning, which rules out forms like "..." for the ellipsis.
struct PlainForm {
  char32_t from;
  char32_t to;  // inclusive range from..to
  unsigned char plain;
};
constexpr PlainForm PlainForms[] = {
    {0x1680, 0x1680, ' '},   // ogham space mark
    {0x2000, 0x200A, ' '},   // en quad .. hair space
    {0x2010, 0x2012, '-'},   // hyphen, non-breaking hyphen, figure dash
    {0x2015, 0x2015, '-'},   // horizontal bar
    {0x201B, 0x201B, '\''},  // single high-reversed-9 quote
    {0x201F, 0x201F, '"'},   // double high-reversed-9 quote
    {0x202F, 0x202F, ' '},   // narrow no-break space
    {0x205F, 0x205F, ' '},   // medium mathematical space
    {0x2212, 0x2212, '-'},   // minus sign
    {0x3000, 0x3000, ' '},   // ideographic space
};

constexpr bool isC1Control(char32_t c) { return c >= 0x80 && c <= 0x9F; }

// The tables' form of a character beyond Latin-1.
constexpr unsigned char searchBeyondLatin1(char32_t c) {
  for (const TypographicCharacter& t : TypographicCharacters)
    if (c == t.codePoint) return t.byte;
  for (const PlainForm& f : PlainForms)
    if (c >= f.from && c <= f.to) return f.plain;
  return '?';
}

// The tables' forms of the characters from start on, as
// searchBeyondLatin1 finds them: the typographic characters over the plain
// forms.
template <std::size_t Size>
constexpr std::array<unsigned char, Size> formsFrom(char32_t start) {
  std::array<unsigned char, Size> table{};
  table.fill('?');
  const auto in = [&](char32_t c) { return c >= start && c - start < Size; };
  for (const PlainForm& f : PlainForms)
    for (char32_t c = f.from; c <= f.to; ++c)
      if (in(c)) table[c - start] = f.plain;
  for (const TypographicCharacter& t : TypographicCharacters)
    if (in(t.codePoint)) table[t.codePoint - start] = t.byte;
  return table;
}

// U+2000..U+2FFF, the characters of the triples that start with E2, where
// the quotes, dashes and the euro sign lie; U+0100..U+02FF, the letters of
// the Latin extensions, OE and the carons among them.
constexpr char32_t PunctuationStart = 0x2000, ExtendedStart = 0x100;
constexpr std::array<unsigned char, 0x1000> Punctuation = formsFrom<0x1000>(PunctuationStart);
constexpr std::array<unsigned char, 0x200> Extended = formsFrom<0x200>(ExtendedStart);

// The pages of 256 characters that hold a character of the tables, all
// below U+10000: outside them every character prints as "?".
constexpr char32_t PageCount = 256;
constexpr std::array<bool, PageCount> PagesWithForms = [] {
  std::array<bool, PageCount> pages{};
  for (const TypographicCharacter& t : TypographicCharacters) pages.at(t.codePoint >> 8) = true;
  for (const PlainForm& f : PlainForms)
    for (char32_t c = f.from; c <= f.to; ++c) pages.at(c >> 8) = true;
  return pages;
}();

// Characters beyond Latin-1 are rare: out of line, so that the decoding loop
// stays small.
[[gnu::noinline]] unsigned char beyondLatin1(char32_t c) {
  if (c - PunctuationStart < Punctuation.size()) return Punctuation[c - PunctuationStart];
  if (c - ExtendedStart < Extended.size()) return Extended[c - ExtendedStart];
  if (c >> 8 >= PageCount || !PagesWithForms[c >> 8]) return '?';
  return searchBeyondLatin1(c);
}

unsigned char latin1Of(char32_t c) {
  if (c <= 0xFF) return isC1Control(c) ? '?' : static_cast<unsigned char>(c);
  return beyondLatin1(c);
}

using ByteTable = std::array<unsigned char, 256>;

// Each byte of a single-byte encoding as the fonts' encoding prints it.
constexpr ByteTable byteTable(InputEncoding encoding) {
  ByteTable table{};
  for (char32_t b = 0; b < table.size(); ++b) table[b] = isC1Control(b) ? '?' : static_cast<unsigned char>(b);
  if (encoding == InputEncoding::Cp1252)
    for (const TypographicCharacter& t : TypographicCharacters) table[t.byte] = t.byte;
  return table;
}
constexpr ByteTable Latin1Table = byteTable(InputEncoding::Latin1);
constexpr ByteTable Cp1252Table = byteTable(InputEncoding::Cp1252);

// A byte that starts no valid UTF-8 sequence is a character of its own in
// Windows-1252, the usual encoding of such text, so that a Latin-1 or
// Windows-1252 file listed as UTF-8 keeps its accents and quotes.
unsigned char strayByte(unsigned char b) { return Cp1252Table[b]; }

bool isContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// The length of the valid UTF-8 sequence at the start of s and its code
// point, or 0 (a sequence cut short is not valid).
std::size_t decodeOne(std::string_view s, char32_t& c) {
  const std::size_t length = utf8Sequence(s).length;
  if (length > 0) c = utf8CodePoint(s.substr(0, length));
  return length;
}
}  // namespace

std::optional<InputEncoding> parseInputEncoding(std::string_view text) {
  if (equalsIgnoringCase(text, "bytes")) return InputEncoding::Bytes;
  if (equalsIgnoringCase(text, "UTF-8") || equalsIgnoringCase(text, "utf8")) return InputEncoding::Utf8;
  if (equalsIgnoringCase(text, "latin1") || equalsIgnoringCase(text, "ISO-8859-1")) return InputEncoding::Latin1;
  if (equalsIgnoringCase(text, "cp1252") || equalsIgnoringCase(text, "windows-1252")) return InputEncoding::Cp1252;
  return std::nullopt;
}

InputEncoding encodingOfCharset(std::string_view charset) {
  if (equalsIgnoringCase(charset, "UTF-8")) return InputEncoding::Utf8;
  // The names glibc and others give the C locale's charset.
  for (const std::string_view ascii : {"ANSI_X3.4-1968", "ASCII", "US-ASCII"})
    if (equalsIgnoringCase(charset, ascii)) return InputEncoding::Utf8;
  if (equalsIgnoringCase(charset, "ISO-8859-1") || equalsIgnoringCase(charset, "ISO-8859-15"))
    return InputEncoding::Latin1;
  if (equalsIgnoringCase(charset, "CP1252")) return InputEncoding::Cp1252;
  return InputEncoding::Bytes;
}

EncodingChoice chooseInputEncoding(const EncodingSources& sources) {
  // Complaints show their control characters visibly (writeErrorLine).
  auto choose = [](std::string_view from, const std::string& name) {
    if (const auto encoding = parseInputEncoding(name)) return EncodingChoice{encoding, ""};
    return EncodingChoice{std::nullopt, std::string(from) + ": \"" + name +
                                            "\" is not an input encoding; use bytes, UTF-8, latin1 or cp1252"};
  };
  if (sources.option) return choose(EncodingOption.substr(0, EncodingOption.size() - 1), *sources.option);
  if (sources.variable) return choose(InputEncodingVariable, *sources.variable);
  return {sources.locale, ""};
}

std::string_view encodingName(InputEncoding encoding) {
  switch (encoding) {
    case InputEncoding::Utf8:
      return "UTF-8";
    case InputEncoding::Latin1:
      return "Latin-1";
    case InputEncoding::Cp1252:
      return "CP1252";
    case InputEncoding::Bytes:
      break;
  }
  return "bytes";
}

std::size_t latin1FromUtf8(std::string_view utf8, std::string* out, std::size_t capacity) {
  if (out) out->clear();
  std::size_t count = 0;
  std::size_t pos = 0;
  while (pos < utf8.size() && count < capacity) {
    // A run of ASCII, the bulk of most text, is copied whole.
    const std::size_t limit = pos + std::min(utf8.size() - pos, capacity - count);
    std::size_t end = pos;
    while (end < limit && static_cast<unsigned char>(utf8[end]) < 0x80) ++end;
    if (end > pos) {
      if (out) out->append(utf8.data() + pos, end - pos);
      count += end - pos;
      pos = end;
      continue;
    }
    char32_t c = 0;
    const std::size_t length = decodeOne(utf8.substr(pos), c);
    unsigned char listed;
    if (length == 0) {
      listed = strayByte(static_cast<unsigned char>(utf8[pos]));
      pos += 1;
    } else {
      listed = latin1Of(c);
      pos += length;
    }
    if (out) out->push_back(static_cast<char>(listed));
    ++count;
  }
  return count;
}

namespace {
// Whether data[0, n) may be the start of a valid character cut short.
bool mayBeCutShort(const char* data, std::size_t n) { return utf8Sequence(std::string_view(data, n)).cutShort; }

// The decoding state: utf8[pos] is the next byte to decode, out[made] the
// next character's place.
struct Utf8Cursor {
  const char* utf8;
  std::size_t n;
  char* out;
  std::size_t made = 0;
  std::size_t pos = 0;
};

// Copies the ASCII run at the cursor; with SSE2 sixteen bytes are stored at
// a time, the bytes after the run included, which later steps overwrite.
// The cursor is read once and written once: the stores into out could
// change it, so it would be read again after each, and the compiler reads
// pos and made, side by side, as one vector, which waits for the two stores
// that wrote them. Inline: in the AVX2 decoder its instructions take the
// AVX2 form, which does not stall on a switch between the two forms.
[[gnu::always_inline]] inline void copyAsciiRun(Utf8Cursor& at, bool wide) {
  const char* const from = at.utf8 + at.pos;
  char* const to = at.out + at.made;
  const std::size_t left = at.n - at.pos;
  std::size_t run = 0;
#ifdef KVL_SSE2
  while (wide && left - run >= 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + run));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + run), v);
    if (const int high = _mm_movemask_epi8(v)) {
      run += static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(high)));
      break;  // at a byte above 127, where the loop below stops at once
    }
    run += 16;
  }
#else
  (void)wide;
#endif
  while (run < left && static_cast<unsigned char>(from[run]) < 0x80) {
    to[run] = from[run];
    ++run;
  }
  at.pos = static_cast<std::size_t>(from + run - at.utf8);
  at.made = static_cast<std::size_t>(to + run - at.out);
}

// Decodes the character at the cursor, which is not ASCII; false when the
// end of the data may have cut it short (unless final).
bool decodeCharacter(Utf8Cursor& at, bool final) {
  const auto lead = static_cast<unsigned char>(at.utf8[at.pos]);
  if ((lead == 0xC2 || lead == 0xC3) && at.pos + 1 < at.n && isContinuation(static_cast<unsigned char>(at.utf8[at.pos + 1]))) {
    // U+0080..U+00FF, the accented letters of Latin-1: at once.
    const char32_t c = ((lead & 0x03u) << 6) | (static_cast<unsigned char>(at.utf8[at.pos + 1]) & 0x3Fu);
    at.out[at.made++] = static_cast<char>(latin1Of(c));
    at.pos += 2;
    return true;
  }
  if (lead == 0xE2 && at.n - at.pos >= 3 && isContinuation(static_cast<unsigned char>(at.utf8[at.pos + 1])) &&
      isContinuation(static_cast<unsigned char>(at.utf8[at.pos + 2]))) {
    // U+2000..U+2FFF, punctuation: never overlong, never a surrogate.
    const char32_t c = 0x2000u | (static_cast<unsigned char>(at.utf8[at.pos + 1]) & 0x3Fu) << 6 |
                       (static_cast<unsigned char>(at.utf8[at.pos + 2]) & 0x3Fu);
    at.out[at.made++] = static_cast<char>(Punctuation[c - PunctuationStart]);
    at.pos += 3;
    return true;
  }
  char32_t c = 0;
  const std::string_view rest(at.utf8 + at.pos, at.n - at.pos);
  std::size_t length = decodeOne(rest, c);
  if (length == 0) {
    if (!final && mayBeCutShort(rest.data(), rest.size())) return false;
    at.out[at.made++] = static_cast<char>(strayByte(lead));
    at.pos += 1;
    return true;
  }
  at.out[at.made++] = static_cast<char>(latin1Of(c));
  at.pos += length;
  return true;
}

#ifdef KVL_X86_VECTORS
// For each mask of 8 bytes to drop: the shuffle that keeps the others, in
// order, at the front.
struct KeepShuffles {
  alignas(16) unsigned char order[256][8];
  unsigned char kept[256];
};
constexpr KeepShuffles makeKeepShuffles() {
  KeepShuffles t{};
  for (int drop = 0; drop < 256; ++drop) {
    int k = 0;
    for (int i = 0; i < 8; ++i)
      if (!(drop >> i & 1)) t.order[drop][k++] = static_cast<unsigned char>(i);
    t.kept[drop] = static_cast<unsigned char>(k);
    for (; k < 8; ++k) t.order[drop][k] = 0x80;
  }
  return t;
}
constexpr KeepShuffles Keep = makeKeepShuffles();

// Whether bytes above 127 are frequent at the start of utf8[0, n): at
// least one in 64 of its first 1024 bytes. Where they are rare, skipping
// ASCII runs beats decoding every step.
bool manyHighBytes(const char* utf8, std::size_t n) {
  const std::size_t sample = std::min<std::size_t>(n, 1024);
  std::size_t high = 0;
  for (std::size_t i = 0; i < sample; ++i) high += static_cast<unsigned char>(utf8[i]) >> 7;
  return high * 64 >= sample && sample > 0;
}

// The bytes at pos that belong to a character a vector step has taken
// whole: the rest of a pair or of an E2 triple from before pos.
std::size_t takenAhead(const char* utf8, std::size_t pos) {
  const auto before1 = pos >= 1 ? static_cast<unsigned char>(utf8[pos - 1]) : 0;
  const auto before2 = pos >= 2 ? static_cast<unsigned char>(utf8[pos - 2]) : 0;
  if (before1 == 0xC2 || before1 == 0xC3) return 1;
  if (before1 == 0xE2) return 2;
  return before2 == 0xE2 && isContinuation(static_cast<unsigned char>(before1)) ? 1 : 0;
}

// Sixteen bytes a step where they hold only ASCII, the pairs of
// U+00A0..U+00FF (C2 A0..C3 BF, the Latin-1 letters and signs) and the
// triples of U+2000..U+20FF (E2 80..E2 83, quotes, dashes, the euro sign):
// each lead byte becomes its character, read with the bytes after it, and
// the continuation bytes are squeezed out; a character across two steps is
// its lead's. The steps do not depend on what the last one held; a step
// holding anything else decodes its first character the plain way.
__attribute__((target("ssse3,popcnt"))) void decodeSsse3(Utf8Cursor& at, bool final) {
  const __m128i c2 = _mm_set1_epi8(static_cast<char>(0xC2)), c3 = _mm_set1_epi8(static_cast<char>(0xC3));
  const __m128i e2 = _mm_set1_epi8(static_cast<char>(0xE2));
  const __m128i top2 = _mm_set1_epi8(static_cast<char>(0xC0)), top3 = _mm_set1_epi8(static_cast<char>(0xE0));
  const __m128i top6 = _mm_set1_epi8(static_cast<char>(0xFC));
  const __m128i cont = _mm_set1_epi8(static_cast<char>(0x80)), c3Step = _mm_set1_epi8(0x40);
  const char* const utf8 = at.utf8;
  char* const out = at.out;
  std::size_t pos = at.pos, made = at.made;
  // The bytes of the last vector step; none at a character's start, where a
  // continuation byte is no character's.
  __m128i last = _mm_setzero_si128();
  while (at.n - pos >= 18) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(utf8 + pos));
    const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(utf8 + pos + 1));
    const __m128i next2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(utf8 + pos + 2));
    const __m128i prev = _mm_alignr_epi8(v, last, 15);
    const __m128i prev2 = _mm_alignr_epi8(v, last, 14);
    const __m128i isC3 = _mm_cmpeq_epi8(v, c3);
    const __m128i isC2 = _mm_cmpeq_epi8(v, c2);
    const __m128i isE2 = _mm_cmpeq_epi8(v, e2);
    const __m128i isPairLead = _mm_or_si128(isC2, isC3);
    const __m128i isCont = _mm_cmpeq_epi8(_mm_and_si128(v, top2), cont);
    const __m128i nextCont = _mm_cmpeq_epi8(_mm_and_si128(next, top2), cont);
    const __m128i next2Cont = _mm_cmpeq_epi8(_mm_and_si128(next2, top2), cont);
    const __m128i nextLow = _mm_cmpeq_epi8(_mm_and_si128(next, top6), cont);  // 80..83
    const __m128i nextC1 = _mm_cmpeq_epi8(_mm_and_si128(next, top3), cont);  // 80..9F: U+0080..U+009F print as "?"
    const __m128i prevE2 = _mm_cmpeq_epi8(prev, e2);
    const __m128i prevLead = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(prev, c2), _mm_cmpeq_epi8(prev, c3)), prevE2);
    const __m128i prev2E2 = _mm_andnot_si128(prevE2, _mm_cmpeq_epi8(prev2, e2));
    // Every high byte a lead before its continuations or a continuation
    // after its lead, and no C1 control.
    const __m128i badLead = _mm_or_si128(_mm_andnot_si128(nextCont, isPairLead), _mm_and_si128(isC2, nextC1));
    const __m128i badTriple = _mm_andnot_si128(_mm_and_si128(nextLow, next2Cont), isE2);
    const __m128i badCont = _mm_andnot_si128(_mm_or_si128(prevLead, prev2E2), isCont);
    const __m128i other = _mm_andnot_si128(_mm_or_si128(_mm_or_si128(isPairLead, isE2), isCont), _mm_cmplt_epi8(v, _mm_setzero_si128()));
    if (_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(badLead, badTriple), _mm_or_si128(badCont, other))) != 0) {
      at.pos = pos + (at.pos < pos ? takenAhead(utf8, pos) : 0);
      at.made = made;
      copyAsciiRun(at, true);
      if (!decodeCharacter(at, final)) return;
      pos = at.pos;
      made = at.made;
      last = _mm_setzero_si128();
      continue;
    }
    const __m128i pair = _mm_add_epi8(next, _mm_and_si128(isC3, c3Step));
    const __m128i chars = _mm_or_si128(_mm_and_si128(isPairLead, pair), _mm_andnot_si128(_mm_or_si128(isPairLead, isE2), v));
    const auto drop = static_cast<unsigned>(_mm_movemask_epi8(isCont));
    const __m128i low = _mm_shuffle_epi8(chars, _mm_loadl_epi64(reinterpret_cast<const __m128i*>(Keep.order[drop & 0xFF])));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + made), low);
    const std::size_t first = made;
    made += Keep.kept[drop & 0xFF];
    const __m128i upper =
        _mm_shuffle_epi8(_mm_srli_si128(chars, 8), _mm_loadl_epi64(reinterpret_cast<const __m128i*>(Keep.order[drop >> 8])));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + made), upper);
    made += Keep.kept[drop >> 8];
    // Each triple's character from the table, where its lead went.
    for (auto triples = static_cast<unsigned>(_mm_movemask_epi8(isE2)); triples != 0; triples &= triples - 1) {
      const auto i = static_cast<unsigned>(__builtin_ctz(triples));
      const unsigned keptBefore = i - static_cast<unsigned>(__builtin_popcount(drop & ((1u << i) - 1)));
      const unsigned index = (static_cast<unsigned char>(utf8[pos + i + 1]) & 0x03u) << 6 |
                             (static_cast<unsigned char>(utf8[pos + i + 2]) & 0x3Fu);
      out[first + keptBefore] = static_cast<char>(Punctuation[index]);
    }
    last = v;
    pos += 16;
  }
  // The plain way goes on at a character's start.
  if (at.pos < pos) pos += takenAhead(utf8, pos);
  at.pos = pos;
  at.made = made;
}

// The masks of 32 bytes for decodeAvx2Steps: bit i tells byte i.
struct Avx2Masks {
  std::uint32_t conts;    // continuation bytes, 80..BF
  std::uint32_t leads;    // C2, C3 and E2
  std::uint32_t triples;  // E2
  std::uint32_t bad;      // other bytes above 127, and C2 before 80..9F (a C1 control, printed as "?")
};

// Each lead byte of data[0, 32) as its character, read with the bytes after
// it (an E2 as itself); the other bytes as they are.
__attribute__((target("avx2"))) inline __m256i avx2Characters(const char* data, Avx2Masks& masks) {
  const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data));
  const __m256i next = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + 1));
  const __m256i isC2 = _mm256_cmpeq_epi8(v, _mm256_set1_epi8(static_cast<char>(0xC2)));
  const __m256i isC3 = _mm256_cmpeq_epi8(v, _mm256_set1_epi8(static_cast<char>(0xC3)));
  const __m256i isE2 = _mm256_cmpeq_epi8(v, _mm256_set1_epi8(static_cast<char>(0xE2)));
  const __m256i isPairLead = _mm256_or_si256(isC2, isC3);
  const __m256i isLead = _mm256_or_si256(isPairLead, isE2);
  // Signed, the continuation bytes are those below C0, and 80..9F those below A0.
  const __m256i isCont = _mm256_cmpgt_epi8(_mm256_set1_epi8(static_cast<char>(0xC0)), v);
  const __m256i c1 = _mm256_and_si256(isC2, _mm256_cmpgt_epi8(_mm256_set1_epi8(static_cast<char>(0xA0)), next));
  masks.conts = static_cast<std::uint32_t>(_mm256_movemask_epi8(isCont));
  masks.leads = static_cast<std::uint32_t>(_mm256_movemask_epi8(isLead));
  masks.triples = static_cast<std::uint32_t>(_mm256_movemask_epi8(isE2));
  const __m256i other = _mm256_andnot_si256(_mm256_or_si256(isCont, isLead), v);  // high bit where bad
  masks.bad = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_or_si256(other, c1)));
  const __m256i pair = _mm256_add_epi8(next, _mm256_and_si256(isC3, _mm256_set1_epi8(0x40)));
  return _mm256_blendv_epi8(v, pair, isPairLead);
}

// The 32 bytes of chars without those of drop, at out; returns the end.
// Writes 32 bytes.
__attribute__((target("avx2"))) inline char* avx2Squeeze(__m256i chars, std::uint32_t drop, char* out) {
  const unsigned d0 = drop & 0xFF, d1 = drop >> 8 & 0xFF, d2 = drop >> 16 & 0xFF, d3 = drop >> 24;
  long long order[4];
  std::memcpy(&order[0], Keep.order[d0], 8);
  std::memcpy(&order[1], Keep.order[d1], 8);
  std::memcpy(&order[2], Keep.order[d2], 8);
  std::memcpy(&order[3], Keep.order[d3], 8);
  // The shuffles of the odd 8-byte pieces read their lane's upper half.
  const __m256i upperHalves = _mm256_setr_epi64x(0, 0x0808080808080808, 0, 0x0808080808080808);
  const __m256i shuffle = _mm256_or_si256(_mm256_setr_epi64x(order[0], order[1], order[2], order[3]), upperHalves);
  const __m256i packed = _mm256_shuffle_epi8(chars, shuffle);
  const __m128i low = _mm256_castsi256_si128(packed), upper = _mm256_extracti128_si256(packed, 1);
  _mm_storel_epi64(reinterpret_cast<__m128i*>(out), low);
  out += Keep.kept[d0];
  _mm_storeh_pi(reinterpret_cast<__m64*>(out), _mm_castsi128_ps(low));
  out += Keep.kept[d1];
  _mm_storel_epi64(reinterpret_cast<__m128i*>(out), upper);
  out += Keep.kept[d2];
  _mm_storeh_pi(reinterpret_cast<__m64*>(out), _mm_castsi128_ps(upper));
  return out + Keep.kept[d3];
}

// decodeSsse3's work, sixty-four bytes a step, and every triple of
// U+2000..U+2FFF (E2 80..E2 BF), with the checks on bit masks of the step:
// the continuation bytes are exactly the bytes that the leads take. Steps
// from at.pos, a character's start, while they hold nothing else. A step
// that holds anything else gives the characters before its first such byte
// and returns where the plain way must go to: past its last such byte,
// where dense ones leave few steps to take whole. 0 at the end of the data,
// at.pos then past the characters of the last step.
__attribute__((target("avx2,popcnt"))) std::size_t decodeAvx2Steps(Utf8Cursor& at) {
  const char* const utf8 = at.utf8;
  const std::size_t n = at.n;
  std::size_t pos = at.pos;
  char* made = at.out + at.made;
  std::uint64_t before = 0;  // the bytes at pos that the characters of the last step took
  std::size_t stop = 0;
  while (n - pos >= 66) {
    Avx2Masks a, b;
    const __m256i first = avx2Characters(utf8 + pos, a);
    const __m256i second = avx2Characters(utf8 + pos + 32, b);
    const std::uint64_t conts = a.conts | std::uint64_t{b.conts} << 32;
    const std::uint64_t leads = a.leads | std::uint64_t{b.leads} << 32;
    const std::uint64_t triples = a.triples | std::uint64_t{b.triples} << 32;
    // The bytes the leads take, of this step and of the two after it.
    const std::uint64_t takes = leads << 1 | triples << 2 | before;
    const std::uint64_t takesAfter = leads >> 63 | triples >> 62;
    const auto contsAfter = static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(
        _mm256_cmpgt_epi8(_mm256_set1_epi8(static_cast<char>(0xC0)),
                          _mm256_loadu_si256(reinterpret_cast<const __m256i*>(utf8 + pos + 34))))) >> 30);
    // A lead at the end without its continuation bytes counts as the last
    // byte.
    const std::uint64_t bad =
        (a.bad | std::uint64_t{b.bad} << 32) | (conts ^ takes) | std::uint64_t{(takesAfter & ~contsAfter) != 0} << 63;
    // The characters to give: all, or those before the start of the one
    // that the first bad byte is or ends.
    std::size_t length = 64;
    if (bad != 0) {
      const std::uint64_t starts = ~conts & ((std::uint64_t{1} << __builtin_ctzll(bad)) - 1);
      length = starts == 0 ? 0 : 63 - static_cast<std::size_t>(__builtin_clzll(starts));
      stop = pos + 64 - static_cast<std::size_t>(__builtin_clzll(bad));
    }
    const std::uint64_t given = length == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << length) - 1;
    char* const start = made;
    avx2Squeeze(second, b.conts, avx2Squeeze(first, a.conts, made));
    made += length - static_cast<std::size_t>(__builtin_popcountll(conts & given));
    // Each triple's character from the table, where its lead went.
    for (std::uint64_t t = triples & given; t != 0; t &= t - 1) {
      const auto i = static_cast<unsigned>(__builtin_ctzll(t));
      const auto keptBefore = i - static_cast<unsigned>(__builtin_popcountll(conts & ((std::uint64_t{1} << i) - 1)));
      const unsigned index = (static_cast<unsigned char>(utf8[pos + i + 1]) & 0x3Fu) << 6 |
                             (static_cast<unsigned char>(utf8[pos + i + 2]) & 0x3Fu);
      start[keptBefore] = static_cast<char>(Punctuation[index]);
    }
    if (bad != 0) {
      // Past the bytes the last step took, when none are given.
      pos += length != 0 ? length : static_cast<std::size_t>(__builtin_popcountll(before));
      break;
    }
    before = takesAfter;
    pos += 64;
  }
  if (stop == 0) pos += static_cast<std::size_t>(__builtin_popcountll(before));
  at.pos = pos;
  at.made = static_cast<std::size_t>(made - at.out);
  return stop;
}

// The steps of decodeAvx2Steps, and between them the plain way.
__attribute__((target("avx2,popcnt"))) void decodeAvx2(Utf8Cursor& at, bool final) {
  while (const std::size_t stop = decodeAvx2Steps(at)) {
    // Below at.n: the step could read the byte before it.
    for (;;) {
      copyAsciiRun(at, true);
      if (at.pos >= stop) break;
      if (!decodeCharacter(at, final)) return;
    }
  }
}
#endif
}  // namespace

Utf8Step latin1FromUtf8Block(const char* utf8, std::size_t n, char* out, bool final, ScanMethod method) {
  Utf8Cursor at{utf8, n, out};
  method = resolvedMethod(method);
#ifdef KVL_X86_VECTORS
  if ((method == ScanMethod::Ssse3 || method == ScanMethod::Avx2) && manyHighBytes(utf8, n)) {
    if (method == ScanMethod::Avx2) decodeAvx2(at, final);
    else decodeSsse3(at, final);
  }
#endif
  for (;;) {
    // ASCII, the bulk of most text, goes as it is.
    copyAsciiRun(at, method != ScanMethod::Portable);
    if (at.pos == at.n || !decodeCharacter(at, final)) break;
  }
  return {at.made, at.pos};
}

namespace {
// The letters of the fonts' encoding that NFC composes of an ASCII letter
// and one combining mark: the letter, the mark and the composed
// character's byte.
struct Composition {
  char base;
  char16_t mark;
  unsigned char composed;
};
constexpr Composition Compositions[] = {
    {'A', 0x0300, 0xC0}, {'E', 0x0300, 0xC8}, {'I', 0x0300, 0xCC}, {'O', 0x0300, 0xD2}, {'U', 0x0300, 0xD9},
    {'a', 0x0300, 0xE0}, {'e', 0x0300, 0xE8}, {'i', 0x0300, 0xEC}, {'o', 0x0300, 0xF2}, {'u', 0x0300, 0xF9},
    {'A', 0x0301, 0xC1}, {'E', 0x0301, 0xC9}, {'I', 0x0301, 0xCD}, {'O', 0x0301, 0xD3}, {'U', 0x0301, 0xDA},
    {'Y', 0x0301, 0xDD}, {'a', 0x0301, 0xE1}, {'e', 0x0301, 0xE9}, {'i', 0x0301, 0xED}, {'o', 0x0301, 0xF3},
    {'u', 0x0301, 0xFA}, {'y', 0x0301, 0xFD}, {'A', 0x0302, 0xC2}, {'E', 0x0302, 0xCA}, {'I', 0x0302, 0xCE},
    {'O', 0x0302, 0xD4}, {'U', 0x0302, 0xDB}, {'a', 0x0302, 0xE2}, {'e', 0x0302, 0xEA}, {'i', 0x0302, 0xEE},
    {'o', 0x0302, 0xF4}, {'u', 0x0302, 0xFB}, {'A', 0x0303, 0xC3}, {'N', 0x0303, 0xD1}, {'O', 0x0303, 0xD5},
    {'a', 0x0303, 0xE3}, {'n', 0x0303, 0xF1}, {'o', 0x0303, 0xF5}, {'A', 0x0308, 0xC4}, {'E', 0x0308, 0xCB},
    {'I', 0x0308, 0xCF}, {'O', 0x0308, 0xD6}, {'U', 0x0308, 0xDC}, {'Y', 0x0308, 0x9F}, {'a', 0x0308, 0xE4},
    {'e', 0x0308, 0xEB}, {'i', 0x0308, 0xEF}, {'o', 0x0308, 0xF6}, {'u', 0x0308, 0xFC}, {'y', 0x0308, 0xFF},
    {'A', 0x030A, 0xC5}, {'a', 0x030A, 0xE5}, {'S', 0x030C, 0x8A}, {'Z', 0x030C, 0x8E}, {'s', 0x030C, 0x9A},
    {'z', 0x030C, 0x9E}, {'C', 0x0327, 0xC7}, {'c', 0x0327, 0xE7},
};

constexpr bool isCombiningMark(char32_t c) { return c >= 0x300 && c <= 0x36F; }

// The byte of base and mark composed; 0 where the encoding has none.
unsigned char composedOf(unsigned char base, char32_t mark) {
  for (const Composition& k : Compositions)
    if (k.mark == mark && static_cast<unsigned char>(k.base) == base) return k.composed;
  return 0;
}
}  // namespace

unsigned char listedByteOf(char32_t c) { return latin1Of(c); }

bool isDefaultIgnorable(char32_t c) {
  return c == 0x034F || c == 0x061C || c == 0x115F || c == 0x1160 || c == 0x17B4 || c == 0x17B5 ||
         (c >= 0x180B && c <= 0x180F) || (c >= 0x200B && c <= 0x200F) || (c >= 0x202A && c <= 0x202E) ||
         (c >= 0x2060 && c <= 0x206F) || c == 0x3164 || (c >= 0xFE00 && c <= 0xFE0F) || c == 0xFEFF || c == 0xFFA0 ||
         (c >= 0x1BCA0 && c <= 0x1BCA3) || (c >= 0x1D173 && c <= 0x1D17A) || (c >= 0xE0000 && c <= 0xE0FFF);
}

char32_t joinedOf(char32_t before, char32_t c) {
  // Hangul: a leading consonant and a vowel make a syllable, which a
  // trailing consonant completes.
  if (before >= 0x1100 && before <= 0x1112 && c >= 0x1161 && c <= 0x1175)
    return 0xAC00 + ((before - 0x1100) * 21 + (c - 0x1161)) * 28;
  if (before >= 0xAC00 && before <= 0xD7A3 && (before - 0xAC00) % 28 == 0 && c >= 0x11A8 && c <= 0x11C2)
    return before + (c - 0x11A7);
  if (c != 0x3099 && c != 0x309A) return 0;
  // Kana and the (semi-)voicing marks: the voiced letter follows its base.
  const char32_t base = before >= 0x30A1 && before <= 0x30FE ? before - 0x60 : before;  // katakana as hiragana
  const bool katakana = base != before;
  if (c == 0x309A) {
    if (base >= 0x306F && base <= 0x307B && (base - 0x306F) % 3 == 0) return before + 2;  // ha hi fu he ho
    return 0;
  }
  if ((base >= 0x304B && base <= 0x3062 && (base - 0x304B) % 2 == 0) || base == 0x3064 || base == 0x3066 ||
      base == 0x3068 || (base >= 0x306F && base <= 0x307B && (base - 0x306F) % 3 == 0) || base == 0x309D)
    return before + 1;
  if (base == 0x3046) return katakana ? 0x30F4 : 0x3094;  // u
  if (katakana && before >= 0x30EF && before <= 0x30F2) return before + 8;  // wa wi we wo
  return 0;
}

ComposedStep composedLatin1FromUtf8(std::string_view utf8, char* out, MissingGlyphs& missing,
                                    const std::uint16_t* paged, std::uint8_t* pages, bool final,
                                    CharacterPlacer* placer) {
  ComposedStep step;
  std::size_t made = 0;
  // Characters are counted before the first Ctrl-Z, found once.
  const void* ctrlZ = std::memchr(utf8.data(), 26, utf8.size());
  const std::size_t countedEnd =
      ctrlZ != nullptr ? static_cast<std::size_t>(static_cast<const char*>(ctrlZ) - utf8.data()) : utf8.size();
  const bool paging = paged != nullptr;
  char32_t placedBefore = 0;  // the character just made, where a page holds it
  std::size_t pos = 0;
  while (pos < utf8.size()) {
    const auto b = static_cast<unsigned char>(utf8[pos]);
    if (b < 0x80) {
      // A run of ASCII at once, the bulk of most text.
      std::size_t end = pos + 1;
#ifdef KVL_SSE2
      while (utf8.size() - end >= 16) {
        const int high = _mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(utf8.data() + end)));
        if (high != 0) {
          end += static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(high)));
          break;
        }
        end += 16;
      }
#endif
      while (end < utf8.size() && static_cast<unsigned char>(utf8[end]) < 0x80) ++end;
      const std::size_t run = end - pos;
      std::memcpy(out + made, utf8.data() + pos, run);
      if (paging) std::memset(pages + made, 0, run);
      made += run;
      pos = end;
      placedBefore = 0;
      continue;
    }
    char32_t c = 0;
    std::size_t length = 0;
    if (b >= 0xC2 && b <= 0xDF && pos + 1 < utf8.size() && isContinuation(static_cast<unsigned char>(utf8[pos + 1]))) {
      // Two bytes, the Latin, Greek and Cyrillic letters: at once.
      c = (b & 0x1Fu) << 6 | (static_cast<unsigned char>(utf8[pos + 1]) & 0x3Fu);
      length = 2;
    } else {
      length = decodeOne(utf8.substr(pos), c);
    }
    unsigned char listed = 0;
    if (length == 0) {
      if (!final && mayBeCutShort(utf8.data() + pos, utf8.size() - pos)) break;
      listed = strayByte(b);
      c = MissingGlyphs::StrayByteBase + b;
      ++pos;
    } else {
      pos += length;
      // What draws nothing (variation selectors, direction marks, zero
      // widths) is no character to print, where the text's scripts are
      // drawn: the paged table marks it, beyond it a few ranges.
      if (paging && (c < PagedTableSize ? paged[c] == IgnoredPlace : isDefaultIgnorable(c))) {
        step.needed = true;
        continue;
      }
      // A voicing mark after its kana, a Hangul vowel or final after its
      // syllable's start: the one character NFC makes of them.
      if (placedBefore != 0 && mayJoin(c)) {
        if (const char32_t joined = joinedOf(placedBefore, c)) {
          std::uint16_t place = joined < PagedTableSize ? paged[joined] : 0;
          if (place == 0 && placer != nullptr)
            if (const CharacterPlace at = placer->place(joined); !at.standIn) place = at.place;
          if (place != 0) {
            pages[made - 1] = static_cast<std::uint8_t>(place >> 8);
            out[made - 1] = static_cast<char>(place & 0xFF);
            placedBefore = joined;
            continue;
          }
        }
      }
      placedBefore = 0;
      if (isCombiningMark(c) && made > 0 && !(paging && pages[made - 1] != 0)) {
        if (const unsigned char composed = composedOf(static_cast<unsigned char>(out[made - 1]), c)) {
          out[made - 1] = static_cast<char>(composed);
          step.needed = true;
          continue;
        }
      }
      // A character of a page is none of the fonts' encoding: looked up first.
      if (paging && c < PagedTableSize) {
        if (const std::uint16_t place = paged[c]; place != 0) {
          pages[made] = static_cast<std::uint8_t>(place >> 8);
          out[made++] = static_cast<char>(place & 0xFF);
          step.paged = step.needed = true;
          placedBefore = c;
          continue;
        }
      }
      listed = latin1Of(c);
      // What no font of the listing has, a fallback face may.
      if (listed == '?' && c != '?' && paging && placer != nullptr) {
        if (const CharacterPlace at = placer->place(c); at.place != 0) {
          if (at.standIn && pos <= countedEnd) missing.note(c);
          pages[made] = static_cast<std::uint8_t>(at.place >> 8);
          out[made++] = static_cast<char>(at.place & 0xFF);
          step.paged = step.needed = true;
          if (!at.standIn) placedBefore = c;
          continue;
        }
      }
    }
    if (listed == '?' && c != '?') {
      step.needed = true;
      if (pos <= countedEnd) missing.note(c);
    }
    if (paging) pages[made] = 0;
    out[made++] = static_cast<char>(listed);
  }
  step.made = made;
  step.taken = pos;
  return step;
}

PlacedStep placeAhead(std::string_view utf8, const std::uint16_t* paged, CharacterPlacer* placer, bool final,
                      std::uint8_t firstPlaced) {
  PlacedStep step;
  char32_t before = 0;  // the character just placed
  std::size_t pos = 0;
  while (pos < utf8.size()) {
    if (static_cast<unsigned char>(utf8[pos]) < 0x80) {
      // ASCII eight bytes a step.
      std::uint64_t word = 0;
      while (pos + sizeof word <= utf8.size() && (std::memcpy(&word, utf8.data() + pos, sizeof word), (word & 0x8080808080808080ull) == 0))
        pos += sizeof word;
      while (pos < utf8.size() && static_cast<unsigned char>(utf8[pos]) < 0x80) ++pos;
      before = 0;
      continue;
    }
    // Two and three bytes, nearly every letter beyond ASCII, at once.
    const auto b = static_cast<unsigned char>(utf8[pos]);
    char32_t c = 0;
    std::size_t length = 0;
    if (b >= 0xC2 && b <= 0xDF && pos + 1 < utf8.size() && isContinuation(static_cast<unsigned char>(utf8[pos + 1]))) {
      c = (b & 0x1Fu) << 6 | (static_cast<unsigned char>(utf8[pos + 1]) & 0x3Fu);
      length = 2;
    } else if (b >= 0xE1 && b <= 0xEC && pos + 2 < utf8.size() && isContinuation(static_cast<unsigned char>(utf8[pos + 1])) &&
               isContinuation(static_cast<unsigned char>(utf8[pos + 2]))) {
      c = (b & 0x0Fu) << 12 | (static_cast<unsigned char>(utf8[pos + 1]) & 0x3Fu) << 6 |
          (static_cast<unsigned char>(utf8[pos + 2]) & 0x3Fu);
      length = 3;
    } else {
      length = decodeOne(utf8.substr(pos), c);
    }
    if (length == 0) {
      if (!final && mayBeCutShort(utf8.data() + pos, utf8.size() - pos)) break;
      ++pos;  // a stray byte, taken as Windows-1252
      continue;
    }
    pos += length;
    // As the reading takes them: nothing for what draws nothing, one
    // character for a kana and its voicing mark or a Hangul syllable's jamo.
    if (c < PagedTableSize ? paged[c] == IgnoredPlace : isDefaultIgnorable(c)) continue;
    if (const char32_t joined = before != 0 && mayJoin(c) ? joinedOf(before, c) : 0) c = joined;
    std::uint16_t place = c < PagedTableSize ? paged[c] : 0;
    if (place == 0 && placer != nullptr && latin1Of(c) == '?') place = placer->place(c).place;
    before = place != 0 ? c : 0;
    const unsigned page = place >> 8;
    if (page >= firstPlaced) step.placedBeyond = true;
    else if (page > 0 && page <= 64) step.pages |= std::uint64_t{1} << (page - 1);
  }
  step.taken = pos;
  return step;
}

void MissingGlyphs::note(char32_t c) {
  ++count;
  if (more || std::find(first.begin(), first.end(), c) != first.end()) return;
  if (first.size() < Listed) first.push_back(c);
  else more = true;
}

void decodeSingleByte(char* text, std::size_t n, InputEncoding encoding) {
  const ByteTable& table = encoding == InputEncoding::Cp1252 ? Cp1252Table : Latin1Table;
  for (std::size_t i = 0; i < n; ++i) text[i] = static_cast<char>(table[static_cast<unsigned char>(text[i])]);
}

void decodeSingleByte(std::string& text, InputEncoding encoding) { decodeSingleByte(text.data(), text.size(), encoding); }

std::string printedFileName(std::string_view name, InputEncoding encoding) {
  if (encoding == InputEncoding::Bytes) return std::string(name);
  std::string printed;
  latin1FromUtf8(name, &printed, name.size());
  return printed;
}

}  // namespace kvl
