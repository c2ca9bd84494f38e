// Key and line input, and the helpers built on the two primitives.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "settings/screen_layout.h"
#include "text/keys.h"

namespace kvl {

class Console;

// Draws the whole screen again, prompt included, while an answer is typed.
using Redraw = std::function<void()>;

// Where an answer is typed: the columns its echo may take on its row, and
// how the screen is drawn again meanwhile (when set).
struct AnswerField {
  std::size_t room = ScreenColumns;
  Redraw redraw = {};
};

// The longest answer line kept; the rest of a longer line is dropped.
constexpr std::size_t AnswerLimit = 4096;

class Keyboard {
 public:
  virtual ~Keyboard() = default;
  // The next input byte, read without echo. Waits at most timeoutMs
  // (negative: for ever). nullopt when the wait ran out or, in a timed
  // wait, input ended; an endless wait also gives nullopt when the screen
  // is to be drawn again (takeRedraw). Throws ProgramExit when standard
  // input has ended.
  virtual std::optional<unsigned char> readByte(int timeoutMs) = 0;
  // True once after each request to draw the screen again: the window
  // changed its size, or kvl goes on after a stop.
  virtual bool takeRedraw() = 0;
  // One answer line, without its line end, echoed in the field's room; at
  // most AnswerLimit bytes, the rest of the line dropped. When the screen
  // must be drawn again meanwhile, the field's redraw (when set) draws it
  // and the prompt, and the text typed so far is shown again behind the
  // prompt. Throws at end of input.
  virtual std::string readLine(const AnswerField& field) = 0;
  // Whether the keys come from a terminal; from anything else (a pipe, a
  // file) standard input may be a text to list instead.
  virtual bool isTerminal() const = 0;
};

int readKey(Keyboard& keyboard);

// A key for the menu: as readKey, but pasted text is one key that does
// nothing (NotACommand), so that no letter of it acts as a command; a
// redraw asked for meanwhile comes after it.
int readMenuKey(Keyboard& keyboard);

// An answer line typed key by key, as kvl edits it on a terminal, echoed on
// echo with control characters shown visibly: Backspace and DEL take back
// the last character, Ctrl-W the last word, Ctrl-U the whole line, Enter
// ends it (echoing a line end), Ctrl-D on an empty line is the end of input;
// cursor and function keys and ESC do nothing; pasted text is typed (its
// markers are dropped); RedrawKey calls the field's
// redraw and shows the text again. An answer wider than the field's room
// shows its last characters. At most AnswerLimit bytes are taken.
std::string editLine(Keyboard& keyboard, Console& echo, const AnswerField& field);

// At most capacity characters of the next line; the rest of it is dropped.
std::string readTextLine(Keyboard& keyboard, std::size_t capacity, const AnswerField& field = {});

// Skips blank and empty lines, takes the number up to the next blank, drops
// the rest of the line, keeps the low 16 bits of any integer; nullopt when
// the answer is not an integer.
std::optional<std::int16_t> readInteger(Keyboard& keyboard, const AnswerField& field = {});

}  // namespace kvl
