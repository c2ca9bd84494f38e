#include "control/program.h"

#include "control/app.h"
#include "control/batch_run.h"
#include "control/command_line.h"
#include "control/full_screen.h"
#include "control/menu.h"
#include "control/messages.h"
#include "os/output_targets.h"
#include "os/program_exit.h"
#include "os/signals.h"

namespace kvl {

void mainSequence(App& app, const std::vector<std::string>& args) {
  applyDefaults(app.settings);
  if (app.systemPaper.paper) app.settings.paper = *app.systemPaper.paper;
  CommandLine parsed;
  EncodingSources encodings = app.encodings;
  if (!args.empty()) {
    parsed = parseCommandLine(app.settings, args, app.commandLineRules);
    // A refusal comes before anything is drawn, created, emptied or sent.
    if (parsed.request == CommandLine::Request::Help) showHelp(app.console, app.commandLineRules);
    if (parsed.request == CommandLine::Request::Version) showVersion(app.console);
    if (parsed.request == CommandLine::Request::Refused) throw ProgramExit{exitcode::BadCommandLine, parsed.refusal};
    if (parsed.encoding) encodings.option = parsed.encoding;
    app.document.useDuplex(parsed.duplex);
  }
  // A name that is no encoding or paper is refused before the screen or
  // the output is touched; a system paper that is none matters only
  // without --paper=.
  if (!app.systemPaper.paper && !parsed.paperNamed) throw ProgramExit{exitcode::BadSetting, app.systemPaper.complaint};
  const EncodingChoice choice = chooseInputEncoding(encodings);
  if (!choice.encoding) throw ProgramExit{exitcode::BadSetting, choice.complaint};
  app.settings.inputEncoding = *choice.encoding;
  if (parsed.goAndExit) {
    // Text piped in is the text to list: it is never read as keys.
    if (parsed.files.empty() && !app.keyboard.isTerminal()) parsed.files.emplace_back(StandardInputArgument);
    if (!parsed.files.empty()) {
      for (const std::string& note : parsed.notes) app.diagnostics.report(note);
      runBatch(app, parsed.files);
    }
  }
  // The menu lists the last file named; standard input gives it its keys.
  if (const std::string name = app.settings.fileName; !name.empty()) {
    if (memoRuleChanges(app.settings, name))
      app.memoRule = MemoRuleApplied{name, app.settings.outputTarget == OutputTarget::Printer};
    app.settings = settingsFor(app.settings, name);
  }
  if (writesStandardOutput(app.settings))
    throw ProgramExit{exitcode::BadCommandLine, "-o -: standard output is the menu's screen; list with -G FILE"};
  openFullScreen(app);
  // The last document stays as it is until the first listing (or Z).
  app.document.start(app.settings, Document::Opening::AtFirstListing);
  app.deliveries.push_back(deliveryTo(app.settings));
  waitForWindow(app);
  drawMenu(app.console, app.settings, app.rows);
  keyLoop(app);
}

ProgramExit runKvl(App& app, const std::vector<std::string>& args) {
  ProgramExit result;
  try {
    mainSequence(app, args);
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
  if (result.code == exitcode::EndOfInput) keep([&] { app.document.finish(app.settings); });
  std::string unfinished;
  keep([&] { unfinished = app.document.abandon(); });
  // A PDF ends in what makes it one: cut short, it is not passed off as whole.
  if (!unfinished.empty()) {
    const std::string note = unfinished + ": the PDF is unfinished (it ends before its cross-reference table)";
    result.message = result.message.empty() ? note : result.message + "; " + note;
    if (result.code == exitcode::Ok && result.signal == 0) result.code = exitcode::WriteFailure;
  }
  // A menu session says where its listings went, after what the print
  // commands said; a print job that failed while the session went on is
  // the end's failure, unless a later one came first.
  const bool ended = result.signal == 0 && (result.code == exitcode::Ok || result.code == exitcode::PrinterFailure);
  if (ended && !app.deliveries.empty()) {
    for (const std::string& line : deliveryLines(app.deliveries, printJobDestination(app.targets.printerName()))) app.diagnostics.report(line);
  }
  if (result.code == exitcode::Ok && result.signal == 0 && app.failedJob) result = *app.failedJob;
  keep([&] { app.console.flush(); });
  keep([&] { app.console.leaveFullScreen(); });  // what main reports stays on the user's screen
  return result;
}

}  // namespace kvl
