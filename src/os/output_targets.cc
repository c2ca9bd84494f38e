#include "os/output_targets.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <iterator>

#include "os/fd_io.h"
#include "os/signals.h"
#include "os/output_file.h"
#include "os/program_exit.h"
#include "os/scoped_fd.h"
#include "os/spawn.h"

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

// What a print command says on its standard error is kept up to this
// many bytes; the rest is read and dropped, so that it never waits on kvl.
constexpr std::size_t KeptCommandErrors = 4096;

constexpr std::string_view NotReadWhole = "print command ended without reading the whole job";

// The first line of text that is not blank, without its line end.
std::string firstLine(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = std::min(text.find('\n', at), text.size());
    std::string_view line = text.substr(at, end - at);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (line.find_first_not_of(" \t") != std::string_view::npos) return std::string(line);
    at = end + 1;
  }
  return {};
}

}  // namespace

// The job's bytes go to the print command's standard input; what it writes
// on its standard error is collected, never shown on the screen, and passed
// on as Diagnostics::relay when the job ends. The command is started at the
// first write, so that closing an unused channel submits nothing; closing
// waits for it and fails when it failed or did not read the whole job: kvl
// keeps a read end of the job's pipe, so the pipe never breaks and the
// bytes left in it can be counted once the command has ended.
class SystemOutputTargets::PrinterSink : public OutputSink {
 public:
  // open: where the targets keep the open job, cleared when it goes.
  PrinterSink(std::string command, Diagnostics* diagnostics, PrintJob job, PrinterSink*& open)
      : command_(std::move(command)), diagnostics_(diagnostics), printJob_(std::move(job)), open_(open) {
    open_ = this;
  }
  // A job dropped after a failure: its input and standard error end, and
  // the command is waited for unless a signal ends kvl meanwhile.
  ~PrinterSink() override {
    if (open_ == this) open_ = nullptr;
    job_.reset(-1);
    jobReader_.reset(-1);
    errors_.reset(-1);
    int status = 0;
    if (pid_ > 0 && !ended_) waitForCommand(pid_, status);
  }
  void write(std::string_view bytes) override {
    if (failed_) throw *failed_;  // the command has gone: no new job starts
    if (bytes.empty()) return;
    if (pid_ <= 0) start();
    while (!bytes.empty()) {
      const ssize_t n = ::write(job_.get(), bytes.data(), bytes.size());
      if (n > 0) {
        bytes.remove_prefix(static_cast<std::size_t>(n));
        continue;
      }
      if (n < 0 && errno == EINTR) {
        checkInterrupt();
        continue;
      }
      if (n < 0 && errno != EAGAIN) failWith(exitcode::PrinterFailure, command_, errno);
      // The pipe is full: wait until the command takes more of the job or
      // ends; one that ended has left the rest of its job unread.
      await(true);
      if (ended_) {
        finish();
        throw ProgramExit{exitcode::PrinterFailure, command_ + ": " + std::string(NotReadWhole)};
      }
    }
  }
  void close() override {
    if (pid_ > 0) finish();
  }

  // A command that has ended while its job is still being written cannot
  // have read it whole: its failure, once, as the end of the job would
  // report it; none while it runs.
  std::optional<ProgramExit> endedEarly() {
    if (pid_ <= 0 || failed_) return std::nullopt;
    readErrors();
    if (!ended_) {
      if (waitpid(pid_, &status_, WNOHANG) != pid_) return std::nullopt;
      ended_ = true;
    }
    ProgramExit failure{exitcode::PrinterFailure, command_ + ": " + std::string(NotReadWhole)};
    try {
      finish();
    } catch (const ProgramExit& said) {
      failure = said;
    }
    failed_ = failure;
    return failure;
  }

 private:
  void start() {
    if (command_.find_first_not_of(" \t\n") == std::string::npos)
      throw ProgramExit{exitcode::PrinterFailure,
                        std::string(PrintCommandVariable) + " is blank: there is no command to print with"};
    int jobPipe[2], errorPipe[2];
    if (pipe2(jobPipe, O_CLOEXEC) != 0) failWith(exitcode::PrinterFailure, command_, errno);
    ScopedFd jobReader(jobPipe[0]);
    job_.reset(jobPipe[1]);
    if (pipe2(errorPipe, O_CLOEXEC) != 0) failWith(exitcode::PrinterFailure, command_, errno);
    errors_.reset(errorPipe[0]);
    const ScopedFd errorWriter(errorPipe[1]);
    // The title and sides reach the shell as variables, never as its text.
    std::string shellCommand = command_;
    if (command_ == DefaultPrintCommand) {
      shellCommand += " -t \"$KVL_TITLE\"";
      if (!printJob_.sides.empty()) shellCommand += " -o sides=\"$KVL_SIDES\"";
    }
    const std::vector<std::string> environment = {std::string(TitleVariable) + "=" + printJob_.title,
                                                  std::string(SidesVariable) + "=" + printJob_.sides};
    const int err =
        spawnClean({"/bin/sh", "-c", shellCommand}, jobReader.get(), -1, errorWriter.get(), pid_, environment);
    if (err != 0) {
      pid_ = -1;
      failWith(exitcode::PrinterFailure, command_, err);
    }
    jobReader_ = std::move(jobReader);
    ended_ = false;
    said_.clear();
    // kvl's ends never wait: a full pipe waits in await, where the
    // command's standard error is read and its end is seen.
    fcntl(job_.get(), F_SETFL, fcntl(job_.get(), F_GETFL) | O_NONBLOCK);
    fcntl(errors_.get(), F_SETFL, fcntl(errors_.get(), F_GETFL) | O_NONBLOCK);
#ifdef SYS_pidfd_open
    exitWatch_.reset(static_cast<int>(syscall(SYS_pidfd_open, pid_, 0)));
#endif
  }

  // Waits until the job's pipe has room (forRoom), the command writes on
  // its standard error, or it ends; then reads what it wrote and reaps it
  // when it ended. A signal ends the wait (ProgramExit).
  void await(bool forRoom) {
    pollfd fds[] = {{forRoom ? job_.get() : -1, POLLOUT, 0}, {errors_.get(), POLLIN, 0}, {exitWatch_.get(), POLLIN, 0}};
    // Without a descriptor for its end the command is looked at now and then.
    constexpr int LookAgainMs = 50;
    waitForAny(fds, std::size(fds), exitWatch_.get() < 0 ? LookAgainMs : -1, false);
    readErrors();
    if (ended_) return;
    const pid_t reaped = waitpid(pid_, &status_, WNOHANG);
    if (reaped == pid_) ended_ = true;
    else if (reaped < 0 && errno != EINTR) failWith(exitcode::PrinterFailure, command_, errno);
  }

  // What the command has written on its standard error so far; at its end
  // the pipe is closed.
  void readErrors() {
    while (errors_.get() >= 0) {
      char block[4096];
      const ssize_t n = ::read(errors_.get(), block, sizeof block);
      if (n > 0) {
        said_.append(block, std::min(static_cast<std::size_t>(n), KeptCommandErrors - std::min(KeptCommandErrors, said_.size())));
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n == 0 || errno != EAGAIN) errors_.reset(-1);
      return;
    }
  }

  // Ends the job's input and waits for the command, reading its standard
  // error meanwhile; a command that failed, or ended with bytes of its job
  // still in the pipe, is an output failure. A signal ends the wait: the
  // command goes on without kvl.
  void finish() {
    job_.reset(-1);
    while (!ended_) await(false);
    readErrors();  // what it wrote before it ended; a child of it that holds on is not waited for
    errors_.reset(-1);
    int unread = 0;
    if (ioctl(jobReader_.get(), FIONREAD, &unread) != 0) unread = 0;
    jobReader_.reset(-1);
    exitWatch_.reset(-1);
    pid_ = -1;
    if (diagnostics_ != nullptr && !said_.empty()) diagnostics_->relay(said_);
    const bool succeeded = WIFEXITED(status_) && WEXITSTATUS(status_) == 0;
    if (succeeded && unread == 0) return;
    const std::string how = !succeeded            ? WIFEXITED(status_) ? "exit status " + std::to_string(WEXITSTATUS(status_))
                                                                         : "signal " + std::to_string(WTERMSIG(status_))
                            : "job not read whole";
    const std::string said = firstLine(said_);
    const std::string message = succeeded ? command_ + ": " + std::string(NotReadWhole)
                                          : command_ + ": print command failed (" + how + ")";
    throw ProgramExit{exitcode::PrinterFailure, message, 0, said.empty() ? "" : said + " (" + how + ")"};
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
  Diagnostics* diagnostics_;
  PrintJob printJob_;
  pid_t pid_ = -1;
  ScopedFd job_;        // the write end of the job's pipe
  ScopedFd jobReader_;  // kvl's read end of it, never read
  ScopedFd errors_;     // the read end of the command's standard error
  ScopedFd exitWatch_;  // readable once the command has ended (a pidfd); -1 where the kernel has none
  std::string said_;    // the first KeptCommandErrors bytes of its standard error
  bool ended_ = false;  // the command has ended and been reaped, with status_
  int status_ = 0;
  PrinterSink*& open_;
  std::optional<ProgramExit> failed_;  // found by endedEarly
};

std::string printCommandOf(const char* value) {
  return value != nullptr && *value != '\0' ? value : DefaultPrintCommand;
}

std::string outputName(const std::string& file) { return file == StandardOutputName ? "standard output" : file; }

std::unique_ptr<OutputSink> SystemOutputTargets::open(OutputTarget target, const std::string& file, const PrintJob& job) {
  if (target == OutputTarget::Printer) return std::make_unique<PrinterSink>(printCommand_, commandErrors_, job, printJob_);
  if (file != StandardOutputName) {
    auto sink = std::make_unique<FileSink>(file);
    fifoWriter_.reset(-1);
    return sink;
  }
  if (standardOutputClosed_) failWith(exitcode::WriteFailure, outputName(file), EBADF);
  return std::make_unique<StandardOutputSink>();
}

std::optional<ProgramExit> SystemOutputTargets::endedPrintJob() {
  return printJob_ != nullptr ? printJob_->endedEarly() : std::nullopt;
}

std::optional<std::string> SystemOutputTargets::unwritableFile(const std::string& file) const {
  if (file == StandardOutputName) return std::nullopt;
  fifoWriter_.reset(-1);
  struct stat st {};
  if (::stat(file.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return file + ": " + std::strerror(EISDIR);
    if (S_ISFIFO(st.st_mode)) {
      // Only a reader lets a FIFO open without waiting.
      const int fd = ::open(file.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
      if (fd < 0) return file + ": " + (errno == ENXIO ? std::string(NoReaderReason) : std::strerror(errno));
      fifoWriter_.reset(fd);
      return std::nullopt;
    }
    if (S_ISREG(st.st_mode) && access(file.c_str(), W_OK) != 0) return file + ": " + std::strerror(errno);
    return std::nullopt;
  }
  const std::size_t slash = file.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : file.substr(0, slash);
  if (::stat(folder.c_str(), &st) != 0) return file + ": " + std::strerror(errno);
  if (!S_ISDIR(st.st_mode)) return file + ": " + std::strerror(ENOTDIR);
  if (access(folder.c_str(), W_OK) != 0) return file + ": " + std::strerror(errno);  // it could not be created
  return std::nullopt;
}

std::string printJobDestination(std::string_view command) {
  if (command != DefaultPrintCommand) return "print job to " + std::string(command);
  for (const char* variable : {"LPDEST", "PRINTER"}) {  // in the order lp reads them
    const char* queue = std::getenv(variable);
    if (queue != nullptr && *queue != '\0') return "print job on queue " + std::string(queue);
  }
  return "print job on the default queue";
}

std::optional<FileIdentity> SystemOutputTargets::diskFile(const std::string& file) const {
  if (file != StandardOutputName) return existingOutputFile(file.c_str());
  return standardOutputClosed_ ? std::nullopt : outputFileOf(1);
}

}  // namespace kvl
