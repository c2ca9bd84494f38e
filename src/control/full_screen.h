// How the menu meets the terminal it is drawn on: the kind of terminal,
// the alternate screen, the window size and drawing the screen again.
#pragma once

namespace kvl {

struct Session;

// Before the document starts. A run that would show the menu on a
// terminal that cannot place the cursor ends with exitcode::DumbTerminal and
// a message; a "-G" run with a file name works on any terminal. Otherwise
// the session enters the full screen (the alternate screen of a terminal).
void openFullScreen(Session& s);

// While the window is smaller than 80x25: one line asks for a larger one;
// ESC and Q quit as in the menu, other keys do nothing. Returns as soon as
// the window is large enough.
void waitForWindow(Session& s);

// After a new window size, fg or Ctrl-L: the whole menu again, once the
// window holds it.
void redrawMenu(Session& s);

}  // namespace kvl
