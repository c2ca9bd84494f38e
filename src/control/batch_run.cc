#include "control/batch_run.h"

#include <algorithm>

#include "control/app.h"
#include "control/command_line.h"
#include "control/menu.h"
#include "control/messages.h"
#include "control/screen_progress.h"
#include "os/fd_io.h"
#include "os/file_identity.h"
#include "os/program_exit.h"
#include "settings/screen_layout.h"
#include "control/prepared_listing.h"
#include "text/byte_scan.h"

namespace kvl {

namespace {

// One file of the run: the settings it is listed with, then its listing.
struct BatchListing {
  ListingSettings settings;
  PreparedListing prepared;
  // A file checked and closed again, to be opened for its listing: the
  // file it was then.
  std::optional<FileIdentity> closed;
  bool binary = false;  // its first block looks like no text
};

// Opens a file that was closed after its check again, for its listing, and
// checks that it is still the file checked and is not the output document.
void reopen(BatchListing& listing, const std::optional<FileIdentity>& output) {
  const std::string name(listedName(listing.settings));
  InputFile input;
  if (const int error = input.open(listing.settings.fileName))
    throw ProgramExit{exitcode::NotListable, refusalLine(Refusal{Refusal::Reason::NotFound, error}, listing.settings)};
  if (input.file() != listing.closed)
    throw ProgramExit{exitcode::NotListable, name + ": replaced by another file since it was checked"};
  if (isOutputDocument(input.file(), output))
    throw ProgramExit{exitcode::NotListable, refusalLine(Refusal{Refusal::Reason::OutputDocument}, listing.settings)};
  // Read as it was checked: its encoding, and where the characters beyond it go.
  const InputFile& checked = listing.prepared.input;
  input.setEncoding(checked.encoding());
  input.setPagedTable(checked.pagedTable());
  if (checked.placer() != nullptr) input.setPlacer(checked.placer());
  input.noteGlyphPagesAhead(checked.glyphPagesAhead());
  listing.prepared.input = std::move(input);
  listing.closed.reset();
}

// Opens and checks every file before anything is written; the first that
// cannot be listed ends the run. Past the descriptors the run may hold, a
// file named is closed once checked, and opened again for its listing.
std::vector<BatchListing> prepareAll(App& app, const std::vector<std::string>& files) {
  const std::optional<FileIdentity> output = app.document.file(app.settings);
  const std::size_t held = allowOpenDescriptors(files.size());
  std::vector<BatchListing> listings;
  listings.reserve(files.size());
  std::size_t open = 0;
  for (const std::string& name : files) {
    ListingSettings set = settingsFor(app.settings, name);
    auto prepared = prepareListing(set, output, ListingOrigin::Batch, {.fallback = app.document.fallback()});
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
    const bool binary = looksBinary(ready.input.block());
    std::optional<FileIdentity> closed;
    if (!set.standardInput && ready.input.isRereadable() && !ready.input.isReadOnce() && open >= held) {
      closed = ready.input.file();
      ready.input.close();
    } else {
      if (ready.input.isRereadable()) ready.input.setAside();
      ++open;
    }
    listings.push_back({std::move(set), std::move(ready), closed, binary});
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
  // The printer takes the document, as a PDF when the name asked for one
  // (the menu's 6 then writes that file, a PDF).
  if (set.outputTarget == OutputTarget::Printer && set.outputFile != defaultOutputFile(set)) {
    if (namesPdfFile(set.outputFile))
      app.diagnostics.report("-o " + set.outputFile + ": not written: the output goes to the printer (-6), as a PDF");
    else
      app.diagnostics.report("-o " + set.outputFile + ": ignored: the output goes to the printer (-6)");
  }

  std::vector<BatchListing> listings = prepareAll(app, files);
  // The document's setup, made as the first listing begins, defines the
  // glyph pages every file read ahead draws with, once.
  for (const BatchListing& listing : listings)
    listings.front().prepared.input.noteGlyphPagesAhead(listing.prepared.input.glyphPagesAhead());
  // The document, and a print job, take the first file's name.
  ListingSettings first = set;
  first.fileName = listings.front().settings.fileName;
  first.standardInput = listings.front().settings.standardInput;
  app.document.start(first);
  // Where nobody sees a screen, the run is quiet: no menu, no progress;
  // also on a terminal that cannot place the cursor, and while the lines
  // of a listing are typed at the terminal.
  const bool typed = std::any_of(listings.begin(), listings.end(),
                                 [](const BatchListing& listing) { return listing.prepared.input.isTerminal(); });
  const bool shown = console.isTerminal() && !console.isDumbTerminal() && !typed;
  if (shown) console.enterFullScreen();
  const MenuRows rows = menuRowsFor(console.windowSize());
  for (BatchListing& listing : listings) {
    ScreenProgress screen(console, rows.messageRow());
    NoProgress none;
    if (shown) {
      drawMenu(console, listing.settings, rows);
      console.flush();  // no key is read before the listing: show the menu now
    }
    const std::string name(listedName(listing.settings));
    if (listing.closed) reopen(listing, app.document.file(set));
    if (listing.binary) app.diagnostics.report(name + ": looks like a binary file, not text; listed all the same");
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
    if (result.missingGlyphs.count > 0)
      app.diagnostics.report(missingGlyphsNote(name, result.missingGlyphs, NoteForm::Line));
  }
  if (shown) drawMenu(console, set, rows);
  quit(app);
}

}  // namespace kvl
