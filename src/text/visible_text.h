// Outside text (file names, typed answers, values from the environment) made
// safe to show on a terminal: control characters become visible marks, so
// no text can move the cursor, retitle, recolour or reprogram the terminal.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kvl {

// How the terminal reads bytes 128 to 255. In an 8-bit terminal each of the
// bytes 128 to 159 is a C1 control (155 starts a control sequence like
// ESC [); in a UTF-8 terminal they only continue characters.
enum class TerminalCharset { Utf8, EightBit };

// The charset named by the locale variables as the C library reads them:
// the first of LC_ALL, LC_CTYPE and LANG that is set and not empty; UTF-8
// when it names "UTF-8" or "utf8" (any case), else 8-bit (also when none is
// set, the C locale). Arguments may be null.
TerminalCharset charsetOfLocale(const char* lcAll, const char* lcCtype, const char* lang);

// The length in bytes of the character at the start of text (not empty) as
// the terminal takes it: in UTF-8, a whole well-formed sequence, or 1 for a
// byte that starts none; 0 when text is a well-formed start cut short (more
// bytes may complete it). In 8-bit, always 1.
std::size_t characterLength(std::string_view text, TerminalCharset charset);

// text with every control character shown visibly, as "cat -v" does:
// bytes 0 to 31 as "^@" to "^_" (ESC is "^["), DEL as "^?", a C1 control
// (code 128 to 159: a lone byte in 8-bit, or U+0080 to U+009F and stray
// bytes 128 to 159 in UTF-8) as "M-^@" to "M-^_". Everything else, printable
// ASCII, Latin-1 letters, well-formed UTF-8 characters, passes unchanged.
std::string visibleText(std::string_view text, TerminalCharset charset);

// The columns one character (as characterLength splits text) takes once
// shown: the length of its mark for a control character; for a UTF-8
// character 0, 1 or 2 (characterColumns: a wide character takes two, a
// combining mark none); 1 for any other byte.
std::size_t columnsOf(std::string_view character, TerminalCharset charset);

// The columns visibleText(text) takes on the terminal.
std::size_t visibleWidth(std::string_view text, TerminalCharset charset);

// visibleText(text) cut to its first whole characters that fit columns;
// the marks that combine with the last of them come along.
std::string visibleText(std::string_view text, TerminalCharset charset, std::size_t columns);

}  // namespace kvl
