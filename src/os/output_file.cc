#include "os/output_file.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <deque>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "os/program_exit.h"
#include "os/scoped_fd.h"

namespace kvl {

namespace {

// Not O_TRUNC: the file is emptied only once the lock is held. Not
// waiting: a FIFO without a reader, or a device, would hold the open.
constexpr int WriteFlags = O_WRONLY | O_CREAT | O_CLOEXEC | O_NONBLOCK;

[[noreturn]] void refuse(const char* name, const char* reason) {
  throw ProgramExit{exitcode::OpenFailure, std::string(name) + ": " + reason};
}

// World-writable and sticky, as /tmp: anyone may put a link there.
bool isSharedFolder(const struct stat& folder) {
  return (folder.st_mode & (S_ISVTX | S_IWOTH)) == (S_ISVTX | S_IWOTH);
}

// A character device (a terminal, /dev/null, /dev/full) does not give back
// what is written to it, so it is not a document that could be listed.
std::optional<FileIdentity> documentIdentity(const struct stat& st) {
  if (S_ISCHR(st.st_mode)) return std::nullopt;
  return identityOf(st);
}

// The path a link leads to, split into its names; an absolute one starts
// with "/".
std::deque<std::string> namesOf(std::string_view path) {
  std::deque<std::string> names;
  if (path.starts_with('/')) names.emplace_back("/");
  for (std::size_t at = 0; at < path.size();) {
    const std::size_t end = std::min(path.find('/', at), path.size());
    if (end > at) names.emplace_back(path.substr(at, end - at));
    at = end + 1;
  }
  return names;
}

// In a shared folder, a regular file or a FIFO that belongs neither to the
// caller nor to the folder's owner was put there by someone else: it is
// not written into (the kernel's protected_regular and protected_fifos).
bool isForeign(const struct stat& folder, const struct stat& st) {
  return isSharedFolder(folder) && (S_ISREG(st.st_mode) || S_ISFIFO(st.st_mode)) && st.st_uid != geteuid() &&
         st.st_uid != folder.st_uid;
}

[[noreturn]] void refuseForeign(const char* name, const struct stat& st) {
  refuse(name, S_ISFIFO(st.st_mode) ? ForeignFifoReason : ForeignFileReason);
}

// Before the open: an existing entry at name in folderFd.
void refuseForeignFile(int folderFd, const char* entry, const char* name) {
  struct stat folder {}, st {};
  if (fstat(folderFd, &folder) != 0 || fstatat(folderFd, entry, &st, AT_SYMLINK_NOFOLLOW) != 0) return;
  if (isForeign(folder, st)) refuseForeign(name, st);
}

// After it: the file opened, should it have been put in place meanwhile.
void refuseForeignOpened(int folderFd, int fd, const char* name) {
  struct stat folder {}, st {};
  if (fstat(folderFd, &folder) != 0 || fstat(fd, &st) != 0) return;
  if (isForeign(folder, st)) refuseForeign(name, st);
}

// Opens name in folder for writing as the kernel does with protected
// symlinks on: each symbolic link met on the way, the one named as the output
// and any it leads to, is followed only when it does not lie in a shared
// folder, or its owner is the caller or that folder's owner. Nobody else can
// remove or rename such a link there (the sticky bit), and every step opens
// with O_NOFOLLOW, so no link can be slipped in between a check and an open.
int openFollowingTrustedLinks(int folderFd, const char* name) {
  constexpr int MostLinks = 40;  // as the kernel's limit, then ELOOP
  ScopedFd folder(::fcntl(folderFd, F_DUPFD_CLOEXEC, 0));
  std::deque<std::string> names = namesOf(name);
  int links = 0;
  while (!names.empty()) {
    const std::string next = std::move(names.front());
    names.pop_front();
    const bool last = names.empty();
    if (next == "/") {
      folder.reset(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
      continue;
    }
    if (last) refuseForeignFile(folder.get(), next.c_str(), name);
    const int fd = last ? ::openat(folder.get(), next.c_str(), WriteFlags | O_NOFOLLOW, 0666)
                        : ::openat(folder.get(), next.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0 && last) {
      // Something put in place between the look and the open is caught here.
      ScopedFd opened(fd);
      refuseForeignOpened(folder.get(), opened.get(), name);
      return opened.release();
    }
    // A link stops O_NOFOLLOW with ELOOP (ENOTDIR on the way), or with
    // EACCES where the kernel refuses another's link in a sticky folder.
    if (fd >= 0) {
      if (last) return fd;
      folder.reset(fd);
      continue;
    }
    const int err = errno;
    struct stat link {}, here {};
    if (fstatat(folder.get(), next.c_str(), &link, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISLNK(link.st_mode) ||
        fstat(folder.get(), &here) != 0) {
      errno = err;  // no link (or it went while being looked at): the open's own failure
      return -1;
    }
    if (isSharedFolder(here) && link.st_uid != geteuid() && link.st_uid != here.st_uid) refuse(name, SharedLinkReason);
    if (++links > MostLinks) {
      errno = ELOOP;
      return -1;
    }
    std::string target(PATH_MAX, '\0');
    const ssize_t length = readlinkat(folder.get(), next.c_str(), target.data(), target.size());
    if (length < 0) return -1;
    target.resize(static_cast<std::size_t>(length));
    std::deque<std::string> ahead = namesOf(target);
    names.insert(names.begin(), ahead.begin(), ahead.end());
  }
  errno = EISDIR;  // a name that ends in a folder
  return -1;
}

}  // namespace

OpenedOutputFile openOutputFile(const char* name) {
  const ScopedFd folderFd(::open(".", O_PATH | O_DIRECTORY | O_CLOEXEC));
  struct stat folder {};
  if (folderFd.get() < 0 || fstat(folderFd.get(), &folder) != 0) failWith(exitcode::OpenFailure, name, errno);
  ScopedFd fd(openFollowingTrustedLinks(folderFd.get(), name));
  if (fd.get() < 0 && errno == ENXIO) refuse(name, NoReaderReason);  // a FIFO nobody reads
  if (fd.get() < 0) failWith(exitcode::OpenFailure, name, errno);
  if (isatty(fd.get()) == 1) refuse(name, TerminalReason);
  // Opened without waiting; written as any file is.
  if (const int flags = fcntl(fd.get(), F_GETFL); flags < 0 || fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0)
    failWith(exitcode::OpenFailure, name, errno);
  struct stat st {};
  if (fstat(fd.get(), &st) != 0) failWith(exitcode::OpenFailure, name, errno);
  if (S_ISREG(st.st_mode)) {
    // A file system without locks leaves the file unlocked, as it always was.
    if (flock(fd.get(), LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) refuse(name, InUseReason);
    // Emptying an empty file would still have the file system write it
    // back in full when it is closed.
    if (st.st_size != 0 && ftruncate(fd.get(), 0) != 0) failWith(exitcode::OpenFailure, name, errno);
  }
  return OpenedOutputFile{fd.release(), documentIdentity(st)};
}

std::optional<FileIdentity> existingOutputFile(const char* name) {
  struct stat st {};
  if (stat(name, &st) != 0) return std::nullopt;
  return documentIdentity(st);
}

std::optional<FileIdentity> outputFileOf(int fd) {
  struct stat st {};
  if (fstat(fd, &st) != 0) return std::nullopt;
  return documentIdentity(st);
}

}  // namespace kvl
