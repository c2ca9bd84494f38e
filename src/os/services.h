// The small platform seams besides console and keyboard.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "os/file_identity.h"
#include "os/program_exit.h"
#include "settings/settings.h"

namespace kvl {

class Tone {
 public:
  virtual ~Tone() = default;
  virtual void sound(int hertz) = 0;
  virtual void delay(int milliseconds) = 0;
  virtual void silence() = 0;
};

struct DateTime {
  int year = 1970;
  int month = 1;    // 1..12
  int day = 1;      // 1..31
  int weekday = 4;  // 0 Sunday .. 6 Saturday
  int hour = 0;
  int minute = 0;
  int second = 0;
  int utcOffsetMinutes = 0;  // how far the time is ahead of UTC; 0 for UTC
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual DateTime now() = 0;
  // The time a file last modified at seconds (since 1970) is shown with.
  virtual DateTime fileTime(long long seconds) = 0;
};

// One opened output target. Failures throw ProgramExit naming the target.
class OutputSink {
 public:
  virtual ~OutputSink() = default;
  virtual void write(std::string_view bytes) = 0;
  virtual void close() = 0;  // for the printer: submits the job
  // The file written, when it can give back what is written (output.ps as a
  // file); none for the printer or a character device such as /dev/null.
  virtual std::optional<FileIdentity> file() const { return std::nullopt; }
};

// Lines for standard error that do not end the program ("kvl: " goes
// before each).
class Diagnostics {
 public:
  virtual ~Diagnostics() = default;
  virtual void report(const std::string& line) = 0;
  // What another program (a print command) wrote on its standard error,
  // passed on as it wrote it, among kvl's own lines in the order they came.
  virtual void relay(const std::string& text) { report(text); }
};

// What a print job is called and how it is printed, for the spooler.
struct PrintJob {
  std::string title;  // the document's: the name of its first listing
  std::string sides;  // empty: the queue's default; else an IPP "sides" value
};

class OutputTargets {
 public:
  virtual ~OutputTargets() = default;
  // The disk target writes the file named file (output.ps unless the
  // command line names another), or standard output for
  // StandardOutputName. A disk file is created or emptied; the printer job
  // starts at the first write, named and sided as job says.
  // REQUIRES: no disk sink of these targets is still open; the one-writer
  // lock of the file refuses a second one as it refuses another kvl.
  virtual std::unique_ptr<OutputSink> open(OutputTarget target, const std::string& file, const PrintJob& job = {}) = 0;
  // The file a disk open of file would write, when it exists now: lets a
  // file to list be checked before the output is touched.
  virtual std::optional<FileIdentity> diskFile(const std::string& /*file*/) const { return std::nullopt; }
  // How messages name the printer target: its print command.
  virtual std::string printerName() const { return "lp"; }
  // The failure of the open print job when its command has ended before
  // the job was finished (so it cannot have read it whole), found without
  // waiting; said once. None while the command runs or no job is open.
  // Writes to that job then fail with the same failure.
  virtual std::optional<ProgramExit> endedPrintJob() { return std::nullopt; }
  // Why a disk file of that name could not be created or emptied, as far
  // as can be told without touching anything ("NAME: No such file or
  // directory" for a folder that is not there, "NAME: Is a directory",
  // "NAME: Permission denied"); none when it may.
  virtual std::optional<std::string> unwritableFile(const std::string& /*file*/) const { return std::nullopt; }
};

}  // namespace kvl
