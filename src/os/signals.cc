#include "os/signals.h"

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <poll.h>
#include <unistd.h>

#include "os/program_exit.h"

namespace kvl {

namespace {
// Signal handlers can reach only static storage: this is the one place the
// program keeps process-wide state.
volatile std::sig_atomic_t pendingSignal = 0;
volatile std::sig_atomic_t redrawPending = 0;
volatile std::sig_atomic_t continuedCount = 0;  // SIGCONTs seen
struct TerminalUndo {
  volatile std::sig_atomic_t haveMode = 0;
  int modeFd = -1;
  termios mode{};
  volatile std::sig_atomic_t haveAttributes = 0;
  int attributesFd = -1;
  volatile std::sig_atomic_t haveWorkingMode = 0;  // the mode kvl works in, for after a stop
  termios workingMode{};
  int screenFd = -1;
  volatile std::sig_atomic_t alternateWanted = 0;  // the session runs in the alternate screen
  volatile std::sig_atomic_t alternateShown = 0;   // and the terminal shows it now
} undo;
// What a crash signal did before kvl (the default, or a sanitizer's report).
struct sigaction crashPrevious[NSIG];

constexpr char ResetAttributes[] = "\033[0m";
// The full screen is the alternate screen with bracketed paste, so that
// pasted text can be told from typed keys.
constexpr char EnterAlternate[] = "\033[?1049h\033[?2004h";
constexpr char LeaveAlternate[] = "\033[?2004l\033[?1049l";

constexpr int CrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGSYS, SIGTRAP};

// How long giving the terminal back waits for it to take each of its few
// bytes: a terminal whose output is stopped or that reads nothing must not
// hold kvl's end.
constexpr int RestoreWaitMs = 500;
constexpr int FixedDeadlySignals[] = {
    SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGPOLL,
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
};

// Calls take(signal) for every signal that ends the process by default.
template <typename Take>
void forEachDeadlySignal(Take take) {
  for (int sig : FixedDeadlySignals) take(sig);
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) take(sig);
}

long long monotonicMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1000LL + now.tv_nsec / 1000000;
}

// Writes text when the terminal takes it within RestoreWaitMs; false when
// it did not, and from then on no write waits. Async-signal-safe.
volatile std::sig_atomic_t terminalTookNothing = 0;
bool writeFixed(int fd, const char* text, std::size_t length) {
  const long long deadline = monotonicMs() + (terminalTookNothing ? 0 : RestoreWaitMs);
  while (length > 0) {
    pollfd p{fd, POLLOUT, 0};
    const long long left = std::max(0LL, deadline - monotonicMs());
    const int ready = poll(&p, 1, static_cast<int>(left));
    if (ready < 0 && errno == EINTR && left > 0) continue;
    if (ready <= 0 || (p.revents & POLLOUT) == 0) {
      terminalTookNothing = 1;
      return false;
    }
    const ssize_t n = write(fd, text, length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    text += n;
    length -= static_cast<std::size_t>(n);
  }
  return true;
}

bool backgroundOn(int fd) {
  const pid_t owner = tcgetpgrp(fd);
  return owner > 0 && owner != getpgrp();
}

void showAlternate() {
  if (!undo.alternateWanted || undo.alternateShown || backgroundOn(undo.screenFd)) return;
  undo.alternateShown = 1;
  writeFixed(undo.screenFd, EnterAlternate, sizeof EnterAlternate - 1);
}

// A terminal that does not take the bytes stays marked, so the next way
// out tries again.
void hideAlternate() {
  if (!undo.alternateShown || backgroundOn(undo.screenFd)) return;
  if (writeFixed(undo.screenFd, LeaveAlternate, sizeof LeaveAlternate - 1)) undo.alternateShown = 0;
}

// After a stop, when kvl is the terminal's foreground job: the working
// mode and the alternate screen again. Either way a redraw is asked for:
// the shell has used the screen meanwhile, and a wait for keys in the
// background ends, to stop again before it reads (waitForForeground).
// Async-signal-safe.
void resumeTerminal() {
  continuedCount = continuedCount + 1;
  redrawPending = 1;
  if (undo.haveMode && undo.haveWorkingMode && !backgroundOn(undo.modeFd))
    tcsetattr(undo.modeFd, TCSANOW, &undo.workingMode);
  showAlternate();
}

extern "C" void onSignal(int sig) {
  const int savedErrno = errno;
  restoreTerminal();
  if (pendingSignal != 0) {
    std::signal(sig, SIG_DFL);
    std::raise(sig);  // blocked in here: it ends the process as the handler returns
  } else {
    pendingSignal = sig;
  }
  errno = savedErrno;
}

extern "C" void onCrash(int sig) {
  const int savedErrno = errno;
  restoreTerminal();
  sigaction(sig, &crashPrevious[sig], nullptr);
  std::raise(sig);  // delivered as the handler returns; a fault recurs at once
  errno = savedErrno;
}

extern "C" void onRedraw(int sig) {
  const int savedErrno = errno;
  if (sig == SIGCONT) resumeTerminal();
  else redrawPending = 1;
  errno = savedErrno;
}

void installStopHandler();

// Sends sig, whose default stops the process, to kvl (wholeGroup: to its
// process group, as the kernel does for a background job) and returns
// once kvl is continued. Async-signal-safe.
void stopUntilContinued(int sig, bool wholeGroup) {
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, sig);
  sigprocmask(SIG_UNBLOCK, &stop, nullptr);
  if (wholeGroup) kill(0, sig);
  else std::raise(sig);  // stops here until SIGCONT
}

// Ctrl-Z: give the shell its terminal back while stopped, take ours again on
// continuing (here too, in case SIGCONT was ignored at start-up).
extern "C" void onStop(int) {
  const int savedErrno = errno;
  restoreTerminal();
  std::signal(SIGTSTP, SIG_DFL);
  stopUntilContinued(SIGTSTP, false);
  installStopHandler();
  resumeTerminal();
  errno = savedErrno;
}

bool ignoredAtStart(int sig) {
  struct sigaction current {};
  return sigaction(sig, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}

// Installs handler for sig unless sig was ignored when kvl started.
void handle(int sig, void (*handler)(int), int flags, struct sigaction* previous = nullptr) {
  if (ignoredAtStart(sig)) return;
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = flags;
  sigaction(sig, &action, previous);
}

void installStopHandler() { handle(SIGTSTP, onStop, SA_RESTART); }

bool isOurs(int sig) {
  struct sigaction current {};
  if (sigaction(sig, nullptr, &current) != 0) return false;
  return current.sa_handler == onSignal || current.sa_handler == onCrash || current.sa_handler == onRedraw ||
         current.sa_handler == onStop;
}

}  // namespace

void installSignalHandlers() {
  // No SA_RESTART for the ending signals: blocking reads return EINTR and
  // look at the flag. Redraw requests restart what they interrupt.
  forEachDeadlySignal([](int sig) { handle(sig, onSignal, 0); });
  for (int sig : CrashSignals) handle(sig, onCrash, 0, &crashPrevious[sig]);
  handle(SIGWINCH, onRedraw, SA_RESTART);
  handle(SIGCONT, onRedraw, SA_RESTART);
  // A print command that ends while the menu waits for a key: the wait
  // ends, so that a failed job is shown at once.
  handle(SIGCHLD, onRedraw, SA_RESTART | SA_NOCLDSTOP);
  installStopHandler();
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
}

void checkInterrupt() {
  if (const int sig = pendingSignal; sig != 0) throw ProgramExit{128 + sig, "", sig};
}

bool signalPending() { return pendingSignal != 0; }

const sigset_t& flagSignals() {
  static const sigset_t set = [] {
    sigset_t s;
    sigemptyset(&s);
    forEachDeadlySignal([&](int sig) { sigaddset(&s, sig); });
    sigaddset(&s, SIGWINCH);
    sigaddset(&s, SIGCONT);
    sigaddset(&s, SIGCHLD);
    return s;
  }();
  return set;
}

bool redrawRequested() { return redrawPending != 0; }

bool inBackground(int fd) { return backgroundOn(fd); }

bool waitForForeground(int fd) {
  while (backgroundOn(fd)) {
    checkInterrupt();
    struct sigaction ttou {};
    sigset_t blocked;
    sigprocmask(SIG_BLOCK, nullptr, &blocked);
    if (sigaction(SIGTTOU, nullptr, &ttou) != 0 || ttou.sa_handler != SIG_DFL || sigismember(&blocked, SIGTTOU))
      return false;
    const int continuedBefore = continuedCount;
    stopUntilContinued(SIGTTOU, true);
    // Not stopped at all: an orphaned process group, which the kernel does
    // not stop and no shell can bring to the foreground.
    if (continuedCount == continuedBefore && backgroundOn(fd)) return false;
  }
  checkInterrupt();
  return true;
}

bool takeRedrawRequest() {
  if (redrawPending == 0) return false;
  redrawPending = 0;
  return true;
}

sigset_t signalsChangedByKvl() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGPIPE);
  sigaddset(&set, SIGXFSZ);
  for (int sig = 1; sig < NSIG; ++sig) {
    if (isOurs(sig)) sigaddset(&set, sig);
  }
  return set;
}

void rememberTerminal(int fd, const termios& original) {
  if (undo.haveMode) return;
  undo.modeFd = fd;
  undo.mode = original;
  undo.haveMode = 1;
}

void rememberWorkingMode(const termios& mode) {
  undo.haveWorkingMode = 0;
  undo.workingMode = mode;
  undo.haveWorkingMode = 1;
}

void rememberAttributes(int fd) {
  undo.attributesFd = fd;
  undo.haveAttributes = 1;
}

void startAlternateScreen(int fd) {
  undo.screenFd = fd;
  undo.alternateWanted = 1;
  showAlternate();
}

void endAlternateScreen() {
  undo.alternateWanted = 0;
  hideAlternate();
}

// Async-signal-safe: tcsetattr, poll and write only. Leaving the alternate
// screen brings back the attributes saved on entering it; the reset comes
// after. A terminal another job holds in the foreground is that job's: kvl
// changes nothing on it (it gave it back when it stopped).
void restoreTerminal() {
  if (undo.haveMode && !backgroundOn(undo.modeFd)) tcsetattr(undo.modeFd, TCSANOW, &undo.mode);
  hideAlternate();
  if (undo.haveAttributes && !backgroundOn(undo.attributesFd))
    writeFixed(undo.attributesFd, ResetAttributes, sizeof ResetAttributes - 1);
}

}  // namespace kvl
