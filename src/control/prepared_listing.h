// A listing from its file to the document: prepared (its file opened and
// checked, the automatic margins worked out), then run into the document's
// page writer.
#pragma once

#include <optional>
#include <variant>

#include "control/document.h"
#include "layout/listing.h"
#include "layout/progress.h"
#include "os/file_identity.h"
#include "os/input_file.h"
#include "settings/settings.h"

namespace kvl {

// Where a listing is started: the menu reads its keys from the terminal,
// a batch run (-G) does not.
enum class ListingOrigin { Menu, Batch };

// How the input is read: bytes per read and the instructions of the scans
// (tests of block boundaries and of each scan change them; the lines read
// are the same).
struct InputReading {
  std::size_t blockSize = InputFile::BlockSize;
  ScanMethod method = ScanMethod::Widest;
  // Characters beyond the fonts' encoding drawn from the fonts' glyph
  // pages; false: as "?" (a reference that knows no pages).
  bool glyphPages = true;
  // With the glyph pages, what places the characters they lack on fallback
  // pages; null: none, they print as "?".
  FallbackPlacers* fallback = nullptr;
};

// A listing that can start: its file opened at the start (its first block
// read), and the settings it is listed with (the automatic margins worked
// out).
struct PreparedListing {
  InputFile input;
  ListingSettings settings;
};

// Why a listing cannot start; nothing of it has been written.
struct Refusal {
  enum class Reason { NotFound, OutputDocument, Terminal, NoRoom } reason;
  int error = 0;  // NotFound: the errno of the failed open
};

// Opens set.fileName (standard input when set.standardInput) and checks
// that it can be listed: it opens, it is not the output document (listing
// it would read back what the listing writes), from the menu it is no
// terminal, and the margins (worked out when automatic) leave room on a
// line. A file that opens but cannot be read ends the program (ProgramExit)
// before anything is written.
std::variant<PreparedListing, Refusal> prepareListing(const ListingSettings& set,
                                                      const std::optional<FileIdentity>& outputDocument,
                                                      ListingOrigin origin, InputReading reading = {});

// Lists a prepared listing into doc; a signal noted ends it at the next
// page at the latest. Read and write failures end the program through
// ProgramExit. REQUIRES: doc.isStarted().
ListingResult runListing(PreparedListing& listing, Document& doc, ProgressSink& progress,
                         ListingPaths paths = ListingPaths::Fast);

}  // namespace kvl
