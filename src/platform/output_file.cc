#include "platform/output_file.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/program_exit.h"
#include "platform/scoped_fd.h"

namespace kvl {

namespace {

// Not O_TRUNC: the file is emptied only once the lock is held.
constexpr int WriteFlags = O_WRONLY | O_CREAT | O_CLOEXEC;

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

// In a shared folder: the link is opened only when its owner is the caller
// or the folder's owner. Nobody else can remove or rename such a link there
// (the sticky bit), so it cannot change between the check and the open.
int openInSharedFolder(int folderFd, const struct stat& folder, const char* name) {
  const int fd = ::openat(folderFd, name, WriteFlags | O_NOFOLLOW, 0666);
  // A link stops O_NOFOLLOW with ELOOP, or with EACCES where the kernel
  // also refuses to create through another's link in a sticky folder.
  if (fd >= 0 || (errno != ELOOP && errno != EACCES)) return fd;
  const int err = errno;
  struct stat link {};
  if (fstatat(folderFd, name, &link, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISLNK(link.st_mode)) {
    errno = err;  // no link (or it went while being looked at): the open's own failure
    return -1;
  }
  if (link.st_uid != geteuid() && link.st_uid != folder.st_uid) refuse(name, SharedLinkReason);
  return ::openat(folderFd, name, WriteFlags, 0666);
}

}  // namespace

OpenedOutputFile openOutputFile(const char* name) {
  const ScopedFd folderFd(::open(".", O_PATH | O_DIRECTORY | O_CLOEXEC));
  struct stat folder {};
  if (folderFd.get() < 0 || fstat(folderFd.get(), &folder) != 0) failWith(exitcode::OpenFailure, name, errno);
  ScopedFd fd(isSharedFolder(folder) ? openInSharedFolder(folderFd.get(), folder, name)
                                     : ::openat(folderFd.get(), name, WriteFlags, 0666));
  if (fd.get() < 0) failWith(exitcode::OpenFailure, name, errno);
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

}  // namespace kvl
