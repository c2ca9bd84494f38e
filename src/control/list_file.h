// Starting a listing from the menu or the command line, and what the user
// sees of it.
#pragma once

#include <string>

#include "platform/input_file.h"
#include "postscript/progress.h"

namespace kvl {

class Console;
struct Session;

// Row 25 during a listing: "Page N " and a dot for every line slot used.
class ScreenProgress : public ProgressSink {
 public:
  ScreenProgress(Console& console, int row) : console_(console), row_(row) {}
  void pageStarted(std::int64_t pageNumber) override;
  void slotFilled() override;

 private:
  Console& console_;
  int row_;
};

// The input file, opened at its start; when it does not open: a warning
// tone, the not-found message and the end of the program (exit code 0).
InputFile checkInputFile(Session& s, const std::string& name);

void warningTone(Session& s);

// Lists s.settings.fileName into the document, with the automatic margins
// worked out first when they are on. Ends the program when the file does
// not open or the margins leave no room.
void listFile(Session& s);

}  // namespace kvl
