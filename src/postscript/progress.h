// Who watches a listing run: the page being filled and each line slot used.
#pragma once

#include <cstdint>

namespace kvl {

class ProgressSink {
 public:
  virtual ~ProgressSink() = default;
  // A page begins; pageNumber counts from 1 in each listing.
  virtual void pageStarted(std::int64_t pageNumber) = 0;
  // One more line slot of the page is used (a drawn line, a blank one, the header).
  virtual void slotFilled() = 0;
};

}  // namespace kvl
