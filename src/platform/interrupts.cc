#include "platform/interrupts.h"

#include <cerrno>
#include <csignal>
#include <unistd.h>

#include "platform/program_exit.h"

namespace kvl {

namespace {
// Signal handlers can reach only static storage: this is the one place the
// program keeps process-wide state.
volatile std::sig_atomic_t pendingSignal = 0;
struct TerminalUndo {
  volatile std::sig_atomic_t haveMode = 0;
  int modeFd = -1;
  termios mode{};
  volatile std::sig_atomic_t haveAttributes = 0;
  int attributesFd = -1;
  volatile std::sig_atomic_t haveWorkingMode = 0;  // the mode kvl works in, for after a stop
  termios workingMode{};
} undo;

constexpr char ResetAttributes[] = "\033[0m";

extern "C" void onSignal(int sig) {
  restoreTerminal();
  if (pendingSignal != 0) {
    std::signal(sig, SIG_DFL);
    std::raise(sig);
    return;
  }
  pendingSignal = sig;
}
void installStopHandler();

// Ctrl-Z: give the shell its terminal back while stopped, take ours again on
// continuing.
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
  if (undo.haveMode && undo.haveWorkingMode) tcsetattr(undo.modeFd, TCSANOW, &undo.workingMode);
  errno = savedErrno;
}

void installStopHandler() {
  struct sigaction action {};
  action.sa_handler = onStop;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGTSTP, &action, nullptr);
}
}  // namespace

void installSignalHandlers() {
  struct sigaction action {};
  action.sa_handler = onSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: blocking reads return EINTR and look at the flag
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaction(sig, &action, nullptr);
  std::signal(SIGPIPE, SIG_IGN);
  installStopHandler();
}

void checkInterrupt() {
  if (const int sig = pendingSignal; sig != 0) throw ProgramExit{128 + sig, "", sig};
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

// Async-signal-safe: tcsetattr and write only.
void restoreTerminal() {
  if (undo.haveMode) tcsetattr(undo.modeFd, TCSANOW, &undo.mode);
  if (undo.haveAttributes) {
    ssize_t ignored = write(undo.attributesFd, ResetAttributes, sizeof ResetAttributes - 1);
    (void)ignored;
  }
}

}  // namespace kvl
