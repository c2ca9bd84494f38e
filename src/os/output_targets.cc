#include "os/output_targets.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "os/fd_io.h"
#include "os/signals.h"
#include "os/output_file.h"
#include "os/program_exit.h"

extern char** environ;

namespace kvl {

namespace {

// The output file, locked for this run until closed (see openOutputFile).
class FileSink : public OutputSink {
 public:
  explicit FileSink(const std::string& name) : name_(name) {
    const OpenedOutputFile opened = openOutputFile(name_.c_str());
    fd_ = opened.fd;
    file_ = opened.file;
    regular_ = isRegularFile(fd_);  // once: the file does not change its kind
  }
  ~FileSink() override {
    if (fd_ >= 0) ::close(fd_);
  }
  void write(std::string_view bytes) override {
    if (const int err = writeAll(fd_, bytes, AfterSignal::Finish, regular_)) failWith(exitcode::WriteFailure, name_, err);
  }
  void close() override {
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) failWith(exitcode::WriteFailure, name_, errno);
  }
  std::optional<FileIdentity> file() const override { return file_; }

 private:
  std::string name_;
  int fd_ = -1;
  std::optional<FileIdentity> file_;
  bool regular_ = false;
};

// Standard output as the shell opened it: neither locked nor emptied, and
// left open when the document ends, since kvl did not open it.
class StandardOutputSink : public OutputSink {
 public:
  StandardOutputSink() : file_(outputFileOf(StandardOutput)), regular_(isRegularFile(StandardOutput)) {}
  void write(std::string_view bytes) override {
    if (const int err = writeAll(StandardOutput, bytes, AfterSignal::Finish, regular_))
      failWith(exitcode::WriteFailure, outputName(std::string(StandardOutputName)), err);
  }
  void close() override {}
  std::optional<FileIdentity> file() const override { return file_; }

 private:
  static constexpr int StandardOutput = 1;
  std::optional<FileIdentity> file_;
  bool regular_;
};

// The job's bytes go to the print command's standard input. The command is
// started at the first write, so that closing an unused channel submits
// nothing; closing waits for it and fails when it did.
class PrinterSink : public OutputSink {
 public:
  PrinterSink() : command_(printCommand()) {}
  // A job dropped after a failure: its input ends, and the command is waited
  // for unless a signal ends kvl meanwhile.
  ~PrinterSink() override {
    if (fd_ >= 0) ::close(fd_);
    int status = 0;
    if (pid_ > 0) waitForCommand(pid_, status);
  }
  void write(std::string_view bytes) override {
    if (bytes.empty()) return;
    if (pid_ <= 0) start();
    if (const int err = writeAll(fd_, bytes)) {
      if (err == EPIPE) finish();  // the command stopped reading: report how it ended
      failWith(exitcode::PrinterFailure, command_, err);
    }
  }
  void close() override {
    if (pid_ > 0) finish();
  }

 private:
  void start() {
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0) failWith(exitcode::PrinterFailure, command_, errno);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[0], 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    // The command starts clean: every signal kvl changed back at its default
    // (SIGPIPE above all, or "yes | head" in it would say "Broken pipe"),
    // nothing blocked.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    const sigset_t defaults = signalsChangedByKvl();
    sigset_t noneBlocked;
    sigemptyset(&noneBlocked);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setsigmask(&attributes, &noneBlocked);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    char sh[] = "/bin/sh", dashC[] = "-c";
    std::string command = command_;
    char* argv[] = {sh, dashC, command.data(), nullptr};
    const int err = posix_spawn(&pid_, sh, &actions, &attributes, argv, environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[0]);
    fd_ = pipeFds[1];
    if (err != 0) {
      pid_ = -1;
      failWith(exitcode::PrinterFailure, command_, err);
    }
  }
  // Closes the job's input and waits; a command that failed is an output
  // failure. A signal ends the wait: the command goes on without kvl.
  void finish() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    const pid_t pid = pid_;
    pid_ = -1;
    int status = 0;
    if (const int err = waitForCommand(pid, status)) {
      checkInterrupt();
      failWith(exitcode::PrinterFailure, command_, err);
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return;
    const std::string how = WIFEXITED(status)
                                ? "exit status " + std::to_string(WEXITSTATUS(status))
                                : "signal " + std::to_string(WTERMSIG(status));
    throw ProgramExit{exitcode::PrinterFailure, command_ + ": print command failed (" + how + ")"};
  }

  // Waits for the command to end; 0, or EINTR when a signal came first, or
  // the errno of another failure.
  static int waitForCommand(pid_t pid, int& status) {
    while (!signalPending()) {
      if (waitpid(pid, &status, 0) >= 0) return 0;
      if (errno != EINTR) return errno;
    }
    return EINTR;
  }

  std::string command_;
  pid_t pid_ = -1;
  int fd_ = -1;
};

}  // namespace

std::string printCommand() {
  const char* command = std::getenv(PrintCommandVariable);
  return command != nullptr && *command != '\0' ? command : DefaultPrintCommand;
}

std::string outputName(const std::string& file) { return file == StandardOutputName ? "standard output" : file; }

std::unique_ptr<OutputSink> SystemOutputTargets::open(OutputTarget target, const std::string& file) {
  if (target == OutputTarget::Printer) return std::make_unique<PrinterSink>();
  if (file != StandardOutputName) return std::make_unique<FileSink>(file);
  if (standardOutputClosed_) failWith(exitcode::WriteFailure, outputName(file), EBADF);
  return std::make_unique<StandardOutputSink>();
}

std::optional<FileIdentity> SystemOutputTargets::diskFile(const std::string& file) const {
  if (file != StandardOutputName) return existingOutputFile(file.c_str());
  return standardOutputClosed_ ? std::nullopt : outputFileOf(1);
}

}  // namespace kvl
