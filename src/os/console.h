// The text screen: 80 columns by 25 rows, positions 1-based.
#pragma once

#include <string>
#include <string_view>

#include "settings/screen_layout.h"
#include "text/visible_text.h"

namespace kvl {

enum class Intensity { Low, High, Normal };

struct WindowSize {
  int columns = ScreenColumns;
  int rows = ScreenRows;
};

class Console {
 public:
  virtual ~Console() = default;
  virtual void clearScreen() = 0;                 // cursor to column 1, row 1
  virtual void goTo(int column, int row) = 0;
  virtual void clearToEndOfLine() = 0;            // cursor does not move
  virtual void write(std::string_view text) = 0;  // "\n" goes to column 1 of the next row
  virtual void setIntensity(Intensity intensity) = 0;
  virtual void flush() = 0;
  // False when the text goes to a file or a pipe, where nobody sees a screen.
  virtual bool isTerminal() const = 0;

  // The size of the window the screen is shown in; 80x25 where there is
  // no window to ask.
  virtual WindowSize windowSize() { return {}; }
  // A terminal that cannot place the cursor (TERM=dumb or unset): text
  // goes out, but a full-screen menu cannot be drawn on it.
  virtual bool isDumbTerminal() const { return false; }
  // The full-screen session: on a terminal that has one, its alternate
  // screen, so that the user's screen comes back when the session is left.
  // Every way out leaves it, signals included; both calls are idempotent.
  virtual void enterFullScreen() {}
  virtual void leaveFullScreen() {}
  // How the screen reads bytes 128 to 255.
  virtual TerminalCharset charset() const { return TerminalCharset::Utf8; }

  void writeLine(std::string_view text) {
    write(text);
    write("\n");
  }
  // Text from outside (file names, answers) as it may be written here: its
  // control characters shown visibly (visibleText).
  std::string shown(std::string_view outside) const { return visibleText(outside, charset()); }
  // The same, at most columns wide: a row holds it without wrapping.
  std::string shown(std::string_view outside, std::size_t columns) const {
    return visibleText(outside, charset(), columns);
  }
};

}  // namespace kvl
