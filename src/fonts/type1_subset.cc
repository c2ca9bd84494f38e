/*
 * Takes Type 1 font programs apart and builds smaller ones from their parts. type1Program splits a
 * file into clear text, encrypted portion and closing. subsetType1 decrypts the middle portion,
 * keeps the glyphs wanted and those that accented glyphs are built of, and encrypts it again;
 * renamedClearText gives the clear text a new name and encoding, and type1Pfa prints a program
 * with its encrypted portion in hex. Charstrings carry a second layer of encryption, undone only
 * to look for accents, while the entries themselves are copied as they stand.
 */
#include "fonts/type1_subset.h"

#include <algorithm>
#include <set>

namespace kvl {

namespace {
constexpr std::uint16_t CharstringKey = 4330;
// Both layers of encryption step their key with these two numbers and differ only in the key they
// start from.
constexpr std::uint16_t C1 = 52845, C2 = 22719;

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// One charstring entry of the CharStrings dictionary: "/name n RD <n
// bytes> ND", the whole of it and its name and data.
struct Entry {
  // Offsets into the text given to entryAt; name and data are views into that same text, which
  // must outlive the entry.
  std::size_t begin, end;
  std::string_view name;
  std::string_view data;
};

// The entry starting at (or after blanks at) at; nullopt at "end" or when
// the text is not an entry.
std::optional<Entry> entryAt(std::string_view text, std::size_t at) {
  while (at < text.size() && isSpace(text[at])) ++at;
  if (at >= text.size() || text[at] != '/') return std::nullopt;
  Entry e{at, 0, {}, {}};
  std::size_t p = at + 1;
  while (p < text.size() && !isSpace(text[p])) ++p;
  e.name = text.substr(at + 1, p - at - 1);
  while (p < text.size() && isSpace(text[p])) ++p;
  std::size_t length = 0, digits = 0;
  // The length has to be read, since the data is binary and may hold blanks, slashes or the
  // letters of a token; its end cannot be searched for.
  for (; p < text.size() && text[p] >= '0' && text[p] <= '9'; ++p, ++digits) length = length * 10 + (text[p] - '0');
  if (digits == 0 || p >= text.size() || text[p] != ' ') return std::nullopt;
  // The token that reads the data (RD or -|), then one blank.
  const std::size_t token = p + 1;
  p = token;
  while (p < text.size() && !isSpace(text[p])) ++p;
  if (p == token || p + 1 + length > text.size()) return std::nullopt;
  // Exactly one blank parts the token from the data, so a byte after it that looks like a blank
  // already belongs to the glyph. In "/A 3 RD xyz ND" the data is xyz.
  e.data = text.substr(p + 1, length);
  p += 1 + length;
  // The token that defines it (ND or |-), after blanks or none.
  while (p < text.size() && isSpace(text[p])) ++p;
  const std::size_t define = p;
  while (p < text.size() && !isSpace(text[p])) ++p;
  if (p == define) return std::nullopt;
  e.end = p;
  return e;
}

// The number of leading random bytes of each charstring: /lenIV, 4 unless
// the private dictionary says otherwise.
std::size_t lenIVOf(std::string_view plain) {
  const std::size_t at = plain.find("/lenIV ");
  if (at == std::string_view::npos) return 4;
  std::size_t value = 0;
  for (std::size_t p = at + 7; p < plain.size() && plain[p] >= '0' && plain[p] <= '9'; ++p) value = value * 10 + (plain[p] - '0');
  return value;
}
}  // namespace

// Gives back as many bytes as it gets: the random bytes at the start remain in the result, and a
// caller that reads charstrings must skip them.
std::string eexecDecrypt(std::string_view cipher, std::uint16_t key) {
  std::string plain(cipher.size(), '\0');
  std::uint16_t r = key;
  for (std::size_t i = 0; i < cipher.size(); ++i) {
    const auto c = static_cast<unsigned char>(cipher[i]);
    plain[i] = static_cast<char>(c ^ (r >> 8));
    // The key advances by the cipher byte, here and in eexecEncrypt, which keeps the two in step.
    // The product is taken in 32 unsigned bits, where it fits, and cut to 16.
    r = static_cast<std::uint16_t>((static_cast<std::uint32_t>(c) + r) * C1 + C2);
  }
  return plain;
}

std::string eexecEncrypt(std::string_view plain, std::uint16_t key) {
  std::string cipher(plain.size(), '\0');
  std::uint16_t r = key;
  for (std::size_t i = 0; i < plain.size(); ++i) {
    // The upper half of the key masks the byte: with key 55665, which is 0xD971, a first byte of 0
    // becomes 0xD9.
    const auto c = static_cast<unsigned char>(static_cast<unsigned char>(plain[i]) ^ (r >> 8));
    cipher[i] = static_cast<char>(c);
    r = static_cast<std::uint16_t>((static_cast<std::uint32_t>(c) + r) * C1 + C2);
  }
  return cipher;
}

// Runs through a decrypted charstring, without its random bytes, keeping just enough of the
// operand stack to see what seac is given. The pair is the base's code, then the accent's, both in
// the standard encoding.
std::optional<std::pair<int, int>> seacCodes(std::string_view charstring) {
  std::vector<long> stack;
  for (std::size_t i = 0; i < charstring.size();) {
    const auto v = static_cast<unsigned char>(charstring[i++]);
    if (v >= 32 && v <= 246) {
      // One-byte numbers are centred on 139: 32 is -107 and 246 is 107.
      stack.push_back(static_cast<long>(v) - 139);
    } else if (v >= 247 && v <= 254) {
      if (i >= charstring.size()) return std::nullopt;
      const long w = static_cast<unsigned char>(charstring[i++]);
      // Two-byte numbers go on from there: 247 and 0 make 108, 250 and 255 make 1131, and 251 and
      // 0 make -108.
      stack.push_back(v <= 250 ? (v - 247) * 256 + w + 108 : -(v - 251) * 256 - w - 108);
    } else if (v == 255) {
      if (i + 4 > charstring.size()) return std::nullopt;
      std::uint32_t n = 0;
      for (int k = 0; k < 4; ++k) n = n << 8 | static_cast<unsigned char>(charstring[i++]);
      // The cast to 32 signed bits turns the upper half of the range negative before the value is
      // widened.
      stack.push_back(static_cast<std::int32_t>(n));
    } else if (v == 12) {
      if (i >= charstring.size()) return std::nullopt;
      const auto escaped = static_cast<unsigned char>(charstring[i++]);
      // seac: asb adx ady bchar achar.
      if (escaped == 6 && stack.size() >= 5) return std::pair<int, int>(stack[stack.size() - 2], stack.back());
      // callothersubr and pop pass numbers on; every other operator clears.
      if (escaped != 16 && escaped != 17) stack.clear();
    } else if (v != 10) {  // callsubr leaves what the subroutine returns
      stack.clear();
    }
  }
  // No seac up to the end: the glyph is drawn by its own outline.
  return std::nullopt;
}

std::optional<Type1Subset> subsetType1(std::string_view encrypted, const std::function<bool(std::string_view)>& wanted,
                                       std::span<const std::string_view, 256> standardEncoding) {
  constexpr std::uint16_t PrivateKey = 55665;
  const std::string plain = eexecDecrypt(encrypted, PrivateKey);
  // The entries and most names in kept are views into plain, so it has to stay alive and unchanged
  // to the end of the function.
  const std::string_view text(plain);
  const std::size_t dictionary = text.find("/CharStrings ");
  if (dictionary == std::string_view::npos) return std::nullopt;
  const std::size_t begin = text.find("begin", dictionary);
  if (begin == std::string_view::npos) return std::nullopt;
  // Searched only before the glyph dictionary, so that bytes of a charstring cannot be taken for
  // the setting.
  const std::size_t lenIV = lenIVOf(text.substr(0, dictionary));
  std::vector<Entry> entries;
  std::size_t at = begin + 5;
  for (std::optional<Entry> e; (e = entryAt(text, at)); at = e->end) entries.push_back(*e);
  std::size_t rest = at;
  while (rest < text.size() && isSpace(text[rest])) ++rest;
  // The entries must stop at the dictionary's "end". Stopping elsewhere means an entry could not
  // be read, and going on would drop the glyphs after it without a word.
  if (entries.empty() || !text.substr(rest).starts_with("end")) return std::nullopt;
  // What is drawn, then what accented glyphs among it are built of.
  std::set<std::string_view> kept{".notdef"};
  for (const Entry& e : entries)
    if (wanted(e.name)) kept.insert(e.name);
  for (const Entry& e : entries) {
    // Data shorter than its random bytes holds no operators, and substr would throw on a start
    // past its end.
    if (!kept.contains(e.name) || e.data.size() < lenIV) continue;
    const std::string charstring = eexecDecrypt(e.data, CharstringKey);
    if (const auto codes = seacCodes(std::string_view(charstring).substr(lenIV))) {
      for (const int code : {codes->first, codes->second})
        if (code >= 0 && code < 256) kept.insert(standardEncoding[static_cast<std::size_t>(code)]);
    }
  }
  Type1Subset subset;
  // Starts with the random bytes of the encrypted portion, still in place from decryption, so none
  // are added before encrypting again.
  std::string out(text.substr(0, dictionary));
  out += "/CharStrings ";
  std::size_t count = 0;
  // Counted over the entries rather than taken from kept, which may hold names the font lacks, an
  // accent's from the standard encoding for instance.
  for (const Entry& e : entries) count += kept.contains(e.name);
  // "/CharStrings 855 dict dup begin" becomes the count kept.
  std::size_t after = dictionary + 13;
  while (after < text.size() && text[after] >= '0' && text[after] <= '9') ++after;
  out += std::to_string(count);
  out += text.substr(after, begin + 5 - after);
  for (const Entry& e : entries) {
    if (!kept.contains(e.name)) continue;
    out += '\n';
    out += text.substr(e.begin, e.end - e.begin);
    // The names are copied, as the text they point into goes when the function returns. They are
    // in the font's order, not that of the request.
    subset.glyphs.emplace_back(e.name);
  }
  out += '\n';
  out += text.substr(rest);
  subset.encrypted = eexecEncrypt(out, PrivateKey);
  return subset;
}

std::optional<Type1Program> type1Program(std::string_view file) {
  Type1Program program;
  // A file starting with byte 0x80 is made of segments, each with a marker, a type and a length.
  // It must end with a segment of type 3, so a file cut short gives nullopt.
  if (!file.empty() && static_cast<unsigned char>(file[0]) == 0x80) {
    std::string* part = &program.clear;
    for (std::size_t at = 0;;) {
      if (at + 2 > file.size() || static_cast<unsigned char>(file[at]) != 0x80) return std::nullopt;
      const auto type = static_cast<unsigned char>(file[at + 1]);
      if (type == 3) return program;
      if (at + 6 > file.size() || (type != 1 && type != 2)) return std::nullopt;
      std::uint64_t size = 0;
      // The length is little-endian, hence the loop from its last byte down: 10 02 00 00 is 0x210,
      // or 528 bytes.
      for (int i = 5; i >= 2; --i) size = size << 8 | static_cast<unsigned char>(file[at + static_cast<std::size_t>(i)]);
      if (size > file.size() - at - 6) return std::nullopt;
      // Text goes to clear until the first binary segment and to closing after it. Several
      // segments of one kind in a row are joined.
      if (type == 2) part = &program.encrypted;
      else if (part == &program.encrypted) part = &program.closing;
      part->append(file.substr(at + 6, static_cast<std::size_t>(size)));
      at += 6 + static_cast<std::size_t>(size);
    }
  }
  std::size_t clear = file.find("eexec");
  if (!file.starts_with("%!") || clear == std::string_view::npos) return std::nullopt;
  // Skips "eexec" and a single line end, be it CR, LF or both. More must not be skipped, since the
  // encrypted bytes start right there.
  clear += 5;
  if (clear < file.size() && file[clear] == '\r') ++clear;
  if (clear < file.size() && file[clear] == '\n') ++clear;
  std::size_t closing = file.size();
  if (const std::size_t mark = file.rfind("cleartomark"); mark != std::string_view::npos && mark > clear) {
    // Walks back from the mark over zeros and blanks, stopping at the 512th zero so that a "0"
    // ending the encrypted portion is not taken as well. With fewer zeros, closing stays empty and
    // the rest of the file counts as encrypted.
    std::size_t at = mark, zeros = 0;
    while (at > clear && zeros < 512 && (file[at - 1] == '0' || isSpace(file[at - 1]))) zeros += file[--at] == '0';
    if (zeros == 512) closing = at;
  }
  program.clear = file.substr(0, clear);
  program.encrypted = file.substr(clear, closing - clear);
  program.closing = file.substr(closing);
  return program;
}

// Goes line by line, accepting CR, LF or both and writing CR LF. Lines with /UniqueID or /XUID are
// left out because interpreters may cache glyphs under those numbers, and the new font no longer
// has the same content.
std::string renamedClearText(std::string_view clear, std::string_view name,
                             std::span<const std::string_view, 256> encoding) {
  std::string text;
  bool inEncoding = false;  // skipping the lines of a built-in encoding
  for (std::size_t at = 0; at < clear.size();) {
    std::size_t end = clear.find_first_of("\r\n", at);
    if (end == std::string_view::npos) end = clear.size();
    std::string_view line = clear.substr(at, end - at);
    at = end;
    if (at < clear.size() && clear[at] == '\r') ++at;
    if (at < clear.size() && clear[at] == '\n') ++at;
    std::size_t first = 0;
    while (first < line.size() && isSpace(line[first])) ++first;
    // Only for the tests below; a line that passes them is copied with its indentation.
    const std::string_view word = line.substr(first);
    const auto ends = [&](std::string_view tail) {
      std::string_view l = line;
      while (!l.empty() && isSpace(l.back())) l.remove_suffix(1);
      return l.ends_with(tail);
    };
    if (inEncoding) {
      // The line that ends the old encoding is dropped too, as the new one brings its own
      // "readonly def".
      inEncoding = !ends("def");
      continue;
    }
    // A comment of the structuring conventions would be the document's.
    if (word.starts_with("/UniqueID") || word.starts_with("/XUID") || word.starts_with("%%")) continue;
    if (word.starts_with("%!PS-AdobeFont") || word.starts_with("%!FontType1")) {
      // Keeps the first word alone: "%!PS-AdobeFont-1.0: Old 001.000" becomes "%!PS-AdobeFont-1.0:
      // New" when name is New.
      text += std::string(word.substr(0, word.find(' '))) + " " + std::string(name) + "\r\n";
      continue;
    }
    if (word.starts_with("/FontName ")) {
      text += "/FontName /" + std::string(name) + " def\r\n";
      continue;
    }
    if (word.starts_with("/Encoding ")) {
      // "/Encoding StandardEncoding def" is complete on its line, so nothing after it is skipped;
      // an array goes on to a later line ending in "def".
      inEncoding = !ends("def");
      // Six codes a line, well below 255 characters.
      text += "/Encoding 256 array\r\n0 1 255 {1 index exch /.notdef put} for";
      int onLine = 0;
      for (std::size_t code = 0; code < 256; ++code) {
        // The loop written above has already filled these codes.
        if (encoding[code] == ".notdef") continue;
        text += onLine == 0 ? "\r\n" : " ";
        onLine = (onLine + 1) % 6;
        text += "dup " + std::to_string(code) + " /" + std::string(encoding[code]) + " put";
      }
      text += "\r\nreadonly def\r\n";
      continue;
    }
    text += line;
    text += "\r\n";
  }
  return text;
}

std::string type1Pfa(const Type1Program& program) {
  static constexpr char Digits[] = "0123456789abcdef";
  constexpr std::size_t BytesALine = 64;
  // The hex digits follow directly, so the clear text has to end with the line end after eexec.
  std::string text = program.clear;
  // Two digits a byte and a line end for each full line; the 600 covers the trailer, 8 * 66 + 13 =
  // 541 characters, and the end of a last short line.
  text.reserve(text.size() + program.encrypted.size() * 2 + program.encrypted.size() / BytesALine * 2 + 600);
  for (std::size_t at = 0; at < program.encrypted.size(); at += BytesALine) {
    const std::size_t end = std::min(program.encrypted.size(), at + BytesALine);
    for (std::size_t i = at; i < end; ++i) {
      const auto b = static_cast<unsigned char>(program.encrypted[i]);
      text += Digits[b >> 4];
      text += Digits[b & 15];
    }
    text += "\r\n";
  }
  // The trailer is written anew instead of taken from program.closing: eight lines of 64 make the
  // 512 zeros type1Program looks for.
  for (int line = 0; line < 8; ++line) text += std::string(64, '0') + "\r\n";
  return text + "cleartomark\r\n";
}

// The same names in the same order give the same tag; another order gives another hash.
std::string subsetTag(const std::vector<std::string>& glyphs) {
  // FNV-1a over the names, six letters of it.
  std::uint64_t hash = 14695981039346656037ull;
  for (const std::string& glyph : glyphs) {
    for (const char c : glyph) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    // Marks the end of each name, so that "ab", "c" and "a", "bc" do not hash alike.
    hash = (hash ^ 0xFF) * 1099511628211ull;
  }
  std::string tag;
  // Digits to base 26, the lowest first: a hash of 27 would give BBAAAA.
  for (int i = 0; i < 6; ++i, hash /= 26) tag += static_cast<char>('A' + hash % 26);
  return tag;
}

}  // namespace kvl
