// The document of a run: its output channel, header and trailer, the date
// stamp, and what its listings have used.
#pragma once

#include <array>
#include <string>

#include "os/services.h"
#include "postscript/output_channel.h"
#include "postscript/page_state.h"
#include "postscript/render.h"
#include "settings/settings.h"

namespace kvl {

struct UsedResources {
  std::array<bool, 38> fontsUsed{};        // by font number 1..37
  std::array<bool, 3> orientationsUsed{};  // by pageFormat 1 portrait, 2 landscape
};

// The maker's notice, in the header's comment line and on the menu.
constexpr const char* MakerNotice = "kvl - plain text to PostScript listings";

// One PostScript document, from its header to its trailer, and the state
// its listings share: one per run.
struct Document {
  Document(OutputTargets& targets, Clock& time) : out(targets), clock(time) {}

  OutputChannel out;
  Clock& clock;  // the date stamps of the header and of every listing
  // What the listings written into the open target have used, and whether
  // there was one.
  UsedResources used;
  bool listed = false;
  // Reused by every listing: the page being filled, the pen positions
  // worked out so far, and the piece of a line being built (capacity 255).
  PageState page;
  PenPositions pens;
  std::string lineBuffer;
};

// "Tue  8 Mar 1988   09:05:03": always 26 characters.
std::string makeDateStamp(const DateTime& t);

// Creates or empties the target set.outputTarget names and writes the header.
void startDocument(Document& doc, const ListingSettings& set);
// Writes the trailer and closes the output. A print job with no listing in
// it is not submitted.
void finishDocument(Document& doc, const ListingSettings& set);
// Finishes the document in the open target and starts one in the target
// set.outputTarget names: every target gets a whole document.
void reopenOutput(Document& doc, const ListingSettings& set);
// Closes a document cut short, keeping what was written; a print job with
// no listing in it is not submitted.
void abandonDocument(Document& doc);

}  // namespace kvl
