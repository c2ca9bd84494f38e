#include "os/locale.h"

#include <cstdlib>

namespace kvl {

TerminalCharset terminalCharset() {
  return charsetOfLocale(std::getenv("LC_ALL"), std::getenv("LC_CTYPE"), std::getenv("LANG"));
}

}  // namespace kvl
