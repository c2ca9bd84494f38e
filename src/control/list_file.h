// Starting a listing from the menu or the command line, and what the user
// sees of it.
#pragma once

#include <string>
#include <variant>

#include "os/input_file.h"
#include "postscript/progress.h"
#include "settings/settings.h"

namespace kvl {

class Console;
struct Session;

// The row of the progress line and of the notes after a listing: two below
// the prompt row, the bottom row.
int progressRow(const Session& s);

// Row 25 during a listing: "Page N " and a dot for every line slot used,
// never past column 80.
class ScreenProgress : public ProgressSink {
 public:
  ScreenProgress(Console& console, int row) : console_(console), row_(row) {}
  void pageStarted(std::int64_t pageNumber) override;
  void slotsFilled(std::int64_t count) override;

 private:
  Console& console_;
  int row_;
  int column_ = 1;  // where the next dot would go
};

// A listing that can start: its file opened at the start, and the settings
// it is listed with (the automatic margins worked out).
struct ReadyListing {
  InputFile input;
  ListingSettings settings;
};

// Why a listing cannot start; nothing of it has been written.
struct Refusal {
  enum class Reason { NotFound, OutputDocument, Terminal, NoRoom } reason;
  int error = 0;  // NotFound: the errno of the failed open
};

// Where a listing is started: the menu, which reads the keys, or "-G".
enum class From { Menu, GoRun };

// Opens s.settings.fileName and checks it can be listed into the document;
// its first block is read, so that a file that cannot be read ends the
// program (ProgramExit) before the document is touched.
std::variant<ReadyListing, Refusal> prepareListing(Session& s, From from);

// The refusal as the menu shows it on row 25 of console, and as a line for
// standard error.
std::string refusalOnScreen(const Refusal& refusal, const std::string& fileName, const Console& console);
std::string refusalLine(const Refusal& refusal, const std::string& fileName);

// "NAME: N lines longer than 127 characters were cut".
std::string cutLinesNote(const std::string& fileName, std::int64_t cutLines);

void warningTone(Session& s);

// The key "G": lists s.settings.fileName into the document and draws the
// menu again; a listing that cannot start is shown on row 25 until the next
// key, and the menu stays as it was.
void listFromMenu(Session& s);

}  // namespace kvl
