#include "os/locale.h"

#include <clocale>
#include <cstdlib>
#include <langinfo.h>
#include <string>

namespace kvl {

TerminalCharset terminalCharset() {
  return charsetOfLocale(std::getenv("LC_ALL"), std::getenv("LC_CTYPE"), std::getenv("LANG"));
}

InputEncoding localeInputEncoding() {
  // A locale the system lacks leaves the C library in the C locale.
  if (std::setlocale(LC_CTYPE, "") == nullptr) return encodingOfCharset("ANSI_X3.4-1968");
  const std::string charset = nl_langinfo(CODESET);
  std::setlocale(LC_CTYPE, "C");
  return encodingOfCharset(charset);
}

}  // namespace kvl
