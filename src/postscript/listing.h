// One listing: prolog, pages of the input file, epilog.
#pragma once

#include <cstdint>

#include "postscript/document.h"
#include "postscript/progress.h"
#include "settings/settings.h"

namespace kvl {

class InputFile;

enum class ListingOutcome {
  Done,    // the whole file is listed
  NoRoom,  // the margins leave no room on a line: nothing was written
};

struct ListingResult {
  ListingOutcome outcome = ListingOutcome::Done;
  std::int64_t cutLines = 0;  // lines longer than the 127 characters listed
};

// Whether a line of the settings' font and size holds a character between
// the margins.
bool marginsLeaveRoom(const ListingSettings& set);

// Fast draws most lines straight from the input's blocks; Plain takes every
// line the general way, a reference that tests hold the fast way to.
enum class ListingPaths { Fast, Plain };

// Lists input, opened at its start, into doc with the settings given (with
// automatic margins: those scanAutoMargins worked out). Read and write
// failures end the program through ProgramExit.
ListingResult runListing(const ListingSettings& set, InputFile& input, Document& doc, ProgressSink& progress,
                         ListingPaths paths = ListingPaths::Fast);

}  // namespace kvl
