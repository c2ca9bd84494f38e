// What this process's locale says about the text it reads and shows.
#pragma once

#include "text/visible_text.h"

namespace kvl {

// charsetOfLocale for this process's environment.
TerminalCharset terminalCharset();

}  // namespace kvl
