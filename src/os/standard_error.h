// Diagnostics for standard error, held back until the screen is left, so
// that they stay readable after the program ends.
#pragma once

#include <string>
#include <vector>

#include "os/services.h"

namespace kvl {

class StandardErrorLines : public Diagnostics {
 public:
  void report(const std::string& line) override { lines_.push_back(line); }
  // Writes every line reported, in order, then forgets them.
  void writeOut();

 private:
  std::vector<std::string> lines_;
};

// One line "kvl: LINE" on standard error.
void writeErrorLine(const std::string& line);

}  // namespace kvl
