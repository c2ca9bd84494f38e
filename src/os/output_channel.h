// The one output text stream of the run, bound to the disk file or the printer.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "os/services.h"
#include "text/byte_channel.h"

namespace kvl {

// After a failed write the channel drops what it holds and writes nothing
// more (the failure has already ended the program).
class OutputChannel : public ByteChannel {
 public:
  explicit OutputChannel(OutputTargets& targets) : targets_(targets) {}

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

 private:
  void drain(std::string_view bytes) override;
  OutputTargets& targets_;
  std::unique_ptr<OutputSink> sink_;
  OutputTarget target_ = OutputTarget::Disk;
};

}  // namespace kvl
