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
  if (used_ == kept_) return;
  const std::size_t from = kept_, used = used_;
  used_ = kept_;
  drain(std::string_view(data_.get() + from, used - from));
}

ByteBlock ByteChannel::takeBlock(ByteBlock fresh) {
  ByteBlock taken{std::move(data_), capacity_, used_};
  data_.reset();
  capacity_ = used_ = kept_ = 0;
  if (fresh.data != nullptr && fresh.capacity >= FlushThreshold + 4096) {
    data_ = std::move(fresh.data);
    capacity_ = fresh.capacity;
  } else {
    grow(FlushThreshold + 4096);
  }
  return taken;
}

}  // namespace kvl
