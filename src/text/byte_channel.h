// Bytes on their way out, buffered: the pages a listing draws are written
// into one, and whoever owns it says where the bytes go when it is full.
#pragma once

#include <cstring>
#include <memory>
#include <string_view>

namespace kvl {

// Every line written ends in CR LF. The text waits in one plain block, so
// that the many short writes of a line are a copy each and nothing more;
// flush hands it to drain.
class ByteChannel {
 public:
  ByteChannel() { grow(FlushThreshold + 4096); }
  virtual ~ByteChannel() = default;
  ByteChannel(const ByteChannel&) = delete;
  ByteChannel& operator=(const ByteChannel&) = delete;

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
  // Hands the pending text to drain (which may throw; the text is dropped
  // either way).
  void flush();

  // Space for n more bytes after the pending text, for writers that build a
  // line in place; advance(k) then keeps the first k of them. Neither
  // writes anything out.
  char* room(std::size_t n) {
    if (capacity_ - used_ < n) grow(n);
    return data_.get() + used_;
  }
  void advance(std::size_t k) { used_ += k; }

 protected:
  // Takes the pending bytes (not empty).
  virtual void drain(std::string_view bytes) = 0;
  // Drops what is pending.
  void drop() { used_ = 0; }

 private:
  static constexpr std::size_t FlushThreshold = 1 << 17;
  void grow(std::size_t n);
  std::unique_ptr<char[]> data_;
  std::size_t capacity_ = 0;
  std::size_t used_ = 0;
};

}  // namespace kvl
