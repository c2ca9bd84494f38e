// Signals, and the terminal restore that every way out runs.
#pragma once

#include <csignal>
#include <termios.h>

namespace kvl {

// Every signal whose default ends the process (SIGINT, SIGTERM, SIGHUP,
// SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGPOLL,
// SIGPWR, SIGSTKFLT and the real-time signals) restores the terminal at once
// and is then noted; the next checkInterrupt ends the program through
// ProgramExit, so that what was written is kept. A second one ends it on
// the spot. Crash signals (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGSYS,
// SIGTRAP) restore the terminal and go on as they would have without kvl.
// Ctrl-Z gives the terminal back while stopped; continuing (SIGCONT) takes
// it again only when kvl is the terminal's foreground job, and, like a new
// window size (SIGWINCH), asks for the screen to be redrawn. So an ending
// signal sent to a stopped kvl ends it as soon as it is continued (a
// shell's kill sends SIGCONT after it; no process runs while stopped), in
// the background too.
// SIGPIPE and SIGXFSZ are ignored, so a closed pipe or a file size limit
// shows as a failed write. A signal that is ignored at start-up (nohup)
// stays ignored.
void installSignalHandlers();

// Throws ProgramExit{128 + signal, "", signal} once a signal has arrived.
void checkInterrupt();
bool signalPending();

// True once after each request to draw the screen again (SIGWINCH, SIGCONT).
bool takeRedrawRequest();

// The signals a child must get back at their default action: SIGPIPE,
// SIGXFSZ and those kvl handles. Signals ignored when kvl started stay
// ignored in the child as well (nohup still holds for it).
sigset_t signalsChangedByKvl();

// The signals whose handlers set the flags that a wait looks at: every
// ending signal, SIGWINCH and SIGCONT.
const sigset_t& flagSignals();

// Whether a request to draw the screen again is pending; unlike
// takeRedrawRequest it is left pending.
bool redrawRequested();

// Whether the terminal on fd is held by another process group: kvl is a
// job in the background there. False when fd is not kvl's controlling
// terminal.
bool inBackground(int fd);

// Stops kvl while it is a background job of the terminal on fd, as the
// kernel stops a job that uses its terminal from the background (SIGTTOU to
// its process group), until it is continued in the foreground. Throws
// ProgramExit when a signal is pending, also one sent while it was
// stopped. False when kvl cannot be stopped so (SIGTTOU ignored or
// blocked, or an orphaned process group): the terminal is not kvl's to use.
bool waitForForeground(int fd);

// Records the terminal mode to bring back (fd and its original settings).
// Only the first call records; restoreTerminal may run any number of times.
void rememberTerminal(int fd, const termios& original);
// Brings back the mode, resets the attributes and leaves the alternate
// screen, when kvl is the terminal's foreground job (tcgetpgrp): a terminal
// that another job holds is left alone. Waits a moment at most for a
// terminal that takes no output (stopped, or not read), and then for none.
// Async-signal-safe.
void restoreTerminal();

// The mode kvl has set on the terminal, taken again after a stop (Ctrl-Z).
void rememberWorkingMode(const termios& mode);

// Records that attributes (intensity) were changed on a terminal on fd, so
// restoreTerminal resets them there.
void rememberAttributes(int fd);

// Switches the terminal on fd to its alternate screen and records that,
// so that every way out comes back; after Ctrl-Z and fg kvl returns to it.
// endAlternateScreen goes back to the normal screen; both are idempotent.
void startAlternateScreen(int fd);
void endAlternateScreen();

}  // namespace kvl
