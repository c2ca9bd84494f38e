// A text file read line by line in large blocks. Bytes pass as they are, or
// the text is decoded into the listing fonts' encoding (setEncoding); a line
// ends at CR LF, a lone LF or a lone CR; Ctrl-Z ends the input.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "platform/file_identity.h"
#include "platform/text_encoding.h"

namespace kvl {

class InputFile {
 public:
  // Bytes per read: the kernel copies a block this size at cache speed,
  // larger ones cost several times more per byte.
  static constexpr std::size_t BlockSize = 1 << 16;

  InputFile() = default;
  InputFile(InputFile&& other) noexcept;
  InputFile& operator=(InputFile&& other) noexcept;
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;
  ~InputFile();

  // Opens name, whole and as given (up to the system's path limit), for
  // reading from its start; returns 0 or the errno of the failure. A
  // directory does not open (EISDIR), nor a name holding a NUL byte (ENOENT:
  // no file can have it).
  int open(const std::string& name);
  void close();

  // What open opened, by device and inode; kept after makeRereadable. None
  // when nothing is open.
  const std::optional<FileIdentity>& file() const { return file_; }

  // Lets the input be read again from its start by rewind. A regular file
  // is left as it is; anything else (a pipe, a FIFO, /dev/stdin, a
  // terminal) is read to its end now into an unlinked temporary file in
  // $TMPDIR or /tmp, which is read from then on and disappears with the
  // descriptor, even on a crash. Read and copy failures throw ProgramExit
  // (exitcode::ReadFailure).
  // REQUIRES: open succeeded and nothing has been read yet.
  void makeRereadable();

  // Starts reading again from the start of the input.
  // REQUIRES: the input is a regular file or makeRereadable was called.
  void rewind();

  // Lengths and capacities below count characters, which are bytes unless
  // the encoding is Utf8; in Utf8 a byte order mark at the start of the file
  // is skipped. Bytes until set.
  void setEncoding(InputEncoding encoding) { encoding_ = encoding; }
  InputEncoding encoding() const { return encoding_; }

  // True when only Ctrl-Z or nothing is left. Read failures throw ProgramExit.
  bool atEnd();

  // The next line without its line end: at most capacity characters are
  // kept, the rest of a longer line is skipped. At the end of input: an
  // empty line.
  void readLine(std::string& line, std::size_t capacity);

  // Like readLine, but only measures: the line's length, at most capacity.
  std::size_t skipLine(std::size_t capacity);

 private:
  bool fill();  // false at the physical end of the file
  std::size_t readBlock();  // into buffer_; 0 at the physical end
  void startReading();      // the buffer state of a fresh start
  std::size_t scanLine(std::string* line, std::size_t capacity);
  // The next line's bytes into raw_, enough for capacity characters, so
  // that the bound counts characters, not bytes.
  const std::string& scanUtf8Line(std::size_t capacity);

  int fd_ = -1;
  std::string name_;
  std::optional<FileIdentity> file_;
  bool regular_ = false;  // fd_ reads a regular file, which can be read again
  std::vector<char> buffer_;
  std::size_t pos_ = 0;
  std::size_t len_ = 0;
  bool physicalEnd_ = false;
  bool ended_ = false;  // a Ctrl-Z was reached
  bool atStart_ = true;  // no line has been read since reading started
  InputEncoding encoding_ = InputEncoding::Bytes;
  std::string raw_;  // a line's bytes before decoding
};

}  // namespace kvl
