#include "control/full_screen.h"

#include <cstdlib>

#include "control/app.h"
#include "control/menu.h"
#include "os/program_exit.h"

namespace kvl {

namespace {
// The menu leaves out one blank row in a window of 24 rows.
constexpr WindowSize MenuSize{ScreenColumns, ScreenRows - 1};
constexpr const char* SmallWindowText = "kvl needs at least 80 columns and 24 rows (Q quits)";

// Both sides must fit: 200 columns by 24 rows still fails.
bool holdsMenu(WindowSize w) { return w.columns >= MenuSize.columns && w.rows >= MenuSize.rows; }
}  // namespace

void openFullScreen(App& app) {
  Console& console = app.console;
  if (console.isDumbTerminal()) {
    const char* term = std::getenv("TERM");
    const std::string which = term != nullptr && *term != '\0' ? "TERM=" + std::string(term) : "TERM is not set";
    throw ProgramExit{exitcode::DumbTerminal,
                      "this terminal cannot show the menu (" + which + "); list a file with -G FILE"};
  }
  // Keys typed at a screen nobody sees, or a file's text taken for keys on
  // a screen: no menu. With neither a terminal a script drives the menu.
  if (console.isTerminal() && !app.keyboard.isTerminal())
    throw ProgramExit{exitcode::DumbTerminal,
                      "standard input is not a terminal: no menu; list a file with -G FILE"};
  if (!console.isTerminal() && app.keyboard.isTerminal())
    throw ProgramExit{exitcode::DumbTerminal,
                      "standard output is not a terminal: no menu; list a file with -G FILE"};
  console.enterFullScreen();
}

void waitForWindow(App& app) {
  while (!holdsMenu(app.console.windowSize())) {
    app.console.clearScreen();
    app.console.setIntensity(Intensity::Normal);
    app.console.write(SmallWindowText);
    const int key = readMenuKey(app.keyboard);
    if (key == 'q' || key == 'Q' || key == EscapeKey) quit(app);
  }
  app.rows = menuRowsFor(app.console.windowSize());
}

void redrawMenu(App& app) {
  waitForWindow(app);
  drawMenu(app.console, app.settings, app.rows);
  drawMessage(app);
}

}  // namespace kvl
