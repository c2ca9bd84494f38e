// A text file read line by line in large blocks. Bytes pass as they are, or
// the text is decoded into the listing fonts' encoding (setEncoding); a line
// ends at CR LF, a lone LF or a lone CR; Ctrl-Z ends the input.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "text/byte_scan.h"
#include "os/file_identity.h"
#include "os/scoped_fd.h"
#include "text/text_encoding.h"
#include "text/text_source.h"

namespace kvl {

class InputFile final : public TextSource {
 public:
  // Bytes per read: the kernel copies a block this size at cache speed,
  // larger ones cost several times more per byte.
  static constexpr std::size_t BlockSize = 1 << 16;

  // blockSize: bytes per read, BlockSize but in tests of block boundaries;
  // method: the instructions its scans use (the same lines from each).
  explicit InputFile(std::size_t blockSize = BlockSize, ScanMethod method = ScanMethod::Widest);
  // A moved vector keeps its storage, so text_ stays valid in the new owner.
  InputFile(InputFile&& other) noexcept = default;
  InputFile& operator=(InputFile&& other) noexcept = default;

  // How open takes a FIFO that nobody writes to yet.
  enum class FifoWait {
    ForWriter,  // open waits until a writer opens it (a script's writer may come later)
    None,       // open returns at once; with no writer by the first read the input is empty
  };

  // Opens name, whole and as given (up to the system's path limit), for
  // reading from its start; returns 0 or the errno of the failure. A
  // directory does not open (EISDIR), nor a name holding a NUL byte (ENOENT:
  // no file can have it).
  int open(const std::string& name, FifoWait fifoWait = FifoWait::ForWriter);
  // Opens standard input (a copy of its descriptor), named "standard
  // input" in failures; returns 0 or the errno of the failure.
  int openStandardInput();
  // Closes the input and gives back the memory of its blocks.
  void close();

  // What open opened, by device and inode; kept after makeRereadable. None
  // when nothing is open.
  const std::optional<FileIdentity>& file() const { return file_; }
  // Whether the input is a terminal, whose lines come as they are typed.
  bool isTerminal() const;
  // When what open opened was last modified, in seconds since 1970; kept
  // after makeRereadable. None when nothing is open.
  std::optional<long long> modifiedAt() const { return modifiedAt_; }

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

  // Whether rewind can start the input again.
  bool isRereadable() const { return regular_; }
  // Whether what open opened gives its text only once (a pipe, a FIFO, a
  // terminal), also once makeRereadable has copied it.
  bool isReadOnce() const { return readOnce_; }
  // Gives back the memory of the blocks read until the next read, which
  // starts again from the start of the input, wherever a reader of the same
  // open file (standard input named twice) left its offset: many files
  // waiting to be listed then hold a descriptor each, not their blocks.
  // REQUIRES: isRereadable().
  void setAside();

  // The block read last, from where reading stands to its end, in the
  // fonts' encoding: after the first read, the start of the text.
  std::string_view block() const {
    return text_ == nullptr || ended_ ? std::string_view() : std::string_view(text_ + pos_, len_ - pos_);
  }

  // Lengths and capacities below count characters, which are bytes unless
  // the encoding is Utf8; in Utf8 a byte order mark at the start of the file
  // is skipped. Bytes until set.
  void setEncoding(InputEncoding encoding) { encoding_ = encoding; }
  // In Utf8, the places of the characters beyond the fonts' encoding that
  // further encodings of the fonts draw (PagedTableSize entries; none
  // until set): lines give their pages.
  void setPagedTable(const std::uint16_t* paged) { pagedTable_ = paged_ = paged; }
  // The places of the characters no glyph page holds, given as they are
  // read (fallback faces): its table replaces the paged one.
  void setPlacer(CharacterPlacer* placer) {
    placer_ = placer;
    pagedTable_ = paged_ = placer != nullptr ? placer->table() : paged_;
  }

  // Once the input has ended: where a Ctrl-Z ended it early, when text
  // (anything but line ends and more Ctrl-Z bytes) follows the Ctrl-Z;
  // nothing at the physical end, nor for the DOS end of file (a Ctrl-Z
  // last, or followed by line ends only). Reads a file that can be read
  // again to its end; of a pipe or a terminal only the block already read
  // is looked at, since reading on could wait for ever. Read failures
  // throw ProgramExit. REQUIRES: atEnd() has answered true.
  std::optional<CtrlZStop> textAfterCtrlZ() override;

  // Places ahead, with the placer set, every character of the input that
  // the glyph pages lack, and notes the glyph pages the input draws with,
  // when its first BlockSize bytes hold a character of a fallback or
  // carried page (the rest of the input is not read for text that holds
  // none): a document whose setup defines the fonts then knows them all.
  // The reading is left as it is. Read failures throw ProgramExit.
  // REQUIRES: isRereadable().
  void placeAhead();
  // The glyph pages placeAhead found the text drawing with (bit 2 (page -
  // 1) + bold, bold where the text holds an escape, which may switch to
  // the bold font); 0 before it.
  std::uint64_t glyphPagesAhead() const { return glyphPagesAhead_; }
  // More pages to count among them: another text's of the same document.
  void noteGlyphPagesAhead(std::uint64_t pages) { glyphPagesAhead_ |= pages; }
  // Input that is read once (a pipe) is not read ahead: the glyph pages of
  // the block read so far are what the document's setup can know.
  void noteBlockPagesAhead();

  // The characters read since reading started that no font could draw
  // (UTF-8 only; in the other modes none are counted), up to the block
  // where the text ended.
  const MissingGlyphs& missingGlyphs() const { return missing_; }

  // The lines a listing of the input reads, counted from its start without
  // disturbing the reading. Read failures throw ProgramExit.
  // REQUIRES: isRereadable().
  std::int64_t countLines();

  // Reads on, measuring lines as nextLine would, until the end of input, or until a line of
  // enough characters or more; returns the length of the longest line read,
  // at most capacity. Lines are measured from the marks of the line ends
  // alone, none of them taken out.
  std::size_t longestLine(std::size_t capacity, std::size_t enough);

 private:
  // Room before a block for the start of a UTF-8 character that the
  // previous read cut off.
  static constexpr std::size_t Front = MaxUtf8Bytes;

  int adopt(int fd, std::string name);  // fd as the open input; 0 or an errno
  void releaseBlocks();  // the buffers and marks freed until readText needs them
  bool fill();  // false at the physical end of the file
  std::size_t readBlock(char* into);  // 0 at the physical end
  void startReading();      // the buffer state of a fresh start
  void readText();          // the next block into text_, decoded and marked
  std::size_t decodeUtf8(const char* raw, std::size_t n, bool final);  // into decoded_; the characters made
  bool atEndOfBlock() override;
  InputLine lineAcrossBlocks(std::size_t capacity);
  void readAcrossBlocks(std::size_t capacity) override { across_ = lineAcrossBlocks(capacity); }

  ScopedFd fd_;
  std::string name_;
  std::optional<FileIdentity> file_;
  std::optional<long long> modifiedAt_;
  bool regular_ = false;  // fd_ reads a regular file, which can be read again
  bool readOnce_ = false;
  long long start_ = 0;   // where in it the input starts: standard input may be read from further on
  std::size_t blockSize_;
  ScanMethod method_;
  std::vector<char> buffer_;  // Front bytes, a block, ScanSlack bytes
  std::vector<char> decoded_;  // the characters of a UTF-8 block, and ScanSlack bytes
  std::size_t held_ = 0;  // bytes of a cut UTF-8 character kept for the next block
  char heldBytes_[MaxUtf8Bytes] = {};
  bool physicalEnd_ = false;
  bool atStart_ = true;  // nothing has been decoded since reading started
  std::string carry_;  // a line across blocks, and ScanSlack bytes after it
  std::optional<ByteMarks> carryMarks_;  // of carry_
  std::size_t carryCapacity_ = 0;  // of carryMarks_
  MissingGlyphs missing_;
  const std::uint16_t* paged_ = nullptr;
  std::uint64_t glyphPagesAhead_ = 0;
  bool composing_ = false;  // the last block needed composedLatin1FromUtf8: so will this one, likely
  std::vector<std::uint8_t> pageBuffer_;  // the glyph pages of decoded_
  std::vector<std::uint8_t> carryPages_;  // of carry_, when any is not 0
};

}  // namespace kvl
