/*
 * Gathers output text in one growing memory block and passes it to the current sink in large
 * writes. Opening a sink empties the block, flush hands over what is pending, and close flushes
 * before it closes the sink.
 */
#include "postscript/output_channel.h"

#include "os/program_exit.h"

namespace kvl {

OutputChannel::OutputChannel(OutputTargets& targets) : targets_(targets) { grow(FlushThreshold + 4096); }

void OutputChannel::grow(std::size_t n) {
  // Doubles until n bytes fit after the pending text: with 135168 bytes, 135000 used and n = 500,
  // the block becomes 270336.
  std::size_t capacity = capacity_ == 0 ? n : capacity_;
  while (capacity - used_ < n) capacity *= 2;
  auto data = std::make_unique_for_overwrite<char[]>(capacity);
  if (used_ > 0) std::memcpy(data.get(), data_.get(), used_);
  data_ = std::move(data);
  capacity_ = capacity;
}

void OutputChannel::open(OutputTarget target, const std::string& file, const PrintJob& job) {
  used_ = 0;
  target_ = target;
  sink_.reset();  // one output file open at a time: its lock is this run's
  sink_ = targets_.open(target, file, job);
}

void OutputChannel::open(std::unique_ptr<OutputSink> sink) {
  used_ = 0;
  sink_ = std::move(sink);
}

void OutputChannel::flush() {
  if (!sink_) {
    used_ = 0;
    return;
  }
  if (used_ == 0) return;
  try {
    sink_->write(std::string_view(data_.get(), used_));
  } catch (const ProgramExit&) {
    used_ = 0;
    // Without a sink, a later close returns at once and a later flush only empties the block.
    sink_.reset();
    throw;
  }
  used_ = 0;
}

void OutputChannel::discard() {
  // With nothing pending, the flush inside close writes nothing.
  used_ = 0;
  close();
}

void OutputChannel::close() {
  if (!sink_) return;
  flush();
  // Taken out first, so the channel already counts as closed if the sink's close throws.
  auto sink = std::move(sink_);
  sink->close();
}

}  // namespace kvl
