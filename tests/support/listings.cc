/*
 * Makes whole listings in memory and gives plain, slower readings of the same input for tests to
 * compare with. One helper prepares a listing, runs it into a document held in memory and returns
 * the text; the others split and decode input, make random input, decode UTF-8 by a second route
 * or block by block, and pick out the drawing lines of a finished document. Nothing is kept
 * between calls, but generatedText advances the caller's generator and readLines the caller's
 * input.
 */
#include "support/listings.h"

#include <algorithm>

#include "control/document.h"
#include "layout/progress.h"
#include "os/font_files.h"
#include "text/text_encoding.h"
#include "support/fakes.h"

namespace kvl::testing {

ListedDocument listAlone(const ListingSettings& set, ListingPaths paths, InputReading reading, DocumentFrame frame,
                         std::optional<LayoutRules> rules, FallbackPlacers* fallback) {
  auto prepared = prepareListing(set, std::nullopt, ListingOrigin::Batch, reading);
  // A refusal returns before any document exists, so the text is empty and no lines count as cut.
  if (std::holds_alternative<Refusal>(prepared)) return {"", 0, true};
  MemoryTargets targets;
  FixedClock clock;
  SystemFontFiles fontFiles;
  Document doc(targets, clock, fontFiles);
  // Fallback, frame and rules are set before start; without rules the document keeps those it has.
  doc.useFallback(fallback);
  doc.useFrame(frame);
  if (rules) doc.useRules(*rules);
  doc.start(set);
  NoProgress progress;
  const ListingResult result = runListing(std::get<PreparedListing>(prepared), doc, progress, paths);
  // The text is read from targets.disk after finish, so that it includes the trailer.
  doc.finish(set);
  return {targets.disk, result.cutLines, false};
}

std::vector<std::string> plainLines(const std::string& content, InputEncoding encoding, std::size_t capacity) {
  std::vector<std::string> raw;
  std::string line;
  for (std::size_t i = 0;;) {
    // The line gathered so far is kept even when empty, so empty content gives one empty line.
    if (i == content.size() || content[i] == '\x1a') {
      raw.push_back(line);
      break;
    }
    const char c = content[i++];
    if (c != '\r' && c != '\n') {
      line += c;
      continue;
    }
    // CR LF is one line end, but LF CR is two: "a\n\rb" gives "a", "" and "b".
    if (c == '\r' && i < content.size() && content[i] == '\n') ++i;
    raw.push_back(line);
    line.clear();
    if (i == content.size() || content[i] == '\x1a') break;
  }
  std::vector<std::string> lines;
  for (std::string& text : raw) {
    if (encoding == InputEncoding::Utf8) {
      // lines is still empty only for the first line, so a mark further on stays in the text.
      if (lines.empty() && text.starts_with(Utf8ByteOrderMark)) text.erase(0, Utf8ByteOrderMark.size());
      std::string decoded;
      latin1FromUtf8(text, &decoded, capacity);
      text = decoded;
    } else if (isSingleByte(encoding)) {
      decodeSingleByte(text, encoding);
    }
    // The cut comes after decoding: cutting bytes first could split a UTF-8 character.
    lines.push_back(text.substr(0, capacity));
  }
  return lines;
}

std::string generatedText(std::mt19937& random, std::size_t size) {
  static const char* const Pieces[] = {
      "\r\n", "\n", "\r", "\n\r", "\f", "\x1bG", "\x1bH", "\x1b", "\t", "\t\t", "  ", "    x", "\\", "(", ")", "a", "word ",
      "The quick brown fox. ", "\xC3\xA9", "\xC2\x93", "\xE2\x80\x9C", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\xC3", "\xE2\x80",
      "\x80", "\xFF", "\x01", "\xEF\xBB\xBF",
      // Wide text: past the right edge, and over the next tab stop.
      "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWW", "MMMMMMM\t", "#define RES_SNGLKUPREOP\t0x00400000", "@@@@@@@@@@@@", "     ",
      "\xC6\xC6\xC6\xC6\xC6\xC6\xC6\xC6"};
  std::string text;
  if (random() % 8 == 0) text += Utf8ByteOrderMark;
  // The last piece may run past size, by up to 298 bytes when it is a run of 299 letters.
  while (text.size() < size) {
    switch (random() % 12) {
      case 0: text += std::string(100 + random() % 200, static_cast<char>('a' + random() % 26)); break;
      case 1: text += static_cast<char>(random()); break;
      default: text += Pieces[random() % std::size(Pieces)];
    }
  }
  // The literal is in two parts because a hex escape takes every hex digit after it, and would
  // swallow the "af" of "after".
  if (random() % 16 == 0) text += "\x1a" "after the end\n";
  return text;
}

std::string secondUtf8Reading(std::string_view utf8) {
  std::string out;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto b = static_cast<unsigned char>(utf8[i]);
    // The well-formed sequences by lead, with the range of the second byte.
    std::size_t length = 1;
    unsigned char low = 0x80, high = 0xBF;
    // C0 and C1 are left out because they could only start overlong forms. E0 needs a second byte
    // from A0 for the same reason, ED stops at 9F before the surrogates, and F4 at 8F, which ends
    // at U+10FFFF.
    if (b >= 0xC2 && b <= 0xDF) length = 2;
    else if (b >= 0xE0 && b <= 0xEF) length = 3, low = b == 0xE0 ? 0xA0 : 0x80, high = b == 0xED ? 0x9F : 0xBF;
    else if (b >= 0xF0 && b <= 0xF4) length = 4, low = b == 0xF0 ? 0x90 : 0x80, high = b == 0xF4 ? 0x8F : 0xBF;
    bool wellFormed = b < 0x80 || length > 1;
    for (std::size_t k = 1; wellFormed && k < length; ++k) {
      // Past the end c is 0, which lies outside both ranges, so a sequence cut short fails.
      const auto c = i + k < utf8.size() ? static_cast<unsigned char>(utf8[i + k]) : 0;
      wellFormed = k == 1 ? c >= low && c <= high : c >= 0x80 && c <= 0xBF;
    }
    if (!wellFormed) {
      std::string stray(1, static_cast<char>(b));
      decodeSingleByte(stray, InputEncoding::Cp1252);
      out += stray;
      // Only the lead is passed over; the bytes after it are judged afresh, so a final E2 80 gives
      // two characters.
      ++i;
      continue;
    }
    std::string one;
    latin1FromUtf8(utf8.substr(i, length), &one, 1);
    out += one;
    i += length;
  }
  return out;
}

std::string decodedInBlocks(const std::string& utf8, ScanMethod method, std::size_t block) {
  std::string decoded, held;
  for (std::size_t at = 0;;) {
    // block must be above 0, or at never advances through a text that is not empty.
    const std::size_t take = std::min(block, utf8.size() - at);
    const std::string raw = held + utf8.substr(at, take);
    at += take;
    const bool final = at == utf8.size();
    std::vector<char> out(raw.size() + 16);
    const Utf8Step step = latin1FromUtf8Block(raw.data(), raw.size(), out.data(), final, method);
    decoded.append(out.data(), step.made);
    held = raw.substr(step.taken);
    // A call leaves at most the start of one character cut short.
    if (held.size() >= MaxUtf8Bytes) return decoded + "<held back: " + held + ">";
    if (final) return held.empty() ? decoded : decoded + "<undecoded: " + held + ">";
  }
}

std::vector<std::string> inkLines(const std::string& document) {
  std::vector<std::string> ink;
  for (std::size_t at = 0; at < document.size();) {
    std::size_t end = document.find("\r\n", at);
    if (end == std::string::npos) end = document.size();
    const std::string_view line(document.data() + at, end - at);
    // Lines are compared whole, so the space before showpage and the one after s matter.
    if (line == "normalfont" || line == "boldfont" || line == " showpage" || line.ends_with(") s ")) ink.emplace_back(line);
    at = end + 2;
  }
  return ink;
}

std::vector<std::string> readLines(InputFile& input, std::size_t capacity) {
  std::vector<std::string> lines;
  // At least one line is read, matching plainLines on empty content.
  do {
    lines.emplace_back(input.nextLine(capacity).text);
  } while (!input.atEnd());
  return lines;
}

}  // namespace kvl::testing
