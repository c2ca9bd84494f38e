// What this process's locale says about the text it reads and shows.
#pragma once

#include "text/text_encoding.h"
#include "text/visible_text.h"

namespace kvl {

// charsetOfLocale for this process's environment.
TerminalCharset terminalCharset();

// The input encoding the locale's charset names (encodingOfCharset), as
// the C library reads LC_ALL, LC_CTYPE and LANG; bytes when the locale is
// not installed. The process's own locale stays "C".
InputEncoding localeInputEncoding();

}  // namespace kvl
