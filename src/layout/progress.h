// Who watches a listing run: the page being filled and the line slots used.
#pragma once

#include <cstdint>

namespace kvl {

class ProgressSink {
 public:
  virtual ~ProgressSink() = default;
  // A page begins; pageNumber counts from 1 in each listing.
  virtual void pageStarted(std::int64_t pageNumber) = 0;
  // count more line slots of the page are used (drawn lines, blank ones, the
  // header); told before the next page starts and when the listing ends.
  virtual void slotsFilled(std::int64_t count) = 0;
};

// For listings nobody watches.
class NoProgress : public ProgressSink {
 public:
  void pageStarted(std::int64_t) override {}
  void slotsFilled(std::int64_t) override {}
};

}  // namespace kvl
