// What the screen shows of a running listing.
#pragma once

#include <cstdint>

#include "layout/progress.h"

namespace kvl {

class Console;

// Row 25 during a listing: "Page N " and a dot for every line slot used,
// never past column 80.
class ScreenProgress : public ProgressSink {
 public:
  ScreenProgress(Console& console, int row) : console_(console), row_(row) {}
  void pageStarted(std::int64_t pageNumber) override;
  void slotsFilled(std::int64_t count) override;

 private:
  Console& console_;
  int row_;
  int column_ = 1;  // where the next dot would go
};

}  // namespace kvl
