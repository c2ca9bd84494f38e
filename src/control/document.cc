/*
 * Carries one document at a time through start, open, listings and end, and builds the date stamps
 * and titles it carries. start records the paper, date and copies, and open then picks the target
 * and one of three page writers, either at once or when beginListing first needs them. The flags
 * waiting_ and listed_ steer the rest: the first says the target is still untouched, the second
 * whether a print job has anything worth submitting. finish writes the trailer, while abandon
 * closes without one.
 */
#include "control/document.h"

#include <algorithm>

#include "os/output_targets.h"
#include "pdf/pdf_document.h"
#include "text/visible_text.h"

namespace kvl {

namespace {
constexpr const char* DayNames[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char* MonthNames[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

std::string twoDigits(int v, char fill) {
  std::string text = std::to_string(v);
  if (v >= 0 && v < 10) text.insert(text.begin(), fill);
  return text;
}

// A comment line holds at most 255 characters.
constexpr std::size_t TitleCapacity = 255 - std::string_view("%%Title: ").size();
constexpr std::string_view UntitledDocument = "kvl document without listings";
}  // namespace

std::string makeDateStamp(const DateTime& t) {
  // The double modulo keeps the index in the table even for a negative weekday: -1 gives (-1 + 7)
  // % 7 = 6, "Sat". The month below wraps likewise, 0 giving "Dec".
  std::string stamp = DayNames[((t.weekday % 7) + 7) % 7];
  stamp += ' ';
  stamp += twoDigits(t.day, ' ');
  stamp += ' ';
  stamp += MonthNames[((t.month - 1) % 12 + 12) % 12];
  stamp += ' ';
  stamp += std::to_string(t.year);
  stamp += "   ";
  stamp += twoDigits(t.hour, '0');
  stamp += ':';
  stamp += twoDigits(t.minute, '0');
  stamp += ':';
  stamp += twoDigits(t.second, '0');
  // A four-digit year already gives exactly 26 characters; a shorter one is padded at the end, a
  // longer one loses its last characters.
  stamp.resize(26, ' ');
  return stamp;
}

// Cuts between characters, never inside one: the capacity is 255 - 9 = 246 bytes, so a two-byte
// character starting at byte 245 is dropped whole.
std::string documentTitle(std::string_view fileName) {
  std::string title = visibleText(fileName, TerminalCharset::Utf8);
  std::size_t kept = 0;
  while (kept < title.size()) {
    const std::string_view rest = std::string_view(title).substr(kept);
    // At least one byte per step, so that a length of 0 cannot stall the loop.
    const std::size_t length = std::max<std::size_t>(1, characterLength(rest, TerminalCharset::Utf8));
    if (kept + length > TitleCapacity) break;
    kept += length;
  }
  title.resize(kept);
  return title;
}

Document::Document(OutputTargets& targets, Clock& clock, FontFiles& fontFiles, Diagnostics* diagnostics)
    : out_(targets), targets_(targets), clock_(clock), diagnostics_(diagnostics), fontFiles_(&fontFiles) {}

Document::~Document() = default;

void Document::start(const ListingSettings& set, Opening opening) {
  listed_ = false;
  paper_ = paperOf(set.paper);
  createdAt_ = clock_.now();
  startCopies_ = set.copies;
  // Drops any earlier writer without its trailer, so an open document has to go through finish
  // first, as reopen does.
  writer_.reset();
  pdf_ = false;
  waiting_ = true;
  if (opening == Opening::Now) open(set);
}

void Document::open(const ListingSettings& set) {
  // Two sides turned on the long edge, or on the short edge for landscape
  // sheets, so that each back reads the right way up; as IPP names them.
  // With --2up a sheet lies the other way from its pages.
  std::string sides;
  if (duplex_) {
    // Two-up flips the sheet: portrait pages then lie on a landscape sheet (short edge), landscape
    // pages on a portrait one (long edge).
    const bool landscapeSheet = (set.pageFormat == PageFormat::Landscape) != set.twoUp;
    sides = landscapeSheet ? "two-sided-short-edge" : "two-sided-long-edge";
  }
  // A print job is named for its first listing: for -G the first file, for
  // the menu the file its first listing lists.
  const PrintJob job{listedName(set).empty() ? std::string(UntitledDocument) : documentTitle(listedName(set)), sides};
  out_.open(set.outputTarget, set.outputFile, job);
  // Cleared only once the target is open; if opening throws, the document still counts as waiting.
  waiting_ = false;
  pdf_ = set.outputFormat == OutputFormat::Pdf;
  if (pdf_) {
    pdfName_ = set.outputTarget == OutputTarget::Printer ? targets_.printerName() : outputName(set.outputFile);
    writer_ = std::make_unique<PdfDocument>(
        out_, PdfSetup{createdAt_, pdfOptions_, *fontFiles_, diagnostics_, &reportedFonts_, UntitledDocument, fallback_});
  } else {
    PostScriptSetup setup{makeDateStamp(createdAt_), paper_, startCopies_, sides, fallback_, fontFiles_, diagnostics_,
                          &reportedFonts_};
    if (frame_ == DocumentFrame::Classic) writer_ = std::make_unique<ClassicWriter>(out_, std::move(setup));
    else writer_ = std::make_unique<DscWriter>(out_, std::move(setup), UntitledDocument);
  }
  writer_->startDocument();
}

void Document::reopen(const ListingSettings& set, Opening opening) {
  finish(set);
  start(set, opening);
}

std::string Document::abandon() {
  waiting_ = false;
  std::string unfinished;
  if (writer_) {
    writer_->stop();
    // Asked before the writer goes and the channel closes.
    if (pdf_ && !isEmptyPrintJob()) unfinished = pdfName_;
    writer_.reset();
  }
  if (isEmptyPrintJob()) out_.discard();
  else out_.close();
  return unfinished;
}

void Document::flush() {
  if (writer_) writer_->writeOut();
  out_.flush();
}

std::optional<FileIdentity> Document::file(const ListingSettings& set) const {
  if (out_.isOpen()) return out_.file();
  return set.outputTarget == OutputTarget::Disk ? out_.diskFile(set.outputFile) : std::nullopt;
}

std::string Document::title(const ListingSettings& set) const {
  return listedName(set).empty() ? std::string(UntitledDocument) : documentTitle(listedName(set));
}

PageWriter& Document::beginListing(const ListingSettings& set) {
  if (waiting_) open(set);
  // Set before any page is written, so a listing cut short still counts and its print job is not
  // discarded.
  listed_ = true;
  return *writer_;
}

void Document::finish(const ListingSettings& set) {
  // A document still waiting has no open target, so clearing this and returning below is all it
  // takes to drop it.
  waiting_ = false;
  if (!out_.isOpen()) return;
  if (isEmptyPrintJob()) {
    writer_.reset();
    out_.discard();
    return;
  }
  writer_->finishDocument(set);
  out_.close();
  writer_.reset();  // only now whole: its end may fail to be written out
}

}  // namespace kvl
