// What this process's locale says about the text it reads and shows.
#pragma once

#include "text/text_encoding.h"
#include "text/visible_text.h"

namespace kvl {

// charsetOfLocale for this process's environment.
TerminalCharset terminalCharset();

// The input encoding the locale's charset names (encodingOfCharset), as
// the C library reads LC_ALL, LC_CTYPE and LANG; a locale that is not
// installed is the C locale, read as UTF-8. The process's own locale stays
// "C".
InputEncoding localeInputEncoding();

}  // namespace kvl
