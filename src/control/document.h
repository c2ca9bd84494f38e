// The document of a run: its output channel, the page writer of the format
// the settings ask for, the date stamp, and its target's opening and end.
#pragma once

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "layout/page_writer.h"
#include "os/fallback_placer.h"
#include "os/font_files.h"
#include "os/output_channel.h"
#include "os/services.h"
#include "pdf/pdf_objects.h"
#include "postscript/postscript_writer.h"
#include "settings/settings.h"

namespace kvl {

// "Tue  8 Mar 1988   09:05:03": always 26 characters.
std::string makeDateStamp(const DateTime& t);

// The title of a document whose first listing lists fileName: the name
// with its control characters shown visibly, cut to fit a comment line.
std::string documentTitle(std::string_view fileName);

// One document at a time, PostScript or PDF as the settings say, from its
// header to its trailer, in the target the settings name; one per run,
// started again by reopen.
class Document {
 public:
  // fontFiles: where the font programs a PDF embeds come from;
  // diagnostics: where notes on a PDF's fonts go.
  Document(OutputTargets& targets, Clock& clock, FontFiles& fontFiles, Diagnostics* diagnostics = nullptr);
  ~Document();

  // The frame of the PostScript documents started from now on, and the
  // layout rules of their listings that go with it (the classic frame's
  // kvl 2.13's, those of the PDF documents too).
  void useFrame(DocumentFrame frame) {
    frame_ = frame;
    rules_ = frame == DocumentFrame::Classic ? LayoutRules::Classic : LayoutRules::Sound;
  }
  DocumentFrame frame() const { return frame_; }
  // Other rules than the frame's, so that tests can hold both frames to
  // the same drawing.
  void useRules(LayoutRules rules) { rules_ = rules; }
  LayoutRules rules() const { return rules_; }
  // How the PDF documents started from now on are compressed, and where
  // their fonts' programs come from.
  void usePdfOptions(const PdfOptions& options) { pdfOptions_ = options; }
  void useFontFiles(FontFiles& files) { fontFiles_ = &files; }
  // Where the characters the listing fonts lack are drawn from, for the
  // documents started from now on and the listings read for them; null:
  // nowhere, as "?".
  void useFallback(FallbackPlacers* fallback) { fallback_ = fallback; }
  FallbackPlacers* fallback() const { return fallback_; }
  // Whether documents started from now on ask for both sides of the paper:
  // the Dsc setup's *Duplex feature, and the print job's sides.
  void useDuplex(bool duplex) { duplex_ = duplex; }

  // When a document's target is created or emptied. Now: at its start.
  // AtFirstListing: when its first listing begins (the menu's way, so that
  // a session that lists nothing leaves the last document as it was);
  // until then the target is not touched, and finish writes nothing.
  enum class Opening { Now, AtFirstListing };

  // Starts a document in the target set.outputTarget names (the disk
  // target: set.outputFile), created or emptied as opening says; it takes
  // the target's lock when it opens it. The classic frame writes its
  // header when the target opens, with the copies and the date of the
  // start; the Dsc header waits for the first listing, which names the
  // document, or for the end.
  void start(const ListingSettings& set, Opening opening = Opening::Now);
  // Writes the trailer and closes the output. A print job with no listing
  // in it is not submitted. Nothing when no document is open; a document
  // still waiting for its first listing is dropped.
  void finish(const ListingSettings& set);
  // Finishes the document in the open target and starts one in the target
  // set.outputTarget names: every target gets a whole document.
  void reopen(const ListingSettings& set, Opening opening = Opening::Now);
  // Closes a document cut short, keeping what was written; a print job with
  // no listing in it is not submitted. Returns the name of a PDF so left
  // unfinished (no viewer may take it for whole), "" for none.
  std::string abandon();
  // Writes out what is pending, so that the file holds every listing.
  void flush();

  bool isOpen() const { return out_.isOpen(); }
  // Started and not finished: open, or waiting for its first listing.
  bool isStarted() const { return out_.isOpen() || waiting_; }
  // The file the document is written to: while open, the one being
  // written; before (a run checks its files first) the disk file that set
  // would write, when it exists. None for the printer.
  std::optional<FileIdentity> file(const ListingSettings& set) const;

  // A listing begins: a document waiting for its first listing opens its
  // target here, with set's; the listing is laid out into the writer
  // returned. REQUIRES: isStarted().
  PageWriter& beginListing(const ListingSettings& set);
  // The title the listings of set give the document when first.
  std::string title(const ListingSettings& set) const;
  // The listing's date stamp, as now.
  std::string dateStamp() { return makeDateStamp(clock_.now()); }
  // The date stamp of a file last modified at seconds since 1970.
  std::string fileDateStamp(long long seconds) { return makeDateStamp(clock_.fileTime(seconds)); }

 private:
  bool isEmptyPrintJob() const { return out_.target() == OutputTarget::Printer && !listed_; }
  void open(const ListingSettings& set);

  OutputChannel out_;
  OutputTargets& targets_;
  Clock& clock_;
  Diagnostics* diagnostics_;
  FontFiles* fontFiles_;
  FallbackPlacers* fallback_ = nullptr;
  DocumentFrame frame_ = DocumentFrame::Dsc;
  LayoutRules rules_ = LayoutRules::Sound;
  PdfOptions pdfOptions_;
  // The open document's writer.
  std::unique_ptr<PageWriter> writer_;
  bool pdf_ = false;     // the writer is a PDF's
  std::string pdfName_;  // as a note names it
  std::set<std::string> reportedFonts_;  // fonts the notes have named in the run
  bool duplex_ = false;
  Paper paper_ = paperOf(PaperSize::Letter);  // the run's: the media line and the bounding box are of it
  bool listed_ = false;   // a listing was written into the open target
  bool waiting_ = false;  // started, its target not yet opened
  DateTime createdAt_;    // the start, as the clock gave it
  std::int16_t startCopies_ = 1;  // the copies at the start, for the classic header
};

}  // namespace kvl
