#include "control/screen_progress.h"

#include <algorithm>
#include <string>

#include "os/console.h"
#include "settings/screen_layout.h"

namespace kvl {

void ScreenProgress::pageStarted(std::int64_t pageNumber) {
  const std::string text = "Page " + std::to_string(pageNumber) + " ";
  console_.goTo(1, row_);
  console_.clearToEndOfLine();
  console_.write(text);
  column_ = 1 + static_cast<int>(text.size());
  console_.flush();  // the screen shows progress page by page, not per 16 KB of dots
}

void ScreenProgress::slotsFilled(std::int64_t count) {
  // One dot a slot, as far as the row goes.
  const std::int64_t shown = std::min<std::int64_t>(count, ScreenColumns + 1 - column_);
  if (shown <= 0) return;
  console_.write(std::string(static_cast<std::size_t>(shown), '.'));
  column_ += static_cast<int>(shown);
}

}  // namespace kvl
