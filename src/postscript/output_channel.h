// The one output text stream of the run, bound to output.ps or the printer.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/services.h"

namespace kvl {

// Buffered; every line written ends in CR LF. After a failed write the
// channel drops what it holds and writes nothing more (the failure has
// already ended the program).
class OutputChannel {
 public:
  explicit OutputChannel(OutputTargets& targets);

  void open(int target);  // creates or empties a disk file
  void close();           // writes out what is pending; no-op when not open
  bool isOpen() const { return sink_ != nullptr; }

  void write(std::string_view text) { buffer_.append(text); }
  void write(char c) { buffer_.push_back(c); }
  void endLine() {
    buffer_.append("\r\n", 2);
    if (buffer_.size() >= FlushThreshold) flush();
  }
  void writeLine(std::string_view text) {
    write(text);
    endLine();
  }
  void flush();

 private:
  static constexpr std::size_t FlushThreshold = 1 << 17;
  OutputTargets& targets_;
  std::unique_ptr<OutputSink> sink_;
  std::string buffer_;
};

}  // namespace kvl
