// The document of a run: its output channel, header and trailer, the date
// stamp, and what its listings have used.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "os/font_files.h"
#include "os/services.h"
#include "postscript/ink_syntax.h"
#include "postscript/output_channel.h"
#include "postscript/pdf_objects.h"
#include "settings/settings.h"

namespace kvl {

// The maker's notice, in the header's comment line and on the menu.
constexpr const char* MakerNotice = "kvl - plain text to PostScript listings";

// "Tue  8 Mar 1988   09:05:03": always 26 characters.
std::string makeDateStamp(const DateTime& t);

// The frame around the drawing. Dsc: a document that follows the document
// structuring conventions 3.0, each page standing alone, so that spoolers
// and page tools can select, reorder and impose pages. Classic: the frame
// of kvl 2.13, byte for byte (an EPSF first line, one embedded document,
// listing-wide save levels, Ctrl-D at the end). The drawing is the same in
// both.
enum class DocumentFrame { Dsc, Classic };

constexpr const char* CompatVariable = "KVL_COMPAT";
// Unset or empty: Dsc; the version (Version, "2.13"): Classic; anything
// else: nullopt.
std::optional<DocumentFrame> parseCompat(const char* value);
// The one-line complaint about a value parseCompat refused.
std::string badCompatMessage(std::string_view value);

// "%%DocumentMedia: Letter 612 792 0 () ()": the paper (settings.h), no
// weight, colour or form.
std::string documentMediaLine(const Paper& paper);
// "%%BoundingBox: 0 0 612 792": the whole paper, portrait.
std::string boundingBoxLine(const Paper& paper);
// The setup's request for the paper, where DSC tools find it (or take it
// out): "%%BeginFeature: *PageSize Letter", "<< /PageSize [612 792] >>
// setpagedevice", "%%EndFeature", between "[{" and "} stopped
// cleartomark", each line ended.
std::string pageSizeFeature(const Paper& paper);

// The title of a document whose first listing lists fileName: the name
// with its control characters shown visibly, cut to fit a comment line.
std::string documentTitle(std::string_view fileName);

class PdfDocument;

// One document at a time, PostScript or PDF as the settings say, from its
// header to its trailer, in the target the settings name; one per run,
// started again by reopen.
class Document {
 public:
  // diagnostics: where notes on a PDF's fonts go.
  Document(OutputTargets& targets, Clock& clock, Diagnostics* diagnostics = nullptr);
  ~Document();

  // The frame of the PostScript documents started from now on.
  void useFrame(DocumentFrame frame) { frame_ = frame; }
  DocumentFrame frame() const { return frame_; }
  // Whether the open document is PostScript in the classic frame.
  bool classicFrame() const { return !pdf_ && frame_ == DocumentFrame::Classic; }
  // How the PDF documents started from now on are compressed, and where
  // their fonts' programs come from.
  void usePdfOptions(const PdfOptions& options) { pdfOptions_ = options; }
  void useFontFiles(FontFiles& files) { fontFiles_ = &files; }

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

  // A listing begins: its fonts and page format are recorded for the
  // trailer, and it writes into the channel returned, until it ends. In
  // the Dsc frame the first listing writes the header (titled by the name
  // of what it lists, listedName) and the prolog, with the fonts' re-encoding when latin1.
  // In a PDF the channel is the page's content stream. A document waiting
  // for its first listing opens its target here, with set's target.
  // REQUIRES: isStarted().
  OutputChannel& beginListing(const ListingSettings& set, bool latin1);
  // How the running listing's drawing is spelled.
  const InkSyntax& ink() const;

  // Dsc pages: opens the next page of the document, labelled with its page
  // number in its listing, set up to stand alone (the listing's fonts,
  // copies, scale and turn, in the normal font), inside its own save; a
  // PDF's page in its own content stream.
  // REQUIRES: !classicFrame(), a listing has begun, no page is open.
  void beginPage(std::int64_t label);
  // Prints the open page and restores what it set up.
  void endPage();
  // The listing's date stamp, as now.
  std::string dateStamp() { return makeDateStamp(clock_.now()); }

 private:
  struct UsedResources {
    std::array<bool, FontCount + 1> fonts{};  // by font number 1..37
    std::array<bool, 3> formats{};            // by pageFormat 1 portrait, 2 landscape
  };
  bool isEmptyPrintJob() const { return out_.target() == OutputTarget::Printer && !listed_; }
  void open(const ListingSettings& set);
  void writeClassicHeader();
  void writeClassicTrailer(const ListingSettings& set);
  void writeHeader(std::string_view title, bool latin1);
  void writeTrailer(const ListingSettings& set);

  OutputChannel out_;
  OutputTargets& targets_;
  Clock& clock_;
  Diagnostics* diagnostics_;
  DocumentFrame frame_ = DocumentFrame::Dsc;
  InkSyntax postScriptInk_ = postScriptInk();
  // The open document when it is a PDF, and how PDFs are written.
  std::unique_ptr<PdfDocument> pdf_;
  std::string pdfName_;  // as a note names it
  PdfOptions pdfOptions_;
  SystemFontFiles systemFontFiles_;
  FontFiles* fontFiles_ = &systemFontFiles_;
  std::set<std::string> reportedFonts_;  // fonts the notes have named in the run
  Paper paper_ = paperOf(PaperSize::Letter);  // the media line and the bounding box are of this paper, the run's
  // What the listings written into the open target have used, and whether
  // there was one.
  UsedResources used_;
  bool listed_ = false;
  // Dsc: the header waits for the first listing, which names the document.
  bool headerWritten_ = false;
  bool prologReencodes_ = false;  // the prolog defines the re-encoding procedures
  bool waiting_ = false;          // started, its target not yet opened
  DateTime createdAt_;            // the start, as the clock gave it
  std::string created_;           // its date stamp
  std::int16_t startCopies_ = 1;  // the copies at the start, for the classic header
  std::int64_t pages_ = 0;        // pages begun in the document
  std::string pageSetup_;         // the running listing's, after each %%Page: line
};

}  // namespace kvl
