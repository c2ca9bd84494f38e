#include "control/list_file.h"

#include "control/session.h"
#include "platform/program_exit.h"
#include "postscript/listing.h"
#include "postscript/wrap.h"

namespace kvl {

namespace {
constexpr std::size_t ShownNameCapacity = 127;
}  // namespace

void ScreenProgress::pageStarted(std::int64_t pageNumber) {
  console_.goTo(1, row_);
  console_.clearToEndOfLine();
  console_.write("Page " + std::to_string(pageNumber) + " ");
  console_.flush();  // the screen shows progress page by page, not per 16 KB of dots
}

void ScreenProgress::slotFilled() { console_.write("."); }

void warningTone(Session& s) {
  s.tone.sound(1000);
  s.tone.delay(500);
  s.tone.silence();
}

InputFile checkInputFile(Session& s, const std::string& name) {
  InputFile input;
  if (input.open(name) == 0) {
    input.setEncoding(s.inputEncoding);
    return input;
  }
  s.console.setIntensity(Intensity::High);
  warningTone(s);
  s.console.write("   -- Error! --   file ");
  s.console.write(std::string_view(name).substr(0, std::min(name.size(), ShownNameCapacity)));
  s.console.writeLine(" not found");
  throw ProgramExit{exitcode::Ok, ""};
}

void listFile(Session& s) {
  ListingSettings& user = s.settings;
  InputFile input = checkInputFile(s, user.fileName);
  ListingSettings set = user;
  if (user.autoMargins == Toggle::On) {
    input.makeRereadable();  // a pipe or FIFO is read once, into a copy
    set = scanAutoMargins(user, input);
    input.rewind();
  }
  ScreenProgress progress(s.console, user.promptRow + 2);
  if (runListing(set, input, s.document, progress) == ListingOutcome::NoRoom) {
    s.console.clearScreen();
    s.console.writeLine("ERROR...Illegal margin size");
    throw ProgramExit{exitcode::Ok, ""};
  }
  if (user.autoMargins == Toggle::On) {
    // The pads are built from the user's margins after such a listing.
    user.leftPad = spaces(user.leftMargin);
    user.rightPad = spaces(user.rightMargin);
  }
}

}  // namespace kvl
