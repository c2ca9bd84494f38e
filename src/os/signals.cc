#include "os/signals.h"

#include <cerrno>
#include <unistd.h>

#include "os/program_exit.h"

namespace kvl {

namespace {
// Signal handlers can reach only static storage: this is the one place the
// program keeps process-wide state.
volatile std::sig_atomic_t pendingSignal = 0;
volatile std::sig_atomic_t redrawPending = 0;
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

constexpr int CrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGSYS};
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

void writeFixed(int fd, const char* text, std::size_t length) {
  ssize_t ignored = write(fd, text, length);
  (void)ignored;
}

void showAlternate() {
  if (!undo.alternateWanted || undo.alternateShown) return;
  undo.alternateShown = 1;
  writeFixed(undo.screenFd, EnterAlternate, sizeof EnterAlternate - 1);
}

void hideAlternate() {
  if (!undo.alternateShown) return;
  undo.alternateShown = 0;
  writeFixed(undo.screenFd, LeaveAlternate, sizeof LeaveAlternate - 1);
}

// After a stop: the working mode and the alternate screen again, and a
// redraw, since the shell has used the screen meanwhile. Async-signal-safe.
void resumeTerminal() {
  if (undo.haveMode && undo.haveWorkingMode) tcsetattr(undo.modeFd, TCSANOW, &undo.workingMode);
  showAlternate();
  redrawPending = 1;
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

// Ctrl-Z: give the shell its terminal back while stopped, take ours again on
// continuing (here too, in case SIGCONT was ignored at start-up).
extern "C" void onStop(int) {
  const int savedErrno = errno;
  restoreTerminal();
  std::signal(SIGTSTP, SIG_DFL);
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &stop, nullptr);
  std::raise(SIGTSTP);  // stops here until SIGCONT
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
    return s;
  }();
  return set;
}

bool redrawRequested() { return redrawPending != 0; }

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

// Async-signal-safe: tcsetattr and write only. Leaving the alternate screen
// brings back the attributes saved on entering it; the reset comes after.
void restoreTerminal() {
  if (undo.haveMode) tcsetattr(undo.modeFd, TCSANOW, &undo.mode);
  hideAlternate();
  if (undo.haveAttributes) writeFixed(undo.attributesFd, ResetAttributes, sizeof ResetAttributes - 1);
}

}  // namespace kvl
