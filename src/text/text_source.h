// Where a listing's text comes from: blocks of characters, marked, and the
// lines in them. A line inside a block is found here, without a call
// through the interface; what lies across blocks, and the blocks
// themselves, are the reader's.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

#include "text/byte_scan.h"
#include "text/text_encoding.h"

namespace kvl {

// One line as the listing reads it, with the marks of its bytes: bit
// offset + i of marks tells text[i]. Valid until the next call on the
// source. ScanSlack bytes after the text can be read.
struct InputLine {
  std::string_view text;
  const ByteMarks* marks;
  std::size_t offset;
  // The glyph page of each character (0: the fonts' encoding), or null
  // when every one is of the fonts' encoding.
  const std::uint8_t* pages = nullptr;
};

// Where a Ctrl-Z ended the input with text after it: the line it stands
// on, 1-based, and the lines after it that were not listed (the rest of
// its own line counting as one when it holds anything); no count for an
// input that is read once, whose rest was not read.
struct CtrlZStop {
  std::int64_t line = 0;
  std::optional<std::int64_t> linesAfter;
};

// Lines end at CR LF, a lone LF or a lone CR; Ctrl-Z ends the text.
// Lengths and capacities count characters, which are bytes unless the
// encoding is Utf8.
class TextSource {
 public:
  virtual ~TextSource() = default;

  // How the bytes became the characters of the blocks.
  InputEncoding encoding() const { return encoding_; }
  // Where the characters beyond the fonts' encoding are placed (a paged
  // table, PagedTableSize entries, and what places those it lacks), so
  // that a name printed with the text draws as its characters do; null
  // for none.
  const std::uint16_t* pagedTable() const { return pagedTable_; }
  CharacterPlacer* placer() const { return placer_; }

  // True when only Ctrl-Z or nothing is left. A failed read ends the
  // program (the reader throws).
  bool atEnd() {
    if (pos_ < len_ && !ended_) [[likely]]
      return text_[pos_] == CtrlZ ? (ended_ = true) : false;
    return atEndOfBlock();
  }

  // The next line without its line end, in the fonts' encoding: at most
  // capacity characters are kept, the rest of a longer line is skipped. At
  // the end of the text: an empty line. A line inside one block is a view
  // of it.
  InputLine nextLine(std::size_t capacity) {
    if (pos_ < len_ && !ended_) [[likely]] {
      const std::size_t start = pos_;
      const std::size_t end = marks_.next(ByteKind::LineEnd, start, len_);
      if (end < len_) [[likely]] {
        passLineEnd(end);
        return {std::string_view(text_ + start, std::min(end - start, capacity)), &marks_, start,
                pages_ != nullptr ? pages_ + start : nullptr};
      }
    }
    readAcrossBlocks(capacity);
    return across_;
  }

  // Once the text has ended: where a Ctrl-Z ended it early, when text
  // (anything but line ends and more Ctrl-Z bytes) follows the Ctrl-Z.
  // REQUIRES: atEnd() has answered true.
  virtual std::optional<CtrlZStop> textAfterCtrlZ() = 0;

 protected:
  static constexpr char CtrlZ = 26;
  explicit TextSource(ByteMarks marks) : marks_(std::move(marks)) {}
  TextSource(TextSource&&) noexcept = default;
  TextSource& operator=(TextSource&&) noexcept = default;

  // atEnd past the block's end: reads the next one.
  virtual bool atEndOfBlock() = 0;
  // nextLine of a line that the block does not hold whole, into across_
  // (kept out of the return, so that the common line stays in registers).
  virtual void readAcrossBlocks(std::size_t capacity) = 0;
  InputLine across_{};

  // Steps past the line end at text_[end]; a Ctrl-Z is not passed but ends
  // the text.
  void passLineEnd(std::size_t end) {
    const char stop = text_[end];
    if (stop == CtrlZ) {
      pos_ = end;
      ended_ = true;
      return;
    }
    pos_ = end + 1;
    ++lineEnds_;
    if (stop != '\r') return;
    if (pos_ < len_) pos_ += text_[pos_] == '\n';
    else lfMayFollow_ = true;  // the LF of a CR LF split by the block end
  }

  // The block being read: its characters and their marks.
  ByteMarks marks_;           // of text_[0, len_)
  const char* text_ = nullptr;
  const std::uint8_t* pages_ = nullptr;  // the glyph pages of text_, null when all are 0
  std::size_t pos_ = 0;
  std::size_t len_ = 0;
  bool ended_ = false;  // a Ctrl-Z was reached; pos_ is at it
  std::int64_t lineEnds_ = 0;  // passed since reading started
  bool lfMayFollow_ = false;  // a CR ended the last block: an LF at the next start is its
  InputEncoding encoding_ = InputEncoding::Bytes;
  const std::uint16_t* pagedTable_ = nullptr;
  CharacterPlacer* placer_ = nullptr;
};

}  // namespace kvl
