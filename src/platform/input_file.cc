#include "platform/input_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/byte_scan.h"
#include "platform/interrupts.h"
#include "platform/program_exit.h"

namespace kvl {

namespace {
constexpr char CtrlZ = 26;
}  // namespace

InputFile::InputFile(InputFile&& other) noexcept { *this = std::move(other); }

InputFile& InputFile::operator=(InputFile&& other) noexcept {
  if (this != &other) {
    close();
    fd_ = other.fd_;
    name_ = std::move(other.name_);
    buffer_ = std::move(other.buffer_);
    pos_ = other.pos_;
    len_ = other.len_;
    physicalEnd_ = other.physicalEnd_;
    ended_ = other.ended_;
    encoding_ = other.encoding_;
    raw_ = std::move(other.raw_);
    other.fd_ = -1;
  }
  return *this;
}

InputFile::~InputFile() { close(); }

int InputFile::open(const std::string& name) {
  close();
  int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno;
  struct stat st {};
  if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    return EISDIR;
  }
  fd_ = fd;
  name_ = name;
  buffer_.resize(BlockSize);
  pos_ = len_ = 0;
  physicalEnd_ = ended_ = false;
  return 0;
}

void InputFile::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

bool InputFile::fill() {
  if (pos_ < len_) return true;
  if (physicalEnd_ || fd_ < 0) return false;
  checkInterrupt();
  for (;;) {
    ssize_t n = ::read(fd_, buffer_.data(), buffer_.size());
    if (n > 0) {
      pos_ = 0;
      len_ = static_cast<std::size_t>(n);
      return true;
    }
    if (n == 0) {
      physicalEnd_ = true;
      return false;
    }
    if (errno == EINTR) {
      checkInterrupt();
      continue;
    }
    failWith(exitcode::ReadFailure, name_, errno);
  }
}

bool InputFile::atEnd() {
  if (ended_) return true;
  if (!fill()) return true;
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
      if (stop == '\r' && fill() && buffer_[pos_] == '\n') ++pos_;
    }
    break;
  }
  return length;
}

// In UTF-8 the bytes of capacity characters are read first and decoded
// afterwards, so that the bound counts characters, not bytes.
void InputFile::readLine(std::string& line, std::size_t capacity) {
  if (encoding_ == InputEncoding::Bytes) {
    scanLine(&line, capacity);
    return;
  }
  scanLine(&raw_, capacity * MaxUtf8Bytes);
  latin1FromUtf8(raw_, &line, capacity);
}

std::size_t InputFile::skipLine(std::size_t capacity) {
  if (encoding_ == InputEncoding::Bytes) return scanLine(nullptr, capacity);
  scanLine(&raw_, capacity * MaxUtf8Bytes);
  return latin1FromUtf8(raw_, nullptr, capacity);
}

}  // namespace kvl
