// One listing laid out: pages of its text, each line cut into pieces and
// drawn, handed to a page writer.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "layout/page_geometry.h"
#include "layout/page_writer.h"
#include "layout/progress.h"
#include "settings/settings.h"
#include "text/text_source.h"

namespace kvl {

struct ListingResult {
  std::int64_t cutLines = 0;  // lines longer than the 127 characters listed (classic rules)
  std::int64_t pages = 0;     // pages the listing filled
  std::optional<CtrlZStop> ctrlZ;  // a Ctrl-Z ended the file before its text did
  // The settings let ink pass the printable area (sound rules): sizes too
  // large for the page, negative margins.
  bool outsidePrintableArea = false;
};

// Whether a line of the settings' font and size holds a character between
// the margins and after the number column.
bool marginsLeaveRoom(const ListingSettings& set);

// The settings a listing's text is laid out with: the number column taken
// into the left margin, so that the text's pieces, pens and fitting all
// leave it free.
ListingSettings textSettings(const ListingSettings& set);
// The digits of the number column of a listing of that many lines: as the
// last one needs, at least 4.
std::int16_t numberDigitsFor(std::int64_t lines);


// Fast draws most lines straight from the input's blocks; Plain takes every
// line the general way, a reference that tests hold the fast way to.
enum class ListingPaths { Fast, Plain };

// What a listing is titled and stamped with.
struct ListingLabels {
  std::string_view title;      // of the document, when the listing is its first
  std::string_view dateStamp;  // in each page header line, 26 characters
};

// Lays out text with set into writer, from its beginListing to its
// endListing; progress is told of each page and the slots filled. Read and
// write failures end the program through ProgramExit.
ListingResult runListing(TextSource& text, const ListingSettings& set, PageWriter& writer, ProgressSink& progress,
                         const ListingLabels& labels, ListingPaths paths = ListingPaths::Fast,
                         LayoutRules rules = LayoutRules::Sound);

}  // namespace kvl
