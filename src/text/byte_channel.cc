/*
 * Grows the pending block by doubling and hands its bytes to drain.
 */
#include "text/byte_channel.h"

namespace kvl {

void ByteChannel::grow(std::size_t n) {
  std::size_t capacity = capacity_ == 0 ? n : capacity_;
  while (capacity - used_ < n) capacity *= 2;
  auto data = std::make_unique_for_overwrite<char[]>(capacity);
  if (used_ > 0) std::memcpy(data.get(), data_.get(), used_);
  data_ = std::move(data);
  capacity_ = capacity;
}

void ByteChannel::flush() {
  if (used_ == 0) return;
  const std::size_t used = used_;
  // Emptied before drain runs, so that a throw leaves nothing pending.
  used_ = 0;
  drain(std::string_view(data_.get(), used));
}

}  // namespace kvl
