// The document of a run: its output channel, header and trailer, the date
// stamp, and what its listings have used.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "os/services.h"
#include "postscript/output_channel.h"
#include "settings/settings.h"

namespace kvl {

// The maker's notice, in the header's comment line and on the menu.
constexpr const char* MakerNotice = "kvl - plain text to PostScript listings";

// "Tue  8 Mar 1988   09:05:03": always 26 characters.
std::string makeDateStamp(const DateTime& t);

// One PostScript document at a time, from its header to its trailer, in
// the target the settings name; one per run, started again by reopen.
class Document {
 public:
  Document(OutputTargets& targets, Clock& clock) : out_(targets), clock_(clock) {}

  // Creates or empties the target set.outputTarget names (the disk target:
  // set.outputFile) and writes the header. listingNames: what the listings
  // to come will list, in order, as their header lines name them, when that
  // is known at the start (a -G run knows them; the menu does not).
  void start(const ListingSettings& set, std::vector<std::string> listingNames = {});
  // Writes the trailer and closes the output. A print job with no listing
  // in it is not submitted. Nothing when no document is open.
  void finish(const ListingSettings& set);
  // Finishes the document in the open target and starts one in the target
  // set.outputTarget names: every target gets a whole document.
  void reopen(const ListingSettings& set);
  // Closes a document cut short, keeping what was written; a print job with
  // no listing in it is not submitted.
  void abandon();
  // Writes out what is pending, so that the file holds every listing.
  void flush() { out_.flush(); }

  bool isOpen() const { return out_.isOpen(); }
  // The names given to start: the first one can title the document.
  const std::vector<std::string>& listingNames() const { return listingNames_; }
  // The file the document is written to: while open, the one being
  // written; before (a run checks its files first) the disk file that set
  // would write, when it exists. None for the printer.
  std::optional<FileIdentity> file(const ListingSettings& set) const;

  // A listing begins: its fonts and page format are recorded for the
  // trailer, and it writes into the channel returned, until it ends.
  // REQUIRES: isOpen().
  OutputChannel& beginListing(const ListingSettings& set);
  // The listing's date stamp, as now.
  std::string dateStamp() { return makeDateStamp(clock_.now()); }

 private:
  struct UsedResources {
    std::array<bool, FontCount + 1> fonts{};  // by font number 1..37
    std::array<bool, 3> formats{};            // by pageFormat 1 portrait, 2 landscape
  };
  bool isEmptyPrintJob() const { return out_.target() == OutputTarget::Printer && !listed_; }

  OutputChannel out_;
  Clock& clock_;
  // What the listings written into the open target have used, and whether
  // there was one.
  UsedResources used_;
  bool listed_ = false;
  std::vector<std::string> listingNames_;
};

}  // namespace kvl
