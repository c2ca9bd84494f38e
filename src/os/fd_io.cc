#include "os/fd_io.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <ctime>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "os/signals.h"

namespace kvl {

namespace {
long long monotonicMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1000LL + now.tv_nsec / 1000000;
}

// Blocks the flag signals for its lifetime.
class BlockedFlagSignals {
 public:
  BlockedFlagSignals() { sigprocmask(SIG_BLOCK, &flagSignals(), &previous_); }
  ~BlockedFlagSignals() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }
  const sigset_t& previous() const { return previous_; }

 private:
  sigset_t previous_;
};

bool readyNow(int fd, short events) {
  pollfd p{fd, events, 0};
  return poll(&p, 1, 0) > 0;
}
}  // namespace

WaitResult waitFor(int fd, short events, int timeoutMs, bool redrawEnds) {
  pollfd p{fd, events, 0};
  return waitForAny(&p, 1, timeoutMs, redrawEnds);
}

WaitResult waitForAny(pollfd* fds, std::size_t count, int timeoutMs, bool redrawEnds) {
  const long long deadline = timeoutMs < 0 ? 0 : monotonicMs() + timeoutMs;
  const BlockedFlagSignals blocked;
  for (;;) {
    // The flags are read with their signals blocked; ppoll lets them in
    // only while it waits, so none can slip in between.
    checkInterrupt();
    if (redrawEnds && redrawRequested()) return WaitResult::RedrawDue;
    timespec slice{};
    if (timeoutMs >= 0) {
      const long long left = std::max(0LL, deadline - monotonicMs());
      slice = {static_cast<time_t>(left / 1000), static_cast<long>(left % 1000) * 1000000L};
    }
    const int ready = ppoll(fds, count, timeoutMs < 0 ? nullptr : &slice, &blocked.previous());
    if (ready > 0) return WaitResult::Ready;  // also a hang-up or an error: the read or write tells
    if (ready == 0) return WaitResult::TimedOut;
    if (errno != EINTR) return WaitResult::Ready;
  }
}

bool isRegularFile(int fd) {
  struct stat st {};
  return fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

int writeAll(int fd, std::string_view bytes, AfterSignal afterSignal) {
  return writeAll(fd, bytes, afterSignal, isRegularFile(fd));
}

int writeAll(int fd, std::string_view bytes, AfterSignal afterSignal, bool regularFile) {
  const bool mayBlock = !regularFile;
  while (!bytes.empty()) {
    std::size_t chunk = bytes.size();
    if (mayBlock) {
      if (afterSignal == AfterSignal::Stop) checkInterrupt();
      if (!readyNow(fd, POLLOUT)) waitFor(fd, POLLOUT, -1, false);
      // At most what a pipe that polls writable takes without blocking.
      chunk = std::min<std::size_t>(chunk, PIPE_BUF);
    }
    const ssize_t n = ::write(fd, bytes.data(), chunk);
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
      checkInterrupt();
      continue;
    }
    return n == 0 ? EIO : errno;
  }
  return 0;
}

std::size_t allowOpenDescriptors(std::size_t count) {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return 0;
  // The standard streams, the output, a print command's pipe, and room.
  constexpr rlim_t Reserved = 64;
  const rlim_t wanted = static_cast<rlim_t>(count) + Reserved;
  if (limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur >= wanted) return count;
  limit.rlim_cur = limit.rlim_max == RLIM_INFINITY ? wanted : std::min(wanted, limit.rlim_max);
  if (setrlimit(RLIMIT_NOFILE, &limit) != 0 && getrlimit(RLIMIT_NOFILE, &limit) != 0) return 0;
  return limit.rlim_cur > Reserved ? static_cast<std::size_t>(limit.rlim_cur - Reserved) : 0;
}

}  // namespace kvl
