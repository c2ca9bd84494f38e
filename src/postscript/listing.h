// One listing: prolog, pages of the input file, epilog.
#pragma once

#include "postscript/document.h"
#include "postscript/progress.h"
#include "settings/settings.h"

namespace kvl {

class InputFile;

enum class ListingOutcome {
  Done,    // the whole file is listed
  NoRoom,  // the margins leave no room on a line: the listing stopped after its prolog
};

// Lists input, opened at its start, into doc with the settings given (with
// automatic margins: those scanAutoMargins worked out). Read and write
// failures end the program through ProgramExit.
ListingOutcome runListing(const ListingSettings& set, InputFile& input, Document& doc, ProgressSink& progress);

}  // namespace kvl
