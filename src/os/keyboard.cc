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
      const std::vector<std::size_t> starts = cellStarts();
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
  // Where the characters on the screen start in text_, each with the marks
  // that combine with it (they take no column of their own).
  std::vector<std::size_t> cellStarts() const {
    std::vector<std::size_t> starts;
    const std::string_view shown = std::string_view(text_).substr(0, shown_);
    for (std::size_t at = 0; at < shown.size();) {
      std::size_t length = characterLength(shown.substr(at), charset_);
      if (length == 0) length = 1;
      if (starts.empty() || columnsOf(shown.substr(at, length), charset_) > 0) starts.push_back(at);
      at += length;
    }
    return starts;
  }
  std::size_t lastCharacterStart() const {
    const std::vector<std::size_t> starts = cellStarts();
    return starts.empty() ? 0 : starts.back();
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
    DecodedKey decoded = decodeKey(pending, keyboard.charset());
    if (decoded.status == DecodedKey::Status::Incomplete) {
      const auto next = keyboard.readByte(EscapeWaitMs);
      if (next) {
        pending.push_back(static_cast<char>(*next));
        continue;
      }
      decoded = decodeAtTimeout(pending);
    }
    if (decoded.length < pending.size()) keyboard.putBack(std::string_view(pending).substr(decoded.length));
    return decoded.key;
  }
}

PastedText readPastedText(Keyboard& keyboard) {
  PastedText paste;
  auto take = [&](char byte) {
    if (byte != '\r' && byte != '\n' && paste.text.size() < AnswerLimit) paste.text.push_back(byte);
  };
  std::string marker;  // bytes that may be the start of the end marker
  for (;;) {
    const auto byte = keyboard.readByte(-1);
    if (!byte) {
      paste.redraw = keyboard.takeRedraw() || paste.redraw;
      continue;
    }
    marker.push_back(static_cast<char>(*byte));
    for (;;) {
      const PasteEndMatch match = matchPasteEnd(marker, keyboard.charset());
      if (match == PasteEndMatch::Whole) return paste;
      if (match == PasteEndMatch::SoFar) break;
      take(marker.front());  // no marker after all: its first byte is text
      marker.erase(0, 1);
      if (marker.empty()) break;
    }
  }
}

int readMenuKey(Keyboard& keyboard) {
  const int key = readKey(keyboard);
  if (key != PasteStart) return key;
  return readPastedText(keyboard).redraw ? RedrawKey : NotACommand;
}

std::optional<std::string> editLine(Keyboard& keyboard, Console& echo, const AnswerField& field) {
  AnswerEditor answer(echo, field.room);
  auto drawAgain = [&] {
    if (!field.redraw) return;
    field.redraw();
    answer.showAgain();
  };
  for (;;) {
    const int key = readKey(keyboard);
    switch (key) {
      case '\r':
      case '\n':
        answer.finish();
        return answer.text();
      case EscapeKey:
        return std::nullopt;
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
        drawAgain();
        break;
      case PasteStart: {
        const PastedText paste = readPastedText(keyboard);
        for (char byte : paste.text) answer.add(byte);
        if (paste.redraw) drawAgain();
        break;
      }
      case NotACommand:
      case PasteEnd:
        break;
      default:
        answer.add(static_cast<char>(key));
    }
  }
}

std::optional<std::string> plainAnswer(std::string line) {
  if (line == "\x1b") return std::nullopt;
  return line;
}

std::optional<std::string> readTextLine(Keyboard& keyboard, std::size_t capacity, const AnswerField& field) {
  std::optional<std::string> line = keyboard.readLine(field);
  if (line && line->size() > capacity) line->resize(capacity);
  return line;
}

IntegerAnswer readInteger(Keyboard& keyboard, const AnswerField& field) {
  auto isBlank = [](char c) { return c == ' ' || c == '\t'; };
  for (;;) {
    const std::optional<std::string> line = keyboard.readLine(field);
    if (!line) return {.abandoned = true, .value = std::nullopt};
    std::size_t start = 0;
    while (start < line->size() && isBlank((*line)[start])) ++start;
    if (start == line->size()) continue;  // an empty answer waits for another line
    std::size_t end = start;
    while (end < line->size() && !isBlank((*line)[end])) ++end;
    return {.value = convertAnswer(std::string_view(*line).substr(start, end - start))};
  }
}

}  // namespace kvl
