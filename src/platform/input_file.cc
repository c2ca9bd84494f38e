/*
 * Serves lines from a block buffer over one owned descriptor. readLine and skipLine both go
 * through scanLine, which takes its bytes from fill; fill calls readBlock only when pos_ has
 * caught up with len_, and atEnd peeks into the same buffer. Two ends are kept apart: physicalEnd_
 * when a read returns nothing, ended_ when Ctrl-Z is met; startReading clears both. rewind has to
 * seek, so a pipe must go through makeRereadable before its first line is read.
 */
#include "platform/input_file.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/byte_scan.h"
#include "platform/interrupts.h"
#include "platform/program_exit.h"
#include "platform/scoped_fd.h"

namespace kvl {

namespace {
constexpr char CtrlZ = 26;

// $TMPDIR when set and not empty, else /tmp.
std::string temporaryFolder() {
  const char* folder = std::getenv("TMPDIR");
  return folder != nullptr && *folder != '\0' ? folder : "/tmp";
}

// A temporary file without a name, for reading and writing; -1 and errno
// when none can be made.
int openTemporaryFile(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  // Every failure falls through to the named file, so the errno a caller sees is mkostemp's.
  if (fd >= 0) return fd;
  // A file system without O_TMPFILE: a named file, unlinked at once.
  std::string path = folder + "/kvl-XXXXXX";
  // mkostemp writes the chosen name over the X's in path, so unlink below removes the real file.
  const int named = mkostemp(path.data(), O_CLOEXEC);
  if (named >= 0) unlink(path.c_str());
  return named;
}
}  // namespace

// The member initialisers have already set fd_ to -1, so the close inside the assignment closes
// nothing here.
InputFile::InputFile(InputFile&& other) noexcept { *this = std::move(other); }

InputFile& InputFile::operator=(InputFile&& other) noexcept {
  if (this != &other) {
    close();
    fd_ = other.fd_;
    name_ = std::move(other.name_);
    file_ = other.file_;
    regular_ = other.regular_;
    buffer_ = std::move(other.buffer_);
    pos_ = other.pos_;
    len_ = other.len_;
    physicalEnd_ = other.physicalEnd_;
    ended_ = other.ended_;
    atStart_ = other.atStart_;
    encoding_ = other.encoding_;
    raw_ = std::move(other.raw_);
    // Ownership moves with the number: without this the source's destructor would close the
    // descriptor now used here.
    other.fd_ = -1;
  }
  return *this;
}

InputFile::~InputFile() { close(); }

int InputFile::open(const std::string& name) {
  close();
  // c_str() would end the name at the NUL and open another file.
  if (name.find('\0') != std::string::npos) return ENOENT;
  int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno;
  struct stat st {};
  // A failed fstat is tolerated: the file then has no identity and counts as not regular, so
  // makeRereadable will copy it.
  const bool known = fstat(fd, &st) == 0;
  if (known && S_ISDIR(st.st_mode)) {
    ::close(fd);
    return EISDIR;
  }
  fd_ = fd;
  name_ = name;
  if (known) file_ = identityOf(st);
  regular_ = known && S_ISREG(st.st_mode);
  // readBlock asks for buffer_.size() bytes; with an empty buffer read would return 0 and look
  // like the end of the file.
  buffer_.resize(BlockSize);
  startReading();
  return 0;
}

void InputFile::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  file_.reset();
}

void InputFile::startReading() {
  pos_ = len_ = 0;
  physicalEnd_ = ended_ = false;
  atStart_ = true;
}

void InputFile::makeRereadable() {
  if (fd_ < 0 || regular_) return;
  const std::string folder = temporaryFolder();
  const auto fail = [&](int err) {
    throw ProgramExit{exitcode::ReadFailure, name_ + ": copy in " + folder + ": " + std::strerror(err)};
  };
  ScopedFd copy(openTemporaryFile(folder));
  if (copy.get() < 0) fail(errno);
  while (const std::size_t n = readBlock()) {
    // A write may take only part of the block: of 65536 bytes with 40000 written, the next round
    // starts at 40000 and offers 25536.
    for (std::size_t done = 0; done < n;) {
      const ssize_t written = ::write(copy.get(), buffer_.data() + done, n - done);
      if (written >= 0) {
        done += static_cast<std::size_t>(written);
      } else if (errno == EINTR) {
        checkInterrupt();
      } else {
        fail(errno);
      }
    }
  }
  // The writes left the offset at the copy's end. The original is closed only after this succeeds,
  // so a failure up to here leaves fd_ as it was.
  if (lseek(copy.get(), 0, SEEK_SET) != 0) fail(errno);
  ::close(fd_);
  fd_ = copy.release();
  regular_ = true;
  startReading();
}

void InputFile::rewind() {
  if (fd_ < 0) return;
  if (lseek(fd_, 0, SEEK_SET) != 0) failWith(exitcode::ReadFailure, name_, errno);
  startReading();
}

std::size_t InputFile::readBlock() {
  checkInterrupt();
  for (;;) {
    const ssize_t n = ::read(fd_, buffer_.data(), buffer_.size());
    if (n >= 0) return static_cast<std::size_t>(n);
    // EINTR is no failure: checkInterrupt throws if a signal is pending, otherwise the read is
    // tried again.
    if (errno != EINTR) failWith(exitcode::ReadFailure, name_, errno);
    checkInterrupt();
  }
}

bool InputFile::fill() {
  if (pos_ < len_) return true;
  if (physicalEnd_ || fd_ < 0) return false;
  len_ = readBlock();
  pos_ = 0;
  // Once set, fill reads no more until startReading, even from a terminal that could still deliver
  // bytes.
  physicalEnd_ = len_ == 0;
  return !physicalEnd_;
}

bool InputFile::atEnd() {
  if (ended_) return true;
  if (!fill()) return true;
  // Only a peek: the byte stays unread, and ended_ makes later scans return empty lines.
  if (buffer_[pos_] == CtrlZ) ended_ = true;
  return ended_;
}

std::size_t InputFile::scanLine(std::string* line, std::size_t capacity) {
  if (line) line->clear();
  std::size_t length = 0;
  if (ended_) return 0;
  while (fill()) {
    const char* data = buffer_.data();
    std::size_t end = pos_;
    end = findFirstOf3(data, end, len_, '\r', '\n', CtrlZ);
    const std::size_t run = end - pos_;
    // Bytes beyond capacity are still passed over, only not kept. With "ab", CR, LF and capacity
    // 1, "a" is kept, pos_ goes to 2, then past both line end bytes to 4, where the next line
    // starts.
    if (length < capacity) {
      const std::size_t keep = std::min(run, capacity - length);
      if (line) line->append(data + pos_, keep);
      length += keep;
    }
    pos_ = end;
    if (end == len_) continue;  // the line goes on in the next block
    const char stop = data[end];
    if (stop == CtrlZ) {
      ended_ = true;
    } else {
      ++pos_;
      // When CR is the last byte of a block, fill loads the next one and resets pos_ to 0, so an
      // LF there still belongs to this line end. This overwrites what data points to, so data must
      // not be used afterwards.
      if (stop == '\r' && fill() && buffer_[pos_] == '\n') ++pos_;
    }
    break;
  }
  return length;
}

const std::string& InputFile::scanUtf8Line(std::size_t capacity) {
  const bool first = atStart_;
  atStart_ = false;
  // The mark gets room of its own, so it takes none from the first line's text; the exact cut to
  // capacity characters is left to latin1FromUtf8.
  scanLine(&raw_, capacity * MaxUtf8Bytes + (first ? Utf8ByteOrderMark.size() : 0));
  if (first && raw_.starts_with(Utf8ByteOrderMark)) raw_.erase(0, Utf8ByteOrderMark.size());
  return raw_;
}

void InputFile::readLine(std::string& line, std::size_t capacity) {
  if (encoding_ == InputEncoding::Bytes) {
    scanLine(&line, capacity);
    return;
  }
  if (isSingleByte(encoding_)) {
    scanLine(&line, capacity);
    decodeSingleByte(line, encoding_);
    return;
  }
  latin1FromUtf8(scanUtf8Line(capacity), &line, capacity);
}

std::size_t InputFile::skipLine(std::size_t capacity) {
  // In the other encodings one byte is one character, so counting bytes is enough; Utf8 has to be
  // decoded to be measured.
  if (encoding_ != InputEncoding::Utf8) return scanLine(nullptr, capacity);
  return latin1FromUtf8(scanUtf8Line(capacity), nullptr, capacity);
}

}  // namespace kvl
