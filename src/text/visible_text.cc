/*
 * Rewrites control characters as caret marks, and measures or cuts text by the terminal columns it
 * takes. charsetOfLocale picks the charset, which callers pass to the other functions. Both
 * visibleText forms and visibleWidth split text through forEachCharacter, so showing, cutting and
 * measuring agree on where a character starts. No state is kept between calls.
 */
#include "text/visible_text.h"

#include "settings/ascii_case.h"
#include "text/character_width.h"
#include "text/utf8.h"

namespace kvl {

namespace {

bool namesUtf8(std::string_view locale) {
  const std::string lower = asciiLowered(locale);
  return lower.find("utf-8") != std::string::npos || lower.find("utf8") != std::string::npos;
}

// The C1 control a character stands for (128..159), or -1.
int c1Code(std::string_view character, TerminalCharset charset) {
  const auto first = static_cast<unsigned char>(character[0]);
  if (character.size() == 1) return first >= 0x80 && first <= 0x9F ? first : -1;
  if (charset == TerminalCharset::Utf8 && character.size() == 2 && first == 0xC2) {
    const auto second = static_cast<unsigned char>(character[1]);
    // No lower check is needed: a well-formed second byte after 0xC2 is at least 0x80. C2 9B gives
    // 155, as the lone byte 9B does.
    if (second <= 0x9F) return second;
  }
  return -1;
}

bool isControl(std::string_view character, TerminalCharset charset) {
  const auto first = static_cast<unsigned char>(character[0]);
  return first < 0x20 || first == 0x7F || c1Code(character, charset) >= 0;
}

void appendCaret(std::string& out, unsigned char code) {  // code 0..31 or 127
  out.push_back('^');
  // Adding 64 maps 0..31 to "@".."_", so ESC (27) becomes "[" (91); 127 would leave ASCII, hence
  // its own case.
  out.push_back(code == 0x7F ? '?' : static_cast<char>(code + '@'));
}

// Calls take(character) for each character of text as the terminal reads it.
template <typename Take>
void forEachCharacter(std::string_view text, TerminalCharset charset, Take take) {
  while (!text.empty()) {
    std::size_t length = characterLength(text, charset);
    // Without this a length of 0 would remove nothing and the loop would never end. The bytes
    // after the cut start are then visited one by one.
    if (length == 0) length = 1;  // a start cut short at the end stands alone
    take(text.substr(0, length));
    text.remove_prefix(length);
  }
}

}  // namespace

TerminalCharset charsetOfLocale(const char* lcAll, const char* lcCtype, const char* lang) {
  for (const char* value : {lcAll, lcCtype, lang}) {
    // The first value set decides even when it names no UTF-8: LC_ALL "C" with LANG "en_US.UTF-8"
    // gives EightBit.
    if (value != nullptr && *value != '\0') return namesUtf8(value) ? TerminalCharset::Utf8 : TerminalCharset::EightBit;
  }
  return TerminalCharset::EightBit;
}

std::size_t characterLength(std::string_view text, TerminalCharset charset) {
  if (charset == TerminalCharset::EightBit) return 1;
  // A byte that starts no well-formed sequence stands alone; the next
  // byte starts the next character.
  const Utf8Sequence sequence = utf8Sequence(text);
  return sequence.length > 0 ? sequence.length : sequence.cutShort ? 0 : 1;
}

std::string visibleText(std::string_view text, TerminalCharset charset) {
  std::string out;
  out.reserve(text.size());
  forEachCharacter(text, charset, [&](std::string_view character) {
    const auto first = static_cast<unsigned char>(character[0]);
    if (first < 0x20 || first == 0x7F) {
      appendCaret(out, first);
    } else if (const int code = c1Code(character, charset); code >= 0) {
      out += "M-";
      // Code 155 becomes 27, so the mark reads "M-^[".
      appendCaret(out, static_cast<unsigned char>(code - 0x80));
    } else {
      out.append(character);
    }
  });
  return out;
}

std::size_t columnsOf(std::string_view character, TerminalCharset charset) {
  // ESC takes 2 columns, U+009B takes 4.
  if (isControl(character, charset)) return visibleText(character, charset).size();  // a mark is ASCII
  if (charset == TerminalCharset::Utf8 && character.size() > 1) {
    return static_cast<std::size_t>(characterColumns(utf8CodePoint(character)));
  }
  return 1;
}

std::string visibleText(std::string_view text, TerminalCharset charset, std::size_t columns) {
  std::string out;
  std::size_t width = 0;
  bool full = false;
  forEachCharacter(text, charset, [&](std::string_view character) {
    if (full) return;
    const std::size_t w = columnsOf(character, charset);
    // Once set, full stays set, so a narrower character later cannot slip in after a gap. With 3
    // columns, "ab" and ESC stop at "ab", as 2 + 2 > 3. A character of width 0 still passes when
    // width equals columns.
    full = width + w > columns;
    if (full) return;
    out += visibleText(character, charset);
    width += w;
  });
  return out;
}

std::size_t visibleWidth(std::string_view text, TerminalCharset charset) {
  std::size_t width = 0;
  forEachCharacter(text, charset, [&](std::string_view character) { width += columnsOf(character, charset); });
  return width;
}

}  // namespace kvl
