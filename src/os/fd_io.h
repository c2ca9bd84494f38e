// Waits and writes on descriptors that a signal must be able to end.
#pragma once

#include <cstddef>
#include <poll.h>
#include <string_view>

namespace kvl {

enum class WaitResult { Ready, TimedOut, RedrawDue };
// Waits until fd is ready for events (POLLIN, POLLOUT), or timeoutMs have
// passed (negative: no limit). Free of races with the signals: one that is
// pending, or arrives while waiting, throws its ProgramExit at once; with
// redrawEnds a request to redraw ends the wait as well.
WaitResult waitFor(int fd, short events, int timeoutMs, bool redrawEnds);
// The same over several descriptors: Ready once one of them is (its
// revents set; a negative fd is left out, as poll does).
WaitResult waitForAny(pollfd* fds, std::size_t count, int timeoutMs, bool redrawEnds);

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

// Lets about count more descriptors be open at once: the soft limit is
// raised, as far as the hard limit allows, when it is lower. Returns how
// many of them may be held open (count, or fewer under a low hard limit).
std::size_t allowOpenDescriptors(std::size_t count);

}  // namespace kvl
