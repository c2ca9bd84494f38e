// The one escaper of string literals, "(...)" in PostScript and in PDF
// alike: \, ( and ) take a backslash before them, and the bytes a use
// wants kept out of the file as they are take an escape that stands for
// the same byte.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

#include "text/byte_scan.h"

namespace kvl {

// How writeEscaped writes a byte that needs escaping: a backslash before
// it; returns the end.
struct BackslashBefore {
  char* operator()(char* p, char c) const {
    *p++ = '\\';
    *p++ = c;
    return p;
  }
};

// "\ooo": three octal digits, which stand for the byte.
inline char* writeOctalEscape(char* p, unsigned char byte) {
  *p++ = '\\';
  *p++ = static_cast<char>('0' + (byte >> 6));
  *p++ = static_cast<char>('0' + ((byte >> 3) & 7));
  *p++ = static_cast<char>('0' + (byte & 7));
  return p;
}

// The same, and a byte below 32 as its string escape: \n, \r, \t, \b, \f
// or three octal digits.
struct ControlsEscaped {
  char* operator()(char* p, char c) const {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 32) return BackslashBefore{}(p, c);
    char letter = 0;
    switch (byte) {
      case '\n': letter = 'n'; break;
      case '\r': letter = 'r'; break;
      case '\t': letter = 't'; break;
      case '\b': letter = 'b'; break;
      case '\f': letter = 'f'; break;
      default: return writeOctalEscape(p, byte);
    }
    *p++ = '\\';
    *p++ = letter;
    return p;
  }
};

// The same, and every byte outside printable ASCII in three octal digits.
struct OutsideAsciiEscaped {
  char* operator()(char* p, char c) const {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte > 0x7E ? writeOctalEscape(p, byte) : BackslashBefore{}(p, c);
  }
};

// Copies text[from, to) to p with every byte that nextSpecial finds
// written by escape, and returns the end. nextSpecial(a, b) finds the
// first byte to escape in [a, b) (b when none is); copyRun(p, from, n)
// copies a run without them and returns its end. p has room for twice the
// text, four times when escape writes octal.
template <typename NextSpecial, typename CopyRun, typename Escape = BackslashBefore>
char* writeEscaped(char* p, const char* text, std::size_t from, std::size_t to, NextSpecial nextSpecial,
                   CopyRun copyRun, Escape escape = {}) {
  for (;;) {
    const std::size_t special = nextSpecial(from, to);
    p = copyRun(p, text + from, special - from);
    if (special == to) return p;
    p = escape(p, text[special]);
    from = special + 1;
  }
}

inline char* copyPlainRun(char* to, const char* from, std::size_t n) {
  std::memcpy(to, from, n);
  return to + n;
}

// Which bytes of a literal's text are escaped: Specials, only \, ( and );
// Controls, the bytes below 32 too (text drawn as it is, line ends and
// codes included); OutsideAscii, every byte outside printable ASCII (text
// a reader takes as ASCII).
enum class Escaping { Specials, Controls, OutsideAscii };

// text escaped into p; returns the end. p has room for four times the text.
inline char* copyEscaped(char* p, std::string_view text, Escaping escaping = Escaping::Specials) {
  if (escaping == Escaping::Specials)
    return writeEscaped(
        p, text.data(), 0, text.size(),
        [&](std::size_t from, std::size_t to) { return findFirstOf3(text.data(), from, to, '\\', '(', ')'); },
        copyPlainRun);
  const unsigned char high = escaping == Escaping::Controls ? 0xFF : 0x7E;
  auto nextSpecial = [&](std::size_t from, std::size_t to) {
    while (from < to) {
      const auto byte = static_cast<unsigned char>(text[from]);
      if (byte < 32 || byte > high || byte == '\\' || byte == '(' || byte == ')') break;
      ++from;
    }
    return from;
  };
  if (escaping == Escaping::Controls)
    return writeEscaped(p, text.data(), 0, text.size(), nextSpecial, copyPlainRun, ControlsEscaped{});
  return writeEscaped(p, text.data(), 0, text.size(), nextSpecial, copyPlainRun, OutsideAsciiEscaped{});
}

// "(", text escaped, ")".
inline std::string stringLiteral(std::string_view text, Escaping escaping) {
  std::string literal(4 * text.size() + 2, '\0');
  char* p = literal.data();
  *p++ = '(';
  p = copyEscaped(p, text, escaping);
  *p++ = ')';
  literal.resize(static_cast<std::size_t>(p - literal.data()));
  return literal;
}

}  // namespace kvl
