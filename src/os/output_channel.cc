#include "os/output_channel.h"

#include "os/program_exit.h"

namespace kvl {

void OutputChannel::open(OutputTarget target, const std::string& file, const PrintJob& job) {
  drop();
  target_ = target;
  sink_.reset();  // one output file open at a time: its lock is this run's
  sink_ = targets_.open(target, file, job);
}

void OutputChannel::open(std::unique_ptr<OutputSink> sink) {
  drop();
  sink_ = std::move(sink);
}

void OutputChannel::drain(std::string_view bytes) {
  if (!sink_) return;
  try {
    sink_->write(bytes);
  } catch (const ProgramExit&) {
    sink_.reset();
    throw;
  }
}

void OutputChannel::discard() {
  drop();
  close();
}

void OutputChannel::close() {
  if (!sink_) return;
  flush();
  auto sink = std::move(sink_);
  sink->close();
}

}  // namespace kvl
