// The output file (output.ps or the one the command line names) opened for
// one writer at a time, and never through a link that someone else planted
// in a shared folder.
#pragma once

#include <optional>

#include "os/file_identity.h"

namespace kvl {

struct OpenedOutputFile {
  int fd = -1;                        // write only, close-on-exec; the caller closes it
  std::optional<FileIdentity> file;   // as OutputSink::file reports it
};

// Opens name in the working directory for writing, created when missing,
// and empties it once it is known to be kvl's alone:
// - a regular file is locked (flock, exclusive) before it is emptied; when
//   another kvl holds the lock nothing is touched ("NAME: in use by another
//   kvl"). The lock lasts until the descriptor is closed, so a run that
//   closes its document before opening it again keeps working.
// - in a world-writable sticky folder (/tmp) a symbolic link is followed
//   only when it belongs to the user running kvl or to the folder's owner,
//   the kernel's protected_symlinks rule ("NAME: not following a symbolic
//   link in a shared folder"). Elsewhere links are followed.
// - there, too, an existing regular file or FIFO is written into only when
//   it belongs to the user or to the folder's owner, the kernel's
//   protected_regular and protected_fifos rules ("NAME: not writing into
//   another user's file in a shared folder"), looked at before the open
//   and again after it.
// - devices and FIFOs are opened as they are: neither locked nor emptied.
//   Nothing waits in the open: a FIFO without a reader is refused ("NAME:
//   a FIFO that nobody reads"); the writes then wait as they do on a pipe.
// - a terminal is refused: the document's bytes would reach it raw.
// Failures throw ProgramExit with exitcode::OpenFailure.
OpenedOutputFile openOutputFile(const char* name);

// The identity of name as openOutputFile would write it, when it exists now
// and is not a character device.
std::optional<FileIdentity> existingOutputFile(const char* name);
// The same for what the open descriptor fd writes.
std::optional<FileIdentity> outputFileOf(int fd);

// Texts of the refusals, without "kvl: NAME: ".
constexpr const char* InUseReason = "in use by another kvl";
constexpr const char* SharedLinkReason = "not following a symbolic link in a shared folder";
constexpr const char* ForeignFileReason = "not writing into another user's file in a shared folder";
constexpr const char* ForeignFifoReason = "not writing into another user's FIFO in a shared folder";
constexpr const char* NoReaderReason = "a FIFO that nobody reads; start its reader first";
constexpr const char* TerminalReason = "a terminal; send the document to a file or a pipe";

}  // namespace kvl
