/*
 * Finds the terminal's charset from the environment variables and the input encoding through the C
 * library.
 */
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
  if (std::setlocale(LC_CTYPE, "") == nullptr) return InputEncoding::Bytes;
  // Copied, since the next setlocale may overwrite the string nl_langinfo returned.
  const std::string charset = nl_langinfo(CODESET);
  std::setlocale(LC_CTYPE, "C");
  return encodingOfCharset(charset);
}

}  // namespace kvl
