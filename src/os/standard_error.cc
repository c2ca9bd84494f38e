#include "os/standard_error.h"

#include <cstdio>

#include "os/locale.h"

namespace kvl {

// A name or value from outside in the line cannot reprogram the terminal.
void writeErrorLine(const std::string& line) {
  std::fprintf(stderr, "kvl: %s\n", visibleText(line, terminalCharset()).c_str());
}

void StandardErrorLines::writeOut() {
  for (const std::string& line : lines_) writeErrorLine(line);
  lines_.clear();
}

}  // namespace kvl
