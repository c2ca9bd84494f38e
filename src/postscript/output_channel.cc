#include "postscript/output_channel.h"

#include "platform/program_exit.h"

namespace kvl {

OutputChannel::OutputChannel(OutputTargets& targets) : targets_(targets) {
  buffer_.reserve(FlushThreshold + 4096);
}

void OutputChannel::open(int target) {
  buffer_.clear();
  sink_ = targets_.open(target);
}

void OutputChannel::flush() {
  if (!sink_) {
    buffer_.clear();
    return;
  }
  if (buffer_.empty()) return;
  try {
    sink_->write(buffer_);
  } catch (const ProgramExit&) {
    buffer_.clear();
    sink_.reset();
    throw;
  }
  buffer_.clear();
}

void OutputChannel::close() {
  if (!sink_) return;
  flush();
  auto sink = std::move(sink_);
  sink->close();
}

}  // namespace kvl
