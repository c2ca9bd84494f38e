#include "support/fakes.h"

#include <algorithm>
#include <cerrno>
#include <stdexcept>

#include "os/program_exit.h"
#include "settings/settings.h"

namespace kvl::testing {

MemoryScreen::MemoryScreen() { clearScreen(); }

void MemoryScreen::clearScreen() {
  for (auto& r : cells_) r.fill(Cell{' ', intensity_});
  column_ = row_ = 1;
}

void MemoryScreen::goTo(int column, int row) {
  column_ = std::clamp(column, 1, Columns);
  row_ = std::clamp(row, 1, Rows);
}

void MemoryScreen::clearToEndOfLine() {
  for (int c = column_; c <= Columns; ++c) cells_[row_ - 1][c - 1] = Cell{' ', intensity_};
}

void MemoryScreen::newLine() {
  column_ = 1;
  if (row_ < Rows) {
    ++row_;
    return;
  }
  for (int r = 1; r < Rows; ++r) cells_[r - 1] = cells_[r];
  cells_[Rows - 1].fill(Cell{' ', intensity_});
}

void MemoryScreen::write(std::string_view text) {
  transcript_.append(text);
  for (char ch : text) {
    if (ch == '\n') {
      newLine();
      continue;
    }
    if (ch == '\a') continue;
    if (ch == '\b') {  // as a terminal: one column left, also from a pending wrap
      column_ = std::max(1, std::min(column_, Columns) - 1);
      continue;
    }
    if (column_ > Columns) newLine();
    cells_[row_ - 1][column_ - 1] = Cell{ch, intensity_};
    ++column_;  // may stand at 81 until the next character, as a terminal's pending wrap
  }
}

std::string MemoryScreen::rowRaw(int row) const {
  std::string text;
  for (const Cell& c : cells_[row - 1]) text.push_back(c.ch);
  return text;
}

std::string MemoryScreen::row(int row) const {
  std::string text = rowRaw(row);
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
  if (timeoutMs >= 0) return std::nullopt;  // the burst is over: the wait runs out
  if (script_.empty()) throw ProgramExit{exitcode::EndOfInput, "standard input: end of input"};
  if (auto* request = std::get_if<RedrawRequest>(&script_.front())) {
    if (request->change) request->change();
    script_.pop_front();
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

bool ScriptedKeyboard::takeRedraw() {
  const bool due = redrawDue_;
  redrawDue_ = false;
  return due;
}

std::string ScriptedKeyboard::readLine(const AnswerField& field) {
  for (;;) {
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
    return text;
  }
}

namespace {

class MemoryDiskSink : public OutputSink {
 public:
  explicit MemoryDiskSink(MemoryTargets& t) : t_(t) {}
  void write(std::string_view bytes) override {
    if (t_.diskSpace && t_.disk.size() + bytes.size() > *t_.diskSpace) {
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
  explicit MemoryPrinterSink(MemoryTargets& t) : t_(t) { t_.printerOpen = true; }
  void write(std::string_view bytes) override { t_.printerPending.append(bytes); }
  void close() override {
    t_.printerOpen = false;
    std::string job = std::move(t_.printerPending);
    t_.printerPending.clear();
    if (!job.empty()) t_.printerJobs.push_back(std::move(job));
  }

 private:
  MemoryTargets& t_;
};

}  // namespace

std::unique_ptr<OutputSink> MemoryTargets::open(OutputTarget target, const std::string& file) {
  if (target == OutputTarget::Printer) return std::make_unique<MemoryPrinterSink>(*this);
  if (diskOpens++ > 0) emptiedDisks.push_back(disk);
  diskName = file;
  disk.clear();
  return std::make_unique<MemoryDiskSink>(*this);
}

}  // namespace kvl::testing
