#include "control/main_sequence.h"

#include "control/command_line.h"
#include "control/full_screen.h"
#include "control/menu.h"
#include "control/session.h"
#include "platform/interrupts.h"
#include "postscript/listing.h"

namespace kvl {

void mainSequence(Session& s, const std::vector<std::string>& args) {
  applyDefaults(s.settings);
  if (!args.empty()) parseCommandLine(s, args);
  const bool batch = !s.settings.fileName.empty() && s.settings.goAndExit;
  openFullScreen(s);
  startDocument(s);
  if (!batch) waitForWindow(s);
  drawMenu(s);
  if (batch) {
    s.console.flush();  // no key is read before the listing: show the menu now
    runListing(s);
    drawMenu(s);
    finishDocument(s);
  }
  keyLoop(s);
}

ProgramExit runKvl(Session& s, const std::vector<std::string>& args) {
  ProgramExit result;
  try {
    mainSequence(s, args);
  } catch (const ProgramExit& end) {
    result = end;
  }
  // Ctrl-C also stops a print command, whose end can be seen first as a
  // failed write: the run still ends as interrupted.
  try {
    checkInterrupt();
  } catch (const ProgramExit& interrupted) {
    result = interrupted;
  }
  auto keep = [&](auto&& step) {
    try {
      step();
    } catch (const ProgramExit& failure) {
      if (result.code == exitcode::Ok && result.signal == 0) result = failure;
    }
  };
  keep([&] { s.out.close(); });
  keep([&] { s.console.flush(); });
  keep([&] { s.console.leaveFullScreen(); });  // what main reports stays on the user's screen
  return result;
}

}  // namespace kvl
