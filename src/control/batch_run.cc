#include "control/batch_run.h"

#include <algorithm>

#include "control/app.h"
#include "control/command_line.h"
#include "control/menu.h"
#include "control/messages.h"
#include "control/screen_progress.h"
#include "os/fd_io.h"
#include "os/program_exit.h"
#include "control/prepared_listing.h"

namespace kvl {

namespace {

// One file of the run: the settings it is listed with, then its listing.
struct BatchListing {
  ListingSettings settings;
  PreparedListing prepared;
};

// Opens and checks every file before anything is written; the first that
// cannot be listed ends the run.
std::vector<BatchListing> prepareAll(App& app, const std::vector<std::string>& files) {
  const std::optional<FileIdentity> output = app.document.file(app.settings);
  std::vector<BatchListing> listings;
  listings.reserve(files.size());
  for (const std::string& name : files) {
    ListingSettings set = settingsFor(app.settings, name);
    auto prepared = prepareListing(set, output, ListingOrigin::Batch);
    if (const Refusal* refusal = std::get_if<Refusal>(&prepared)) {
      const int code = refusal->reason == Refusal::Reason::NoRoom ? exitcode::NoRoom : exitcode::NotListable;
      std::string line = refusalLine(*refusal, set);
      // Which of several files leaves no room is worth saying.
      if (refusal->reason == Refusal::Reason::NoRoom && files.size() > 1) line = std::string(listedName(set)) + ": " + line;
      throw ProgramExit{code, line};
    }
    PreparedListing& ready = std::get<PreparedListing>(prepared);
    // A pipe named twice would give each listing some of its blocks.
    const auto sameReadOnce = [&](const BatchListing& earlier) {
      return earlier.prepared.input.isReadOnce() && earlier.prepared.input.file() == ready.input.file();
    };
    if (ready.input.isReadOnce() && std::any_of(listings.begin(), listings.end(), sameReadOnce))
      throw ProgramExit{exitcode::NotListable, std::string(listedName(set)) + ": named twice; it can be read only once"};
    if (ready.input.isRereadable()) ready.input.setAside();
    listings.push_back({std::move(set), std::move(ready)});
  }
  return listings;
}

}  // namespace

void runBatch(App& app, const std::vector<std::string>& files) {
  ListingSettings& set = app.settings;
  const ListingSettings asked = set;  // before the .MEM rule, whose changes are announced
  if (std::any_of(files.begin(), files.end(), [](const std::string& name) { return isMemName(name); }))
    set.outputTarget = OutputTarget::Disk;
  Console& console = app.console;
  const bool toStandardOutput = set.outputTarget == OutputTarget::Disk && writesStandardOutput(set);
  if (toStandardOutput && console.isTerminal())
    throw ProgramExit{exitcode::BadCommandLine, "-o -: standard output is a terminal; send it to a file or a pipe"};
  if (set.outputTarget == OutputTarget::Printer && set.outputFile != defaultOutputFile(set))
    app.diagnostics.report("-o " + set.outputFile + ": ignored: the output goes to the printer (-6)");

  // Every file is open from its check to its listing.
  allowOpenDescriptors(files.size());
  std::vector<BatchListing> listings = prepareAll(app, files);
  app.document.start(set);
  // Where nobody sees a screen, the run is quiet: no menu, no progress;
  // also on a terminal that cannot place the cursor, and while the lines
  // of a listing are typed at the terminal.
  const bool typed = std::any_of(listings.begin(), listings.end(),
                                 [](const BatchListing& listing) { return listing.prepared.input.isTerminal(); });
  const bool shown = console.isTerminal() && !console.isDumbTerminal() && !typed;
  if (shown) console.enterFullScreen();
  for (BatchListing& listing : listings) {
    ScreenProgress screen(console, progressRow(listing.settings));
    NoProgress none;
    if (shown) {
      drawMenu(console, listing.settings);
      console.flush();  // no key is read before the listing: show the menu now
    }
    const std::string name(listedName(listing.settings));
    if (memoRuleChanges(asked, listing.settings.fileName))
      app.diagnostics.report(
          memoRuleNote(name, listing.settings, asked.outputTarget == OutputTarget::Printer, NoteForm::Line));
    const ListingResult result =
        runListing(listing.prepared, app.document, shown ? static_cast<ProgressSink&>(screen) : none);
    listing.prepared.input.close();  // its memory is the next one's
    if (result.ctrlZ) app.diagnostics.report(ctrlZNote(name, *result.ctrlZ, NoteForm::Line));
    if (result.cutLines > 0) app.diagnostics.report(cutLinesNote(name, result.cutLines));
    if (result.outsidePrintableArea && !app.toldPrintableArea) {
      app.toldPrintableArea = true;
      app.diagnostics.report(printableAreaNote(name));
    }
  }
  if (shown) drawMenu(console, set);
  quit(app);
}

}  // namespace kvl
