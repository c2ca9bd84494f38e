#include "control/batch_run.h"

#include "control/app.h"
#include "control/menu.h"
#include "control/messages.h"
#include "control/screen_progress.h"
#include "os/program_exit.h"
#include "postscript/listing.h"

namespace kvl {

void runBatch(App& app) {
  auto prepared = prepareListing(app.settings, app.document.file(app.settings), ListingOrigin::Batch);
  if (const Refusal* refusal = std::get_if<Refusal>(&prepared)) {
    const int code = refusal->reason == Refusal::Reason::NoRoom ? exitcode::NoRoom : exitcode::NotListable;
    throw ProgramExit{code, refusalLine(*refusal, app.settings.fileName)};
  }
  app.document.start(app.settings);
  // Where nobody sees a screen, the run is quiet: no menu, no progress;
  // also on a terminal that cannot place the cursor.
  Console& console = app.console;
  const bool shown = console.isTerminal() && !console.isDumbTerminal();
  ScreenProgress screen(console, progressRow(app.settings));
  NoProgress none;
  if (shown) {
    console.enterFullScreen();
    drawMenu(console, app.settings);
    console.flush();  // no key is read before the listing: show the menu now
  }
  const ListingResult result = runListing(std::get<PreparedListing>(prepared), app.document,
                                          shown ? static_cast<ProgressSink&>(screen) : none);
  if (result.cutLines > 0) app.diagnostics.report(cutLinesNote(app.settings.fileName, result.cutLines));
  if (shown) drawMenu(console, app.settings);
  quit(app);
}

}  // namespace kvl
