// The one output text stream of the run, bound to the disk file or the printer.
#pragma once

#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "os/services.h"

namespace kvl {

// Buffered; every line written ends in CR LF. After a failed write the
// channel drops what it holds and writes nothing more (the failure has
// already ended the program).
class OutputChannel {
 public:
  explicit OutputChannel(OutputTargets& targets);

  void open(OutputTarget target, const std::string& file, const PrintJob& job = {});  // creates or empties a disk file
  // Opens the channel on a sink of the caller's, which takes what is written out.
  void open(std::unique_ptr<OutputSink> sink);
  void close();           // writes out what is pending; no-op when not open
  // Closes without writing out what is pending: a print job that was never
  // started is not submitted.
  void discard();
  bool isOpen() const { return sink_ != nullptr; }
  OutputTarget target() const { return target_; }
  // The file written while open; none for the printer.
  std::optional<FileIdentity> file() const { return sink_ ? sink_->file() : std::nullopt; }
  // The file a disk open of file would write, when it exists now.
  std::optional<FileIdentity> diskFile(const std::string& file) const { return targets_.diskFile(file); }

  void write(std::string_view text) {
    std::memcpy(room(text.size()), text.data(), text.size());
    used_ += text.size();
  }
  void write(char c) {
    *room(1) = c;
    ++used_;
  }
  void endLine() {
    write(std::string_view("\r\n", 2));
    flushWhenFull();
  }
  // Writes out the pending text once it fills a write.
  void flushWhenFull() {
    if (used_ >= FlushThreshold) flush();
  }
  void writeLine(std::string_view text) {
    write(text);
    endLine();
  }
  void flush();

  // Space for n more bytes after the pending text, for writers that build a
  // line in place; advance(k) then keeps the first k of them. Neither
  // writes anything out.
  char* room(std::size_t n) {
    if (capacity_ - used_ < n) grow(n);
    return data_.get() + used_;
  }
  void advance(std::size_t k) { used_ += k; }

 private:
  static constexpr std::size_t FlushThreshold = 1 << 17;
  void grow(std::size_t n);
  OutputTargets& targets_;
  std::unique_ptr<OutputSink> sink_;
  OutputTarget target_ = OutputTarget::Disk;
  // Pending text: a plain block rather than a string, so that the many
  // short writes of a line are a copy each and nothing more.
  std::unique_ptr<char[]> data_;
  std::size_t capacity_ = 0;
  std::size_t used_ = 0;
};

}  // namespace kvl
