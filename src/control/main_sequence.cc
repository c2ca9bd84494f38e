#include "control/main_sequence.h"

#include "control/command_line.h"
#include "control/list_file.h"
#include "control/menu.h"
#include "control/session.h"
#include "platform/interrupts.h"

namespace kvl {

void mainSequence(Session& s, const std::vector<std::string>& args) {
  applyDefaults(s.settings);
  if (!args.empty() && parseCommandLine(s.settings, args) == CommandLine::HelpAsked) showHelp(s);
  startDocument(s.document, s.settings);
  drawMenu(s);
  if (!s.settings.fileName.empty() && s.settings.goAndExit) {
    s.console.flush();  // no key is read before the listing: show the menu now
    listFile(s);
    drawMenu(s);
    quit(s);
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
  keep([&] { s.document.out.close(); });
  keep([&] { s.console.flush(); });
  return result;
}

}  // namespace kvl
