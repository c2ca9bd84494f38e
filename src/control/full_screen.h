// How the menu meets the terminal it is drawn on: the kind of terminal,
// the alternate screen, the window size and drawing the screen again.
#pragma once

namespace kvl {

class Console;
struct App;

// Before the menu's document starts: on a terminal that cannot place the
// cursor, and when only one of the keys and the screen is a terminal, the
// menu ends with exitcode::DumbTerminal and a message (a "-G" run with a
// file name, which does not come here, works anywhere); otherwise the
// session enters the full screen (a terminal's alternate screen).
void openFullScreen(App& app);

// While the window is smaller than 80x24: one line asks for a larger one;
// ESC and Q quit as in the menu, other keys do nothing. Returns as soon as
// the window is large enough, with the menu's rows laid out for it.
void waitForWindow(App& app);

// After a new window size, fg or Ctrl-L: the whole menu again, once the
// window holds it.
void redrawMenu(App& app);

}  // namespace kvl
