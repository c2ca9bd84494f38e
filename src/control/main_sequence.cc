#include "control/main_sequence.h"

#include "control/command_line.h"
#include "control/full_screen.h"
#include "control/list_file.h"
#include "control/menu.h"
#include "control/session.h"
#include "os/signals.h"
#include "postscript/listing.h"

namespace kvl {

namespace {
// A progress sink for runs nobody watches.
class NoProgress : public ProgressSink {
 public:
  void pageStarted(std::int64_t) override {}
  void slotsFilled(std::int64_t) override {}
};

// The "-G" run: the file and the margins are checked before the output is
// created or emptied, so that a typo leaves the last document as it was.
[[noreturn]] void goAndExit(Session& s) {
  auto prepared = prepareListing(s, From::GoRun);
  if (const Refusal* refusal = std::get_if<Refusal>(&prepared)) {
    const int code = refusal->reason == Refusal::Reason::NoRoom ? exitcode::NoRoom : exitcode::NotListable;
    throw ProgramExit{code, refusalLine(*refusal, s.settings.fileName)};
  }
  ReadyListing& job = std::get<ReadyListing>(prepared);
  startDocument(s.document, s.settings);
  // Where nobody sees a screen, the run is quiet: no menu, no progress;
  // also on a terminal that cannot place the cursor.
  const bool shown = s.console.isTerminal() && !s.console.isDumbTerminal();
  ScreenProgress screen(s.console, progressRow(s));
  NoProgress none;
  if (shown) {
    s.console.enterFullScreen();
    drawMenu(s);
    s.console.flush();  // no key is read before the listing: show the menu now
  }
  const ListingResult result = runListing(job.settings, job.input, s.document, shown ? static_cast<ProgressSink&>(screen) : none);
  if (result.cutLines > 0) s.diagnostics.report(cutLinesNote(s.settings.fileName, result.cutLines));
  if (shown) drawMenu(s);
  quit(s);
}
}  // namespace

void mainSequence(Session& s, const std::vector<std::string>& args) {
  applyDefaults(s.settings);
  if (!args.empty()) {
    const CommandLine parsed = parseCommandLine(s.settings, args);
    if (parsed.request == CommandLine::Request::Help) showHelp(s);
    if (parsed.request == CommandLine::Request::Version) showVersion(s);
    for (const std::string& name : parsed.unlisted)
      s.diagnostics.report(name + ": not listed: only the last file name on the command line is");
  }
  if (!s.settings.fileName.empty() && s.settings.goAndExit) goAndExit(s);
  openFullScreen(s);
  startDocument(s.document, s.settings);
  waitForWindow(s);
  drawMenu(s);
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
  // Standard input ended between listings: nothing was cut short, so the
  // document gets its end.
  if (result.code == exitcode::EndOfInput) keep([&] { finishDocument(s.document, s.settings); });
  keep([&] { abandonDocument(s.document); });
  keep([&] { s.console.flush(); });
  keep([&] { s.console.leaveFullScreen(); });  // what main reports stays on the user's screen
  return result;
}

}  // namespace kvl
