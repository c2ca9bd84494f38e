/*
 * Prints prefixed lines to standard error, at once or kept and written in order.
 */
#include "platform/standard_error.h"

#include <cstdio>

namespace kvl {

void writeErrorLine(const std::string& line) { std::fprintf(stderr, "kvl: %s\n", line.c_str()); }

void StandardErrorLines::writeOut() {
  for (const std::string& line : lines_) writeErrorLine(line);
  lines_.clear();
}

}  // namespace kvl
