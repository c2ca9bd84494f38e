#include "control/full_screen.h"

#include <cstdlib>

#include "control/menu.h"
#include "control/session.h"
#include "os/program_exit.h"

namespace kvl {

namespace {
constexpr WindowSize MenuSize{80, 25};
constexpr const char* SmallWindowText = "kvl needs at least 80 columns and 25 rows (Q quits)";

bool holdsMenu(WindowSize w) { return w.columns >= MenuSize.columns && w.rows >= MenuSize.rows; }
}  // namespace

void openFullScreen(Session& s) {
  if (s.console.isDumbTerminal()) {
    const char* term = std::getenv("TERM");
    const std::string which = term != nullptr && *term != '\0' ? "TERM=" + std::string(term) : "TERM is not set";
    throw ProgramExit{exitcode::DumbTerminal,
                      "this terminal cannot show the menu (" + which + "); list a file with -G FILE"};
  }
  s.console.enterFullScreen();
}

void waitForWindow(Session& s) {
  while (!holdsMenu(s.console.windowSize())) {
    s.console.clearScreen();
    s.console.setIntensity(Intensity::Normal);
    s.console.write(SmallWindowText);
    const int key = readMenuKey(s.keyboard);
    if (key == 'q' || key == 'Q' || key == EscapeKey) handleMenuKey(s, 'Q');
  }
}

void redrawMenu(Session& s) {
  waitForWindow(s);
  drawMenu(s);
}

}  // namespace kvl
