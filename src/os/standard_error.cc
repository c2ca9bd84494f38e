#include "os/standard_error.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

#include "os/locale.h"

namespace kvl {

// A name or value from outside in the line cannot reprogram the terminal.
void writeErrorLine(const std::string& line) {
  std::fprintf(stderr, "kvl: %s\n", visibleText(line, terminalCharset()).c_str());
}

void StandardErrorLines::writeOut() {
  for (const Entry& entry : lines_) {
    if (!entry.relayed) {
      writeErrorLine(entry.text);
      continue;
    }
    // Line by line, each shown visibly: another program's text cannot
    // reprogram the terminal either.
    std::string_view text = entry.text;
    while (!text.empty()) {
      const std::size_t end = std::min(text.find('\n'), text.size());
      std::fprintf(stderr, "%s\n", visibleText(text.substr(0, end), terminalCharset()).c_str());
      text.remove_prefix(std::min(end + 1, text.size()));
    }
  }
  lines_.clear();
}

}  // namespace kvl
