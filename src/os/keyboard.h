// Key and line input, and the helpers built on the two primitives.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "settings/screen_layout.h"
#include "text/keys.h"
#include "text/visible_text.h"

namespace kvl {

class Console;

// Draws the whole screen again, prompt included, while an answer is typed.
using Redraw = std::function<void()>;

// What Tab makes of the answer typed so far: its new text, and whether the
// prompt was written again meanwhile (the answer is then shown behind it).
struct Completion {
  std::string text;
  bool promptWritten = false;
};
// again: the key before this Tab was Tab too.
using Complete = std::function<Completion(const std::string& typed, bool again)>;

// Where an answer is typed: the columns its echo may take on its row, how
// the screen is drawn again meanwhile (when set), and what Tab does there
// (when set; elsewhere it does nothing).
struct AnswerField {
  std::size_t room = ScreenColumns;
  Redraw redraw = {};
  Complete complete = {};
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
  // Bytes read that belong to the next key: the next reads give them
  // first, in order, without waiting.
  virtual void putBack(std::string_view bytes) = 0;
  // True once after each request to draw the screen again: the window
  // changed its size, or kvl goes on after a stop.
  virtual bool takeRedraw() = 0;
  // How the terminal sends bytes 128 to 159: in 8-bit they are C1 controls.
  virtual TerminalCharset charset() const = 0;
  // One answer line, without its line end, echoed in the field's room; at
  // most AnswerLimit bytes, the rest of the line dropped; nullopt when the
  // answer was abandoned (ESC; from a pipe, a line that holds ESC alone).
  // When the screen must be drawn again meanwhile, the field's redraw (when
  // set) draws it and the prompt, and the text typed so far is shown again
  // behind the prompt. Throws at end of input.
  virtual std::optional<std::string> readLine(const AnswerField& field) = 0;
  // Whether the keys come from a terminal; from anything else (a pipe, a
  // file) standard input may be a text to list instead.
  virtual bool isTerminal() const = 0;
};

// The next key (text/keys.h); an ESC is a key alone when EscapeWaitMs pass
// without more.
int readKey(Keyboard& keyboard);

// The text of a bracketed paste whose start marker has been read, up to its
// end marker: every byte of it is text, but line breaks (CR and LF), which
// are dropped; at most AnswerLimit bytes are kept. redraw: the screen is to
// be drawn again (asked for meanwhile).
struct PastedText {
  std::string text;
  bool redraw = false;
};
PastedText readPastedText(Keyboard& keyboard);

// A key for the menu: as readKey, but pasted text is one key that does
// nothing (NotACommand), so that no letter of it acts as a command; a
// redraw asked for meanwhile comes after it.
int readMenuKey(Keyboard& keyboard);

// An answer line typed key by key, as kvl edits it on a terminal, echoed on
// echo with control characters shown visibly: Backspace and DEL take back
// the last character (with the marks that combine with it), Ctrl-W the
// last word, Ctrl-U the whole line, Tab asks the field's complete (and does
// nothing without one), Enter ends it (echoing a line end),
// ESC abandons it (nullopt, echoing nothing more), and so does Ctrl-D on
// an empty line; cursor and function keys do nothing; pasted text is
// typed, its line breaks dropped (readPastedText); RedrawKey calls the
// field's redraw and shows the text again. An answer wider than the
// field's room (in columns: a wide character takes two) shows its last
// characters. At most AnswerLimit bytes are taken.
std::optional<std::string> editLine(Keyboard& keyboard, Console& echo, const AnswerField& field);

// A plain line (from a pipe) as an answer: nullopt for a line that holds
// ESC alone, which abandons it as the key does.
std::optional<std::string> plainAnswer(std::string line);

// At most capacity characters of the next line, the rest of it dropped;
// nullopt when abandoned.
std::optional<std::string> readTextLine(Keyboard& keyboard, std::size_t capacity, const AnswerField& field = {});

// An answer to a number prompt. Skips blank and empty lines, takes the
// number up to the next blank, drops the rest of the line, keeps the low
// 16 bits of any integer.
struct IntegerAnswer {
  bool abandoned = false;             // ESC: the setting keeps its value
  std::optional<std::int16_t> value;  // nullopt, not abandoned: no integer
  bool exact = true;                  // the whole number typed is value, not only its low 16 bits
};
IntegerAnswer readInteger(Keyboard& keyboard, const AnswerField& field = {});

}  // namespace kvl
