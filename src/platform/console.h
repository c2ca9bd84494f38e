// The text screen: 80 columns by 25 rows, positions 1-based.
#pragma once

#include <string_view>

namespace kvl {

enum class Intensity { Low, High, Normal };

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

  void writeLine(std::string_view text) {
    write(text);
    write("\n");
  }
};

}  // namespace kvl
