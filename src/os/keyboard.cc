#include "os/keyboard.h"

#include <algorithm>
#include <vector>

#include "os/console.h"
#include "text/key_decoder.h"
#include "text/number_text.h"
#include "os/program_exit.h"

namespace kvl {

namespace {
constexpr int CtrlD = 4;
constexpr int Backspace = 8;
constexpr int CtrlU = 21;
constexpr int CtrlW = 23;
constexpr int Delete = 127;

// An answer being typed: what was typed and how much of it is on the screen
// (a character whose bytes are not all in yet waits to be shown). The echo
// keeps to the room left on its row: a longer answer shows its last
// characters, so that it never wraps or scrolls the screen.
class AnswerEditor {
 public:
  AnswerEditor(Console& echo, std::size_t room) : echo_(echo), charset_(echo.charset()), room_(room) {}
  const std::string& text() const { return text_; }

  void add(char byte) {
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
    const std::size_t columns = width(start, shown_);
    text_.resize(start);
    shown_ = start;
    if (firstShown_ > 0) rewrite();  // characters scrolled off come back
    else erase(columns);
  }
  // Ctrl-W: the blanks before the cursor, then the word before them.
  void takeBackWord() {
    auto lastIsBlank = [&] { return text_.back() == ' ' || text_.back() == '\t'; };
    while (!text_.empty() && lastIsBlank()) takeBackOne();
    while (!text_.empty() && !lastIsBlank()) takeBackOne();
  }
  void takeBackAll() {
    erase(width(firstShown_, shown_));
    text_.clear();
    shown_ = firstShown_ = 0;
  }
  void showAgain() { echo_.write(visible(firstShown_, shown_)); }
  void finish() {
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
      if (length == 0) break;
      complete += length;
    }
    if (all) complete = rest.size();
    const std::size_t before = shown_;
    shown_ += complete;
    if (width(firstShown_, shown_) > room_) {
      rewrite();
      return;
    }
    echo_.write(visible(before, shown_));
  }
  // Shows the answer again: whole when it fits the room, else its last
  // characters in half the room, so that typing goes on a while before the
  // next rewrite.
  void rewrite() {
    echo_.write(std::string(onScreen_, '\b') + std::string(onScreen_, ' ') + std::string(onScreen_, '\b'));
    onScreen_ = 0;
    firstShown_ = 0;
    if (width(0, shown_) > room_) {
      std::vector<std::size_t> starts;
      for (std::size_t at = 0; at < shown_;) {
        starts.push_back(at);
        const std::size_t length = characterLength(std::string_view(text_).substr(at, shown_ - at), charset_);
        at += length == 0 ? 1 : length;
      }
      std::size_t columns = 0, end = shown_;
      for (auto start = starts.rbegin(); start != starts.rend(); ++start) {
        columns += width(*start, end);
        if (columns > room_ / 2) break;
        firstShown_ = end = *start;
      }
    }
    echo_.write(visible(firstShown_, shown_));
  }
  std::string visible(std::size_t from, std::size_t to) {
    const std::string_view part = std::string_view(text_).substr(from, to - from);
    onScreen_ += visibleWidth(part, charset_);
    return visibleText(part, charset_);
  }
  std::size_t width(std::size_t from, std::size_t to) const {
    return visibleWidth(std::string_view(text_).substr(from, to - from), charset_);
  }
  std::size_t lastCharacterStart() const {
    std::size_t start = 0;
    for (std::size_t at = 0; at < shown_;) {
      start = at;
      const std::size_t length = characterLength(std::string_view(text_).substr(at, shown_ - at), charset_);
      at += length == 0 ? 1 : length;
    }
    return start;
  }
  void erase(std::size_t columns) {
    const std::string back(columns, '\b');
    echo_.write(back + std::string(columns, ' ') + back);
    onScreen_ -= std::min(onScreen_, columns);
  }

  Console& echo_;
  TerminalCharset charset_;
  std::size_t room_;            // columns the echo may take
  std::string text_;
  std::size_t shown_ = 0;       // bytes of text_ that are whole characters, on the screen or scrolled off
  std::size_t firstShown_ = 0;  // the first byte on the screen
  std::size_t onScreen_ = 0;    // columns the echo takes now
};
}  // namespace

int readKey(Keyboard& keyboard) {
  std::optional<unsigned char> first;
  while (!(first = keyboard.readByte(-1))) {
    if (keyboard.takeRedraw()) return RedrawKey;
  }
  std::string pending(1, static_cast<char>(*first));
  for (;;) {
    const DecodedKey decoded = decodeKey(pending);
    if (decoded.status == DecodedKey::Status::Key) return decoded.key;
    const auto next = keyboard.readByte(EscapeWaitMs);
    if (!next) return decodeAtTimeout(pending).key;
    pending.push_back(static_cast<char>(*next));
  }
}

int readMenuKey(Keyboard& keyboard) {
  const int key = readKey(keyboard);
  if (key != PasteStart) return key;
  bool redraw = false;
  for (int pasted; (pasted = readKey(keyboard)) != PasteEnd;) redraw = redraw || pasted == RedrawKey;
  return redraw ? RedrawKey : NotACommand;
}

std::string editLine(Keyboard& keyboard, Console& echo, const AnswerField& field) {
  AnswerEditor answer(echo, field.room);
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
        if (answer.text().empty()) throw ProgramExit{exitcode::EndOfInput, "standard input: end of input"};
        break;
      case RedrawKey:
        if (field.redraw) {
          field.redraw();
          answer.showAgain();
        }
        break;
      case NotACommand:
      case EscapeKey:
      case PasteStart:
      case PasteEnd:
        break;
      default:
        answer.add(static_cast<char>(key));
    }
  }
}

std::string readTextLine(Keyboard& keyboard, std::size_t capacity, const AnswerField& field) {
  std::string line = keyboard.readLine(field);
  if (line.size() > capacity) line.resize(capacity);
  return line;
}

std::optional<std::int16_t> readInteger(Keyboard& keyboard, const AnswerField& field) {
  auto isBlank = [](char c) { return c == ' ' || c == '\t'; };
  for (;;) {
    const std::string line = keyboard.readLine(field);
    std::size_t start = 0;
    while (start < line.size() && isBlank(line[start])) ++start;
    if (start == line.size()) continue;  // an empty answer waits for another line
    std::size_t end = start;
    while (end < line.size() && !isBlank(line[end])) ++end;
    return convertAnswer(std::string_view(line).substr(start, end - start));
  }
}

}  // namespace kvl
