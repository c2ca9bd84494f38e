// Platform stand-ins for fuzzing: a screen that only counts, so that listings
// with absurd page framing (tens of thousands of dots a page) stay cheap.
#pragma once

#include <cstddef>
#include <string_view>

#include "control/app.h"
#include "os/console.h"
#include "os/services.h"
#include "support/fakes.h"

namespace kvl::fuzzing {

class CountingConsole : public Console {
 public:
  std::size_t bytes = 0;
  void clearScreen() override {}
  void goTo(int, int) override {}
  void clearToEndOfLine() override {}
  void write(std::string_view text) override { bytes += text.size(); }
  void setIntensity(Intensity) override {}
  void flush() override {}
  bool isTerminal() const override { return true; }
};

class SilentTone : public Tone {
 public:
  void sound(int) override {}
  void delay(int) override {}
  void silence() override {}
};

// A run of kvl on these stand-ins and the in-memory keys, clock and output.
struct NullKvl {
  CountingConsole screen;
  testing::ScriptedKeyboard keys{screen};
  SilentTone tone;
  testing::FixedClock clock;
  testing::MemoryTargets targets;
  testing::ReportedLines diagnostics;
  SystemFontFiles fontFiles;  // as the listings it is held to read them: the carried glyph pages alike
  App app{Services{screen, keys, tone, clock, targets, diagnostics, fontFiles}};
};

}  // namespace kvl::fuzzing
