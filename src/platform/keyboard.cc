/*
 * Turns input bytes into keys and keys into an edited, echoed answer. readKey collects bytes until
 * decodeKey recognises a key or the wait runs out; editLine hands the keys to an AnswerEditor,
 * which keeps the text and its image on the console in step. readTextLine and readInteger start
 * from whole lines that the keyboard's readLine delivers. A redraw request arrives as a key too,
 * so a half-typed answer can be shown again.
 */
#include "platform/keyboard.h"

#include "platform/console.h"
#include "platform/key_decoder.h"
#include "platform/number_text.h"
#include "platform/program_exit.h"

namespace kvl {

namespace {
constexpr int CtrlD = 4;
constexpr int Backspace = 8;
constexpr int CtrlU = 21;
constexpr int CtrlW = 23;
constexpr int Delete = 127;

// An answer being typed: what was typed and how much of it is on the screen
// (a character whose bytes are not all in yet waits to be shown).
class AnswerEditor {
 public:
  explicit AnswerEditor(Console& echo) : echo_(echo), charset_(echo.charset()) {}
  const std::string& text() const { return text_; }

  void add(char byte) {
    // The limit counts bytes, not characters; further bytes are dropped without echo, while the
    // editing keys and Enter still work.
    if (text_.size() >= AnswerLimit) return;
    text_.push_back(byte);
    showNew(false);
  }
  void takeBackOne() {
    if (text_.empty()) return;
    if (shown_ < text_.size()) {  // only an unfinished character, not on the screen yet
      text_.resize(shown_);
      return;
    }
    const std::size_t start = lastCharacterStart();
    // The width must be measured before the resize, while the character's bytes are still in
    // text_; a character may take more than one column.
    erase(visibleWidth(std::string_view(text_).substr(start), charset_));
    text_.resize(start);
    shown_ = start;
  }
  // Ctrl-W: the blanks before the cursor, then the word before them.
  void takeBackWord() {
    // back() needs a non-empty text, so both loops test that first. From "ab cd  " the two blanks
    // go, then "cd", leaving "ab ".
    auto lastIsBlank = [&] { return text_.back() == ' ' || text_.back() == '\t'; };
    while (!text_.empty() && lastIsBlank()) takeBackOne();
    while (!text_.empty() && !lastIsBlank()) takeBackOne();
  }
  void takeBackAll() {
    // Only the shown bytes take up columns; an unfinished character is dropped without erasing
    // anything.
    erase(visibleWidth(std::string_view(text_).substr(0, shown_), charset_));
    text_.clear();
    shown_ = 0;
  }
  void showAgain() { echo_.write(visibleText(std::string_view(text_).substr(0, shown_), charset_)); }
  void finish() {
    // Bytes of a character that was never completed are shown now, as they are part of the answer
    // returned.
    showNew(true);
    echo_.write("\n");
  }

 private:
  // Shows the characters typed since the last call; all of them when all.
  void showNew(bool all) {
    std::string_view rest = std::string_view(text_).substr(shown_);
    std::size_t complete = 0;
    while (complete < rest.size()) {
      const std::size_t length = characterLength(rest.substr(complete), charset_);
      // The last character still lacks bytes: it stays beyond shown_ and is tried again at the
      // next byte.
      if (length == 0) break;
      complete += length;
    }
    if (all) complete = rest.size();
    echo_.write(visibleText(rest.substr(0, complete), charset_));
    shown_ += complete;
  }
  std::size_t lastCharacterStart() const {
    std::size_t start = 0;
    // Walks from the front, since characterLength measures forwards only. A length of 0 counts as
    // one byte, or the loop would never end.
    for (std::size_t at = 0; at < shown_;) {
      start = at;
      const std::size_t length = characterLength(std::string_view(text_).substr(at, shown_ - at), charset_);
      at += length == 0 ? 1 : length;
    }
    return start;
  }
  void erase(std::size_t columns) {
    // For 2 columns: two steps back, two spaces over the old text, two steps back to where it
    // began.
    const std::string back(columns, '\b');
    echo_.write(back + std::string(columns, ' ') + back);
  }

  Console& echo_;
  TerminalCharset charset_;
  std::string text_;
  std::size_t shown_ = 0;  // bytes of text_ on the screen
};
}  // namespace

int readKey(Keyboard& keyboard) {
  std::optional<unsigned char> first;
  // This wait has no time limit, so an empty result without a redraw request just waits again.
  while (!(first = keyboard.readByte(-1))) {
    if (keyboard.takeRedraw()) return RedrawKey;
  }
  std::string pending(1, static_cast<char>(*first));
  for (;;) {
    // ESC, "[" and "A" arrive singly: the first two rounds are Incomplete, the third gives
    // NotACommand. As decoding stops at the first complete key, no bytes are left over and the
    // length can be ignored.
    const DecodedKey decoded = decodeKey(pending);
    if (decoded.status == DecodedKey::Status::Key) return decoded.key;
    const auto next = keyboard.readByte(EscapeWaitMs);
    if (!next) return decodeAtTimeout(pending).key;
    pending.push_back(static_cast<char>(*next));
  }
}

std::string editLine(Keyboard& keyboard, Console& echo, const Redraw& redraw) {
  AnswerEditor answer(echo);
  for (;;) {
    const int key = readKey(keyboard);
    switch (key) {
      case '\r':
      case '\n':
        answer.finish();
        return answer.text();
      case Backspace:
      case Delete:
        answer.takeBackOne();
        break;
      case CtrlU:
        answer.takeBackAll();
        break;
      case CtrlW:
        answer.takeBackWord();
        break;
      case CtrlD:
        // Ctrl-D ends the input only on an empty answer; after typed text it is ignored.
        if (answer.text().empty()) throw ProgramExit{exitcode::EndOfInput, "standard input: end of input"};
        break;
      case RedrawKey:
        if (redraw) {
          // The screen comes first, then the answer is written where redraw left the cursor.
          redraw();
          answer.showAgain();
        }
        break;
      case NotACommand:
      case EscapeKey:
        break;
      default:
        answer.add(static_cast<char>(key));
    }
  }
}

std::string readTextLine(Keyboard& keyboard, std::size_t capacity, const Redraw& redraw) {
  std::string line = keyboard.readLine(redraw);
  if (line.size() > capacity) line.resize(capacity);
  return line;
}

std::optional<std::int16_t> readInteger(Keyboard& keyboard, const Redraw& redraw) {
  auto isBlank = [](char c) { return c == ' ' || c == '\t'; };
  for (;;) {
    const std::string line = keyboard.readLine(redraw);
    std::size_t start = 0;
    while (start < line.size() && isBlank(line[start])) ++start;
    if (start == line.size()) continue;  // an empty answer waits for another line
    std::size_t end = start;
    while (end < line.size() && !isBlank(line[end])) ++end;
    // For "  42 abc" start is 2 and end is 4, so "42" is converted. An answer that is no integer
    // goes back to the caller rather than being asked for again.
    return convertAnswer(std::string_view(line).substr(start, end - start));
  }
}

}  // namespace kvl
