/*
 * Replaces the clock, screen, keyboard and output targets with versions that live in memory, so a
 * test can script the input and inspect the results. Text written to the screen is cut into
 * characters and placed in cells. The keyboard replays its script in order, handing out keys,
 * whole lines and redraw requests. The output sinks write into the MemoryTargets that opened them,
 * so the results outlive a sink, but the targets must outlive every sink.
 */
#include "support/fakes.h"

#include <algorithm>
#include <ctime>
#include <cerrno>
#include <stdexcept>
#include <utility>

#include "os/program_exit.h"
#include "settings/settings.h"

namespace kvl::testing {

DateTime FixedClock::fileTime(long long seconds) {
  // Later times are cut back to the fixed instant, so a file just created by a test shows 12 Mar
  // 1990 09:05:30, while an older one keeps its time. gmtime_r keeps the machine's time zone out
  // of it.
  const std::time_t t = static_cast<std::time_t>(std::min(seconds, 637232730LL));  // the fixed instant
  std::tm parts{};
  gmtime_r(&t, &parts);
  return {parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday, parts.tm_wday, parts.tm_hour, parts.tm_min, parts.tm_sec, 0};
}

MemoryScreen::MemoryScreen() { clearScreen(); }

void MemoryScreen::clearScreen() {
  for (auto& r : cells_) r.fill(Cell{" ", intensity_});
  column_ = row_ = 1;
}

void MemoryScreen::goTo(int column, int row) {
  column_ = std::clamp(column, 1, Columns);
  row_ = std::clamp(row, 1, Rows);
}

// Sets a cell; a wide character cut in half by it leaves a blank.
void MemoryScreen::setCell(int column, std::string ch) {
  auto& r = cells_[row_ - 1];
  // An empty cell is the right half of a wide character. With one in columns 5 and 6, writing
  // column 6 blanks 5 here, and writing column 5 blanks 6 in the next step.
  if (r[column - 1].ch.empty() && column > 1) r[column - 2].ch = " ";
  if (column < Columns && r[column].ch.empty()) r[column].ch = " ";
  r[column - 1] = Cell{std::move(ch), intensity_};
}

void MemoryScreen::clearToEndOfLine() {
  for (int c = std::min(column_, Columns); c <= Columns; ++c) setCell(c, " ");
}

void MemoryScreen::newLine() {
  column_ = 1;
  if (row_ < Rows) {
    ++row_;
    return;
  }
  // On the last row the text scrolls up and the cursor stays on that row.
  for (int r = 1; r < Rows; ++r) cells_[r - 1] = cells_[r];
  cells_[Rows - 1].fill(Cell{" ", intensity_});
}

void MemoryScreen::put(std::string_view character) {
  const std::size_t width = character.size() == 1 ? 1 : std::min<std::size_t>(2, columnsOf(character, charset()));
  if (width == 0) {  // joins the character before it
    if (column_ > 1) {
      auto& r = cells_[row_ - 1];
      // The character before may be a wide one, whose right half is empty; the mark then belongs
      // in its left cell. At column 1 there is nothing to join, and the mark is dropped.
      int c = std::min(column_, Columns + 1) - 1;
      if (r[c - 1].ch.empty() && c > 1) --c;
      r[c - 1].ch.append(character);
    }
    return;
  }
  // Wrapping happens before a character that does not fit: a wide one at column 80 would need 81
  // and moves to the next row.
  if (column_ + static_cast<int>(width) - 1 > Columns) newLine();
  setCell(column_, std::string(character));
  if (width == 2) setCell(column_ + 1, "");
  column_ += static_cast<int>(width);  // may stand at 81 until the next character, as a terminal's pending wrap
}

void MemoryScreen::write(std::string_view text) {
  transcript_.append(text);
  for (char ch : text) take(ch);
}

void MemoryScreen::take(char ch) {
  // UTF-8 bytes are collected until characterLength reports a whole character. ASCII goes straight
  // on unless a character has been started.
  if (charset() == TerminalCharset::Utf8 && (!partial_.empty() || static_cast<unsigned char>(ch) >= 0x80)) {
    partial_.push_back(ch);
    const std::size_t length = characterLength(partial_, TerminalCharset::Utf8);
    if (length == 0) return;  // more bytes to come
    // The rest is copied and partial_ emptied before the bytes are taken again, since take appends
    // to partial_.
    const std::string rest = partial_.substr(length);  // a byte that cut the character short
    put(std::string_view(partial_).substr(0, length));
    partial_.clear();
    for (char next : rest) take(next);
    return;
  }
  if (ch == '\n') {
    newLine();
  } else if (ch == '\b') {  // as a terminal: one column left, also from a pending wrap
    // From a pending wrap at 81 this gives 79, and column 1 stays 1.
    column_ = std::max(1, std::min(column_, Columns) - 1);
  } else if (ch != '\a') {
    put(std::string_view(&ch, 1));
  }
}

std::string MemoryScreen::rowRaw(int row) const {
  std::string text;
  for (const Cell& c : cells_[row - 1]) text += c.ch;
  return text;
}

std::string MemoryScreen::row(int row) const {
  std::string text = rowRaw(row);
  // On a blank row the search returns npos, and npos + 1 is 0, so the whole text is erased.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

Intensity MemoryScreen::intensityAt(int column, int row) const { return cells_[row - 1][column - 1].intensity; }

ScriptedKeyboard& ScriptedKeyboard::press(std::string bytes) {
  script_.emplace_back(std::move(bytes));
  return *this;
}

ScriptedKeyboard& ScriptedKeyboard::type(std::string line) {
  script_.emplace_back(Line{std::move(line)});
  return *this;
}

ScriptedKeyboard& ScriptedKeyboard::redraw(std::function<void()> change) {
  script_.emplace_back(RedrawRequest{std::move(change)});
  return *this;
}

std::optional<unsigned char> ScriptedKeyboard::readByte(int timeoutMs) {
  if (at_ < burst_.size()) return static_cast<unsigned char>(burst_[at_++]);
  // A timed wait does not reach into the next script entry, so keys meant to arrive together must
  // be in one press.
  if (timeoutMs >= 0) return std::nullopt;  // the burst is over: the wait runs out
  if (script_.empty()) throw ProgramExit{exitcode::EndOfInput, "standard input: end of input"};
  if (auto* request = std::get_if<RedrawRequest>(&script_.front())) {
    if (request->change) request->change();
    script_.pop_front();
    // No byte is returned here; the caller tells this from a timeout by asking takeRedraw, which
    // clears the flag.
    redrawDue_ = true;
    return std::nullopt;
  }
  if (!std::holds_alternative<std::string>(script_.front()))
    throw std::logic_error("script: a key was read where a line was scripted");
  burst_ = std::get<std::string>(script_.front());
  script_.pop_front();
  at_ = 0;
  if (burst_.empty()) return readByte(timeoutMs);
  return static_cast<unsigned char>(burst_[at_++]);
}

void ScriptedKeyboard::putBack(std::string_view bytes) {
  // The bytes go in front of the unread rest of the burst, so they are read next.
  burst_ = std::string(bytes) + burst_.substr(at_);
  at_ = 0;
}

bool ScriptedKeyboard::takeRedraw() {
  const bool due = redrawDue_;
  redrawDue_ = false;
  return due;
}

std::optional<std::string> ScriptedKeyboard::readLine(const AnswerField& field) {
  for (;;) {
    // Keys left over or scripted next go through the line editor, which reads them from this
    // keyboard. A scripted line skips the editor and is only echoed.
    if (at_ < burst_.size()) return editLine(*this, echo_, field);
    if (script_.empty()) throw ProgramExit{exitcode::EndOfInput, "standard input: end of input"};
    if (auto* request = std::get_if<RedrawRequest>(&script_.front())) {
      if (request->change) request->change();
      script_.pop_front();
      if (field.redraw) field.redraw();
      continue;
    }
    if (std::holds_alternative<std::string>(script_.front())) return editLine(*this, echo_, field);
    std::string text = std::get<Line>(script_.front()).text;
    script_.pop_front();
    echo_.write(text);
    echo_.write("\n");
    return plainAnswer(text);
  }
}

namespace {

class MemoryDiskSink : public OutputSink {
 public:
  explicit MemoryDiskSink(MemoryTargets& t) : t_(t) {}
  void write(std::string_view bytes) override {
    if (t_.diskSpace && t_.disk.size() + bytes.size() > *t_.diskSpace) {
      // A full disk keeps what still fits before failing: with space for 10 bytes and 8 held, a
      // write of 5 stores 2.
      t_.disk.append(bytes.substr(0, *t_.diskSpace - t_.disk.size()));
      failWith(exitcode::WriteFailure, t_.diskName, ENOSPC);
    }
    t_.disk.append(bytes);
  }
  void close() override {}
  std::optional<FileIdentity> file() const override { return t_.diskIdentity; }

 private:
  MemoryTargets& t_;
};

class MemoryPrinterSink : public OutputSink {
 public:
  explicit MemoryPrinterSink(MemoryTargets& t) : t_(t) {
    t_.printerOpen = true;
    t_.printerFailureSaid = false;
  }
  void write(std::string_view bytes) override {
    // Until the failure has been reported, bytes are still accepted; afterwards every write throws
    // it again.
    if (t_.printerFails && t_.printerFailureSaid) throw *t_.printerFails;
    t_.printerPending.append(bytes);
  }
  void close() override {
    t_.printerOpen = false;
    std::string job = std::move(t_.printerPending);
    t_.printerPending.clear();
    if (t_.printerFails) {
      // An empty job cannot fail, and a failure is reported only once, here or by endedPrintJob.
      if (job.empty() || std::exchange(t_.printerFailureSaid, true)) return;
      ++t_.failedJobs;
      throw *t_.printerFails;
    }
    if (!job.empty()) t_.printerJobs.push_back(std::move(job));
  }

 private:
  MemoryTargets& t_;
};

}  // namespace

std::optional<ProgramExit> MemoryTargets::endedPrintJob() {
  // A failure shows up early only while the printer is open with bytes waiting, and not if it is
  // set to come at the end. Marking it as said keeps close from throwing it again.
  if (!printerFails || printerFailsAtTheEnd || !printerOpen || printerPending.empty() || printerFailureSaid)
    return std::nullopt;
  printerFailureSaid = true;
  ++failedJobs;
  return printerFails;
}

std::optional<std::string> MemoryTargets::unwritableFile(const std::string& file) const {
  for (const auto& [name, why] : unwritable) {
    if (name == file) return name + ": " + why;
  }
  return std::nullopt;
}

std::unique_ptr<OutputSink> MemoryTargets::open(OutputTarget target, const std::string& file, const PrintJob& job) {
  if (target == OutputTarget::Printer) {
    printerTitles.push_back(job);
    return std::make_unique<MemoryPrinterSink>(*this);
  }
  // Each open empties the disk, so from the second one on the earlier contents are kept for the
  // test to examine.
  if (diskOpens++ > 0) emptiedDisks.push_back(disk);
  diskName = file;
  disk.clear();
  return std::make_unique<MemoryDiskSink>(*this);
}

}  // namespace kvl::testing
