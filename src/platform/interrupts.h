// Signals and the terminal restore that every way out runs.
#pragma once

#include <termios.h>

namespace kvl {

// SIGINT, SIGTERM and SIGHUP restore the terminal at once and are then
// noted; the next checkInterrupt ends the program through ProgramExit so
// that what was written is flushed. A second signal ends it on the spot.
// SIGPIPE is ignored: a closed pipe shows as a failed write instead.
void installSignalHandlers();

// Throws ProgramExit{128 + signal, "", signal} once a signal has arrived.
void checkInterrupt();

// Records the terminal mode to bring back (fd and its original settings).
// Only the first call records; restoreTerminal is idempotent.
void rememberTerminal(int fd, const termios& original);
void restoreTerminal();

// The mode kvl has set on the terminal, taken again after a stop (Ctrl-Z).
void rememberWorkingMode(const termios& mode);

// Records that attributes (intensity) were changed on a terminal on fd, so
// restoreTerminal resets them there.
void rememberAttributes(int fd);

}  // namespace kvl
