#include "platform/output_targets.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/interrupts.h"
#include "platform/output_file.h"
#include "platform/program_exit.h"

extern char** environ;

namespace kvl {

namespace {

// Writes all of bytes to fd; returns 0 or the errno of the failure.
int writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n >= 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
      continue;
    }
    if (errno != EINTR) return errno;
    checkInterrupt();
  }
  return 0;
}

// output.ps, locked for this run until closed (see openOutputFile).
class FileSink : public OutputSink {
 public:
  FileSink() {
    const OpenedOutputFile opened = openOutputFile(DiskFileName);
    fd_ = opened.fd;
    file_ = opened.file;
  }
  ~FileSink() override {
    if (fd_ >= 0) ::close(fd_);
  }
  void write(std::string_view bytes) override {
    if (const int err = writeAll(fd_, bytes)) failWith(exitcode::WriteFailure, DiskFileName, err);
  }
  void close() override {
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) failWith(exitcode::WriteFailure, DiskFileName, errno);
  }
  std::optional<FileIdentity> file() const override { return file_; }

 private:
  int fd_ = -1;
  std::optional<FileIdentity> file_;
};

// The job's bytes go to the print command's standard input. The command is
// started at the first write, so that closing an unused channel submits
// nothing; closing waits for it and fails when it did.
class PrinterSink : public OutputSink {
 public:
  PrinterSink() : command_(printCommand()) {}
  ~PrinterSink() override {
    if (fd_ >= 0) ::close(fd_);
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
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
    char sh[] = "/bin/sh", dashC[] = "-c";
    std::string command = command_;
    char* argv[] = {sh, dashC, command.data(), nullptr};
    const int err = posix_spawn(&pid_, sh, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[0]);
    fd_ = pipeFds[1];
    if (err != 0) {
      pid_ = -1;
      failWith(exitcode::PrinterFailure, command_, err);
    }
  }
  // Closes the job's input and waits; a command that failed is an output failure.
  void finish() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    int status = 0;
    pid_t waited;
    while ((waited = waitpid(pid_, &status, 0)) < 0 && errno == EINTR) {}
    pid_ = -1;
    if (waited < 0) failWith(exitcode::PrinterFailure, command_, errno);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return;
    const std::string how = WIFEXITED(status)
                                ? "exit status " + std::to_string(WEXITSTATUS(status))
                                : "signal " + std::to_string(WTERMSIG(status));
    throw ProgramExit{exitcode::PrinterFailure, command_ + ": print command failed (" + how + ")"};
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

std::unique_ptr<OutputSink> SystemOutputTargets::open(OutputTarget target) {
  if (target == OutputTarget::Printer) return std::make_unique<PrinterSink>();
  return std::make_unique<FileSink>();
}

std::optional<FileIdentity> SystemOutputTargets::diskFile() const { return existingOutputFile(DiskFileName); }

}  // namespace kvl
