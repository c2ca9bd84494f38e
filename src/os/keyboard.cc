#include "os/keyboard.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "os/console.h"
#include "text/key_decoder.h"
#include "text/number_text.h"
#include "os/program_exit.h"

namespace kvl {

namespace {
constexpr int CtrlD = 4;
constexpr int Backspace = 8;
constexpr int Tab = 9;
constexpr int CtrlU = 21;
constexpr int CtrlW = 23;
constexpr int Delete = 127;
constexpr char ReplacementCharacter[] = "\xef\xbf\xbd";  // U+FFFD

// An answer being typed: what was typed and the characters it was shown as
// (a character whose bytes are not all in yet waits to be shown). Each
// character keeps the columns it took when shown, so that a byte typed
// later never changes what the echo takes. The echo keeps to the room left
// on its row: a longer answer shows its last characters, so that it never
// wraps or scrolls the screen.
class AnswerEditor {
 public:
  AnswerEditor(Console& echo, std::size_t room) : echo_(echo), charset_(echo.charset()), room_(room) {}
  const std::string& text() const { return text_; }

  void add(char byte) {
    if (text_.size() >= AnswerLimit) return;
    text_.push_back(byte);
    showNew(false);
  }
  // Takes back the last character with the marks that combine with it.
  void takeBackOne() {
    if (text_.empty()) return;
    if (shownEnd() < text_.size()) {  // only an unfinished character, not on the screen yet
      text_.resize(shownEnd());
      return;
    }
    std::size_t first = shown_.size() - 1;
    while (first > 0 && shown_[first].columns == 0) --first;
    const std::size_t columns = width(first, shown_.size());
    const bool scrolled = firstShown_ > 0;
    shown_.resize(first);
    text_.resize(shownEnd());
    if (scrolled) rewrite();  // characters scrolled off come back
    else erase(columns);
  }
  // Ctrl-W: the blanks before the cursor, then the word before them.
  void takeBackWord() {
    auto lastIsBlank = [&] { return text_.back() == ' ' || text_.back() == '\t'; };
    while (!text_.empty() && lastIsBlank()) takeBackOne();
    while (!text_.empty() && !lastIsBlank()) takeBackOne();
  }
  void takeBackAll() {
    erase(onScreen_);
    text_.clear();
    shown_.clear();
    firstShown_ = 0;
  }
  // After the screen was drawn again, behind the prompt.
  void showAgain() {
    onScreen_ = 0;
    show(firstShown_, shown_.size());
  }
  void finish() {
    showNew(true);
    echo_.write("\n");
  }

 private:
  struct Shown {
    std::size_t end;      // the character's bytes end here in text_
    std::size_t columns;  // what it took on the screen
  };

  std::size_t shownEnd() const { return shown_.empty() ? 0 : shown_.back().end; }
  std::size_t startOf(std::size_t i) const { return i == 0 ? 0 : shown_[i - 1].end; }
  std::string_view bytesOf(std::size_t i) const {
    return std::string_view(text_).substr(startOf(i), shown_[i].end - startOf(i));
  }
  std::size_t width(std::size_t from, std::size_t to) const {
    std::size_t columns = 0;
    for (std::size_t i = from; i < to; ++i) columns += shown_[i].columns;
    return columns;
  }

  // Shows the characters typed since the last call; all of them when all
  // (the bytes of one cut short then stand alone).
  void showNew(bool all) {
    const std::size_t before = shown_.size();
    for (std::size_t at = shownEnd(); at < text_.size();) {
      std::size_t length = characterLength(std::string_view(text_).substr(at), charset_);
      if (length == 0 && !all) break;
      if (length == 0) length = 1;
      at += length;
      shown_.push_back({at, columnsOf(std::string_view(text_).substr(at - length, length), charset_)});
    }
    if (width(firstShown_, shown_.size()) > room_) {
      rewrite();
      return;
    }
    show(before, shown_.size());
  }
  // Shows the answer again: whole when it fits the room, else its last
  // characters in half the room, so that typing goes on a while before the
  // next rewrite. A character keeps the marks that combine with it.
  void rewrite() {
    erase(onScreen_);
    firstShown_ = 0;
    if (width(0, shown_.size()) > room_) {
      firstShown_ = shown_.size();  // none, if not even the last character fits
      std::size_t columns = 0;
      for (std::size_t i = shown_.size(); i-- > 0;) {
        columns += shown_[i].columns;
        if (columns > room_) break;
        if (shown_[i].columns == 0 && i > 0) continue;  // a mark goes with the character before it
        firstShown_ = i;
        if (columns > room_ / 2) break;
      }
    }
    show(firstShown_, shown_.size());
  }
  // In UTF-8 a byte that is no part of a character is shown as U+FFFD, as
  // the terminal would show it: written as it is, it could join a byte
  // shown after it into a character of another width.
  void show(std::size_t from, std::size_t to) {
    std::string out;
    for (std::size_t i = from; i < to; ++i) {
      const std::string_view bytes = bytesOf(i);
      const bool stray = charset_ == TerminalCharset::Utf8 && bytes.size() == 1 && static_cast<unsigned char>(bytes[0]) >= 0xA0;
      if (stray) out += ReplacementCharacter;
      else out += visibleText(bytes, charset_);
    }
    echo_.write(out);
    onScreen_ += width(from, to);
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
  std::vector<Shown> shown_;    // the characters shown, on the screen or scrolled off
  std::size_t firstShown_ = 0;  // the first of them on the screen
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
  for (int previous = 0;;) {
    const int key = readKey(keyboard);
    const bool again = std::exchange(previous, key) == Tab;
    switch (key) {
      case Tab: {
        if (!field.complete) break;  // no name to complete: nothing is typed
        const Completion done = field.complete(answer.text(), again);
        if (done.promptWritten) answer.showAgain();
        if (done.text != answer.text()) {
          answer.takeBackAll();
          for (char byte : done.text) answer.add(byte);
        }
        break;
      }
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
        // On an empty answer it abandons the answer as ESC does: a slip of
        // a finger must not end the session.
        if (answer.text().empty()) return std::nullopt;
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
    IntegerAnswer answer;
    answer.value = convertAnswer(std::string_view(*line).substr(start, end - start), &answer.exact);
    return answer;
  }
}

}  // namespace kvl
