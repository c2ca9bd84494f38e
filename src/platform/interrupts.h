// Signals, the terminal restore that every way out runs, and the blocking
// waits and writes that a signal must be able to end.
#pragma once

#include <csignal>
#include <string_view>
#include <termios.h>

namespace kvl {

// Every signal whose default ends the process (SIGINT, SIGTERM, SIGHUP,
// SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGPOLL,
// SIGPWR, SIGSTKFLT and the real-time signals) restores the terminal at once
// and is then noted; the next checkInterrupt ends the program through
// ProgramExit, so that what was written is kept. A second one ends it on
// the spot. Crash signals (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGSYS)
// restore the terminal and go on as they would have without kvl. Ctrl-Z
// gives the terminal back while stopped; continuing (SIGCONT) takes it again
// and, like a new window size (SIGWINCH), asks for the screen to be redrawn.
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

enum class WaitResult { Ready, TimedOut, RedrawDue };
// Waits until fd is ready for events (POLLIN, POLLOUT), or timeoutMs have
// passed (negative: no limit). Free of races with the signals: one that is
// pending, or arrives while waiting, throws its ProgramExit at once; with
// redrawEnds a request to redraw ends the wait as well.
WaitResult waitFor(int fd, short events, int timeoutMs, bool redrawEnds);

// What a write does once a signal is pending: Finish writes on while fd
// takes the bytes without waiting (the document keeps its buffered part);
// Stop writes nothing more (the terminal has already been given back).
enum class AfterSignal { Finish, Stop };
// Writes all of bytes to fd; returns 0 or the errno of the failure. A write
// to a pipe or terminal that would block waits in waitFor, so a signal ends
// it within its wait; an interrupted or partial write goes on with the rest.
// Regular files are written through.
int writeAll(int fd, std::string_view bytes, AfterSignal afterSignal = AfterSignal::Finish);
// The same for a descriptor already known to be a regular file or not.
int writeAll(int fd, std::string_view bytes, AfterSignal afterSignal, bool regularFile);

// Whether fd is a regular file, which a write never waits for.
bool isRegularFile(int fd);

// Records the terminal mode to bring back (fd and its original settings).
// Only the first call records; restoreTerminal may run any number of times.
void rememberTerminal(int fd, const termios& original);
// Brings back the mode, resets the attributes and leaves the alternate
// screen. Async-signal-safe.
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
