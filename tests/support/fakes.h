// In-memory worlds for the platform seams; each is also a spy.
#pragma once

#include <array>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "os/console.h"
#include "os/keyboard.h"
#include "os/services.h"
#include "layout/page_writer.h"
#include "text/byte_channel.h"

namespace kvl::testing {

// An 80x25 text screen that applies the console operations as a terminal
// does: wrap at column 80, scroll at the bottom, intensity per cell. In
// UTF-8 a cell holds a whole character: a wide one takes two cells (it
// wraps first when only one is left on the row), a combining mark joins
// the character before it; in 8-bit a cell holds a byte.
class MemoryScreen : public Console {
 public:
  static constexpr int Columns = ScreenColumns;
  static constexpr int Rows = ScreenRows;

  MemoryScreen();
  void clearScreen() override;
  void goTo(int column, int row) override;
  void clearToEndOfLine() override;
  void write(std::string_view text) override;
  void setIntensity(Intensity intensity) override { intensity_ = intensity; }
  void flush() override {}
  bool isTerminal() const override { return terminal; }
  bool terminal = true;  // false: the screen stands for a file or a pipe
  WindowSize windowSize() override { return window; }
  bool isDumbTerminal() const override { return dumbTerminal; }
  void enterFullScreen() override {
    if (!inFullScreen) ++fullScreenEntries;
    inFullScreen = true;
  }
  void leaveFullScreen() override { inFullScreen = false; }
  TerminalCharset charset() const override { return screenCharset; }

  // The window the cells are shown in, as the program asks for it; the
  // cells stay 80x25 whatever it says.
  WindowSize window;
  bool dumbTerminal = false;
  TerminalCharset screenCharset = TerminalCharset::Utf8;
  bool inFullScreen = false;
  int fullScreenEntries = 0;

  std::string row(int row) const;      // trailing blanks dropped
  std::string rowRaw(int row) const;   // all 80 cells (a wide character's second cell adds nothing)
  Intensity intensityAt(int column, int row) const;
  int cursorColumn() const { return column_; }
  int cursorRow() const { return row_; }
  Intensity intensity() const { return intensity_; }
  const std::string& transcript() const { return transcript_; }  // every text written

 private:
  struct Cell {
    std::string ch = " ";  // empty: the second cell of a wide character
    Intensity intensity = Intensity::Normal;
  };
  void newLine();
  void take(char byte);
  void put(std::string_view character);
  void setCell(int column, std::string ch);
  std::array<std::array<Cell, Columns>, Rows> cells_;
  int column_ = 1;
  int row_ = 1;
  Intensity intensity_ = Intensity::Normal;
  std::string transcript_;
  std::string partial_;  // the first bytes of a UTF-8 character still coming
};

// Scripted input: key presses (each a burst of bytes that arrive together),
// answer lines and requests to redraw (a new window size, fg), in the order
// they are consumed. Lines are echoed to the screen as a terminal would; an
// answer read where keys are scripted is edited from them as on a terminal
// (editLine). An empty script is the end of input.
class ScriptedKeyboard : public Keyboard {
 public:
  explicit ScriptedKeyboard(Console& echo) : echo_(echo) {}
  ScriptedKeyboard& press(std::string bytes);  // one key, or one escape sequence
  ScriptedKeyboard& type(std::string line);    // an answer, Enter included
  // SIGWINCH or SIGCONT; change (when set) runs first, e.g. to resize.
  ScriptedKeyboard& redraw(std::function<void()> change = {});
  std::optional<unsigned char> readByte(int timeoutMs) override;
  void putBack(std::string_view bytes) override;
  bool takeRedraw() override;
  TerminalCharset charset() const override { return echo_.charset(); }
  // A scripted line is a plain line, as from a pipe (plainAnswer).
  std::optional<std::string> readLine(const AnswerField& field) override;
  bool isTerminal() const override { return terminal; }
  bool terminal = true;  // false: the keys stand for a pipe or a file
  bool exhausted() const { return script_.empty() && at_ >= burst_.size(); }

 private:
  struct Line {
    std::string text;
  };
  struct RedrawRequest {
    std::function<void()> change;
  };
  Console& echo_;
  std::deque<std::variant<std::string, Line, RedrawRequest>> script_;
  std::string burst_;
  std::size_t at_ = 0;
  bool redrawDue_ = false;
};

class FixedClock : public Clock {
 public:
  DateTime time{1990, 3, 12, 1, 9, 5, 30};  // Mon 12 Mar 1990 09:05:30
  DateTime now() override { return time; }
  // As with SOURCE_DATE_EPOCH at that instant (FixedEpoch): the earlier
  // of the two, in UTC.
  DateTime fileTime(long long seconds) override;
};

class CountingTone : public Tone {
 public:
  int sounds = 0;
  int lastHertz = 0;
  int delayedMs = 0;
  int silences = 0;
  void sound(int hertz) override {
    ++sounds;
    lastHertz = hertz;
  }
  void delay(int ms) override { delayedMs += ms; }
  void silence() override { ++silences; }
};

// Standard error's lines, kept in order.
class ReportedLines : public Diagnostics {
 public:
  std::vector<std::string> lines;
  void report(const std::string& line) override { lines.push_back(line); }
};

// The disk file and the printer in memory, with switches for faults.
// A channel whose bytes are kept in text as they are flushed.
class MemoryChannel : public ByteChannel {
 public:
  std::string text;
  // Everything written so far, the pending part flushed.
  const std::string& written() {
    flush();
    return text;
  }

 private:
  void drain(std::string_view bytes) override { text.append(bytes); }
};

// A page writer of neither format: it notes each call as a line in
// calls ("beginListing TITLE", "beginPage 1", "endPage", ...) and keeps
// the ink in a channel of its own, spelled plainly: "x y (text)" for a run
// with a move, "(text)" for one without, "normal" and "bold" for the font
// switches.
class SpyPageWriter : public PageWriter {
 public:
  std::vector<std::string> calls;
  MemoryChannel drawn;  // the ink of every listing
  PageGeometry page;  // as the last listing was laid out

  void startDocument() override { calls.emplace_back("startDocument"); }
  ByteChannel& beginListing(const ListingSettings&, const PageGeometry& geometry, bool latin1,
                            std::string_view title) override {
    page = geometry;
    calls.push_back("beginListing " + std::string(title) + (latin1 ? " latin1" : ""));
    return drawn;
  }
  const InkSyntax& ink() const override { return syntax_; }
  void beginPage(std::int64_t label) override { calls.push_back("beginPage " + std::to_string(label)); }
  void endPage() override { calls.emplace_back("endPage"); }
  void endListing() override { calls.emplace_back("endListing"); }
  void finishDocument(const ListingSettings&) override { calls.emplace_back("finishDocument"); }

 private:
  const InkSyntax syntax_{InkText(""), InkText(" ("), InkText(")\r\n"), "normal\r\n", "bold\r\n", {}, {}, {}, {}};
};

class MemoryTargets : public OutputTargets {
 public:
  std::string disk;                      // the disk file as it stands
  std::string diskName;                  // the name it was last opened by
  int diskOpens = 0;
  std::vector<std::string> emptiedDisks;  // what output.ps held each time it was emptied
  std::vector<std::string> printerJobs;  // submitted jobs, in order
  std::string printerPending;            // the job being written
  bool printerOpen = false;

  std::optional<std::size_t> diskSpace;  // bytes output.ps can take before writes fail
  // The file output.ps stands for, as the disk sink and diskFile report it:
  // set it to a real file's identity to have that file be the document.
  std::optional<FileIdentity> diskIdentity;

  std::vector<PrintJob> printerTitles;   // how each print job opened was named and sided, in order

  std::unique_ptr<OutputSink> open(OutputTarget target, const std::string& file, const PrintJob& job = {}) override;
  std::optional<FileIdentity> diskFile(const std::string&) const override { return diskIdentity; }

  // Every print job fails as a command that ends at once would: the menu
  // finds it once something was written (endedPrintJob), or the job's end
  // reports it; later writes to the job fail the same way.
  std::optional<ProgramExit> printerFails;
  bool printerFailureSaid = false;  // for the job open now
  bool printerFailsAtTheEnd = false;  // only the job's end finds the failure
  int failedJobs = 0;
  std::optional<ProgramExit> endedPrintJob() override;
  // Names that unwritableFile refuses, with the reason.
  std::vector<std::pair<std::string, std::string>> unwritable;
  std::optional<std::string> unwritableFile(const std::string& file) const override;
};

}  // namespace kvl::testing
