// Diagnostics for standard error, held back until the screen is left, so
// that they stay readable after the program ends.
#pragma once

#include <string>
#include <vector>

#include "os/services.h"

namespace kvl {

class StandardErrorLines : public Diagnostics {
 public:
  void report(const std::string& line) override { lines_.push_back({line, false}); }
  void relay(const std::string& text) override { lines_.push_back({text, true}); }
  // Writes every line reported ("kvl: " before it) and every text relayed
  // (as it is), in order, then forgets them.
  void writeOut();

 private:
  struct Entry {
    std::string text;
    bool relayed;
  };
  std::vector<Entry> lines_;
};

// One line "kvl: LINE" on standard error.
void writeErrorLine(const std::string& line);

}  // namespace kvl
