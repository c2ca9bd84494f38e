/*
 * Writes one document at a time to out_, either as PostScript lines formed here or as PDF through
 * pdf_, which shares the same channel. The calls run start, beginListing, beginPage and endPage
 * for each page, then finish; reopen joins a finish to the next start, and abandon ends without a
 * trailer. What listings use is collected in used_ and pages_, so that the trailer can state what
 * the header left open. While waiting_ is set the channel is still unopened, and the first listing
 * opens it.
 */
#include "postscript/document.h"

#include <algorithm>

#include "os/output_targets.h"
#include "postscript/latin1_fonts.h"
#include "postscript/page_state.h"
#include "postscript/pdf_document.h"
#include "settings/version.h"
#include "text/visible_text.h"

namespace kvl {

namespace {
constexpr const char* DayNames[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char* MonthNames[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Pads 0 to 9 only; a negative or longer number keeps its own width.
std::string twoDigits(int v, char fill) {
  std::string text = std::to_string(v);
  if (v >= 0 && v < 10) text.insert(text.begin(), fill);
  return text;
}
}  // namespace

// The parts add up to 26 characters when the year has four digits: 3+1+2+1+3+1+4+3+8.
std::string makeDateStamp(const DateTime& t) {
  // The remainder of a negative number is negative in C++, hence the second step: -1 gives -1,
  // then 6, "Sat". The month below is brought into range the same way, so 0 gives "Dec".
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
  // Pads a short stamp and cuts a long one: with a five-digit year the last digit of the seconds
  // goes.
  stamp.resize(26, ' ');
  return stamp;
}

// The match with Version is exact. An empty result means a refused value, which badCompatMessage
// can explain.
std::optional<DocumentFrame> parseCompat(const char* value) {
  if (value == nullptr || *value == '\0') return DocumentFrame::Dsc;
  if (std::string_view(value) == Version) return DocumentFrame::Classic;
  return std::nullopt;
}

std::string badCompatMessage(std::string_view value) {
  return std::string(CompatVariable) + ": \"" + std::string(value) + "\" is not " + std::string(Version) +
         ", the one earlier document frame kvl writes; leave it unset or empty for the standard one";
}

std::string documentMediaLine(const Paper& paper) {
  return "%%DocumentMedia: " + std::string(paper.name) + " " + std::to_string(paper.width) + " " +
         std::to_string(paper.height) + " 0 () ()";
}

// A landscape page is a turned page of the same paper: one box for both.
std::string boundingBoxLine(const Paper& paper) {
  return "%%BoundingBox: 0 0 " + std::to_string(paper.width) + " " + std::to_string(paper.height);
}

// Inside a stopped context, as spoolers put a feature's code: a printer
// that has no such paper and says so still prints the pages.
std::string pageSizeFeature(const Paper& paper) {
  const std::string size = std::to_string(paper.width) + " " + std::to_string(paper.height);
  // The "[" leaves a mark under the procedure, so cleartomark removes the result of stopped and
  // whatever a failed setpagedevice left on the stack.
  return "[{\r\n%%BeginFeature: *PageSize " + std::string(paper.name) + "\r\n<< /PageSize [" + size +
         "] >> setpagedevice\r\n%%EndFeature\r\n} stopped cleartomark\r\n";
}

namespace {
// A comment line holds at most 255 characters.
constexpr std::size_t TitleCapacity = 255 - std::string_view("%%Title: ").size();
constexpr std::string_view UntitledDocument = "kvl document without listings";

std::string orientationLine(std::string_view comment, PageFormat format) {
  return std::string(comment) + (format == PageFormat::Landscape ? "Landscape" : "Portrait");
}
}  // namespace

// Makes the name visible first and cuts afterwards, because the replacement may change its length.
// The cut falls between characters: with 245 of the 246 bytes filled, a two-byte character is left
// out whole.
std::string documentTitle(std::string_view fileName) {
  std::string title = visibleText(fileName, TerminalCharset::Utf8);
  std::size_t kept = 0;
  while (kept < title.size()) {
    const std::string_view rest = std::string_view(title).substr(kept);
    // At least one byte is taken each time round, so the loop ends even where no character length
    // is found.
    const std::size_t length = std::max<std::size_t>(1, characterLength(rest, TerminalCharset::Utf8));
    if (kept + length > TitleCapacity) break;
    kept += length;
  }
  title.resize(kept);
  return title;
}

Document::Document(OutputTargets& targets, Clock& clock, Diagnostics* diagnostics)
    : out_(targets), targets_(targets), clock_(clock), diagnostics_(diagnostics) {}

Document::~Document() = default;

// Paper, time and copies are fixed here, so a document opened later still carries the values from
// its start. Unless opening is Now, the output is left untouched until a listing comes.
void Document::start(const ListingSettings& set, Opening opening) {
  used_ = UsedResources{};
  listed_ = false;
  headerWritten_ = false;
  prologReencodes_ = false;
  pages_ = 0;
  paper_ = paperOf(set.paper);
  createdAt_ = clock_.now();
  created_ = makeDateStamp(createdAt_);
  startCopies_ = set.copies;
  pdf_.reset();
  waiting_ = true;
  if (opening == Opening::Now) open(set);
}

void Document::open(const ListingSettings& set) {
  // Comes before waiting_ is cleared: if opening throws, the document still counts as waiting.
  out_.open(set.outputTarget, set.outputFile);
  waiting_ = false;
  if (set.outputFormat == OutputFormat::Pdf) {
    // Kept for abandon, which returns it when the PDF is left unfinished.
    pdfName_ = set.outputTarget == OutputTarget::Printer ? printCommand() : outputName(set.outputFile);
    pdf_ = std::make_unique<PdfDocument>(
        out_, targets_, PdfSetup{createdAt_, pdfOptions_, *fontFiles_, diagnostics_, &reportedFonts_, UntitledDocument});
    return;
  }
  // The classic header has a fixed title and can go out at once; the other one takes its title
  // from the first listing and waits for it.
  if (frame_ == DocumentFrame::Classic) writeClassicHeader();
}

void Document::writeClassicHeader() {
  headerWritten_ = true;
  out_.writeLine("%!PS-Adobe-2.0 EPSF-1.2");
  out_.writeLine("%%BeginDocument: KVL ASCII-to-Postscript Conversion");
  out_.writeLine("%%Title: KVL generated file");
  out_.writeLine("%%Creator: KVL version " + std::string(Version));
  out_.writeLine("%%BoundingBox: (atend)");
  out_.writeLine("%%DocumentFonts: (atend)");
  out_.writeLine("%%CreationDate: " + created_);
  out_.writeLine("%%Pages: " + std::to_string(startCopies_));
  out_.writeLine("%%EndComments");
  out_.writeLine("%%EndProlog");
  out_.writeLine(std::string("% ") + MakerNotice);
}

// Every (atend) is answered by the trailer; the prolog holds what every
// page uses and nothing that draws; the setup asks for the paper, which
// the header's box and media name too, so that a printer, a converter or
// a spooler fitting pages to another paper knows it.
void Document::writeHeader(std::string_view title, bool latin1) {
  headerWritten_ = true;
  // Remembered so that beginListing can tell whether a later listing must bring the procedures
  // itself.
  prologReencodes_ = latin1;
  out_.writeLine("%!PS-Adobe-3.0");
  out_.writeLine("%%Title: " + std::string(title));
  out_.writeLine("%%Creator: kvl " + std::string(Version));
  out_.writeLine("%%CreationDate: " + created_);
  out_.writeLine(boundingBoxLine(paper_));
  out_.writeLine(documentMediaLine(paper_));
  out_.writeLine("%%Orientation: (atend)");
  out_.writeLine("%%DocumentNeededResources: (atend)");
  out_.writeLine("%%Pages: (atend)");
  out_.writeLine("%%EndComments");
  out_.writeLine("%%BeginProlog");
  out_.write(drawingProcedures());
  if (latin1) out_.write(latin1Procedures());
  out_.writeLine("%%EndProlog");
  out_.writeLine("%%BeginSetup");
  out_.write(pageSizeFeature(paper_));
  out_.writeLine("%%EndSetup");
}

void Document::reopen(const ListingSettings& set, Opening opening) {
  // Has to come first: start clears the counts and fonts that the old document's trailer reports.
  finish(set);
  start(set, opening);
}

// Returns the name of a PDF left incomplete, or an empty string for PostScript and for an empty
// print job. pdf_ goes before the channel it writes to is closed or discarded.
std::string Document::abandon() {
  waiting_ = false;
  std::string unfinished;
  if (pdf_) {
    pdf_->stop();
    pdf_.reset();
    if (!isEmptyPrintJob()) unfinished = pdfName_;
  }
  if (isEmptyPrintJob()) out_.discard();
  else out_.close();
  return unfinished;
}

const InkSyntax& Document::ink() const { return pdf_ ? pdf_->ink() : postScriptInk_; }

void Document::flush() {
  // The PDF's pending part must reach the channel before the channel itself is flushed.
  if (pdf_) pdf_->writeOut();
  out_.flush();
}

std::optional<FileIdentity> Document::file(const ListingSettings& set) const {
  if (out_.isOpen()) return out_.file();
  // Before opening, a disk target is looked up by name; a printer has no file to identify.
  return set.outputTarget == OutputTarget::Disk ? out_.diskFile(set.outputFile) : std::nullopt;
}

// The caller writes the listing to the channel returned, which for PDF is the one pdf_ supplies.
// Only the first listing of a PostScript document can give it its title, since the header is
// written once.
OutputChannel& Document::beginListing(const ListingSettings& set, bool latin1) {
  if (waiting_) open(set);
  if (pdf_) {
    listed_ = true;
    return pdf_->beginListing(set, latin1, listedName(set).empty() ? UntitledDocument : documentTitle(listedName(set)));
  }
  if (!headerWritten_) writeHeader(listedName(set).empty() ? UntitledDocument : documentTitle(listedName(set)), latin1);
  listed_ = true;
  // Index 1 stands for portrait and 2 for landscape; both trailers read them so.
  used_.formats[set.pageFormat == PageFormat::Landscape ? 2 : 1] = true;
  used_.fonts[effectiveFont(set.normalFont)] = true;
  used_.fonts[effectiveFont(set.boldFont)] = true;
  if (frame_ == DocumentFrame::Dsc) {
    // Every page of the listing sets itself up alike.
    pageSetup_ = orientationLine("%%PageOrientation: ", set.pageFormat) +
                 "\r\n%%BeginPageSetup\r\n/pagesave save def\r\n";
    // Only a document whose first listing read bytes lacks them.
    if (latin1 && !prologReencodes_) pageSetup_ += latin1Procedures();
    // The order matters: fonts are defined before one is selected, and any re-encoding procedures
    // stand ahead of both. Since each page ends with a restore, definitions made in its setup are
    // gone afterwards and every page must repeat them.
    pageSetup_ += fontDefinitions(set, latin1) + pageTransform(set) + std::string(fontSwitch(set, set.normalFont)) +
                  "\r\n%%EndPageSetup\r\n";
  }
  return out_;
}

void Document::beginPage(std::int64_t label) {
  if (pdf_) {
    pdf_->beginPage();
    return;
  }
  // Counts through the whole document whatever the label: after three pages, a listing starting
  // again at label 1 gives "%%Page: 1 4".
  ++pages_;
  OutputChannel& out = out_;
  out.write("%%Page: ");
  out.write(std::to_string(label));
  out.write(' ');
  out.write(std::to_string(pages_));
  out.endLine();
  out.write(pageSetup_);
  out.flushWhenFull();
}

void Document::endPage() {
  if (pdf_) {
    pdf_->endPage();
    return;
  }
  // The leading space parts showpage from whatever was written last. The save was taken before
  // pagesave was defined, so restore removes that name too, and the next page setup defines it
  // anew.
  out_.write(" showpage\r\npagesave restore\r\n%%PageTrailer\r\n");
  out_.flushWhenFull();
}

void Document::finish(const ListingSettings& set) {
  waiting_ = false;
  // A document still waiting was never opened, so ending it without a listing produces no output.
  if (!out_.isOpen()) return;
  if (isEmptyPrintJob()) {
    pdf_.reset();
    out_.discard();
    return;
  }
  if (pdf_) {
    pdf_->finish();
  } else if (frame_ == DocumentFrame::Classic) {
    writeClassicTrailer(set);
  } else {
    // Opened but without a listing: the header is still owed, or the trailer would stand alone.
    if (!headerWritten_) writeHeader(UntitledDocument, false);
    writeTrailer(set);
  }
  out_.close();
  pdf_.reset();  // only now whole: its end may fail to be written out
}

void Document::writeTrailer(const ListingSettings& set) {
  OutputChannel& out = out_;
  out.writeLine("%%Trailer");
  out.writeLine("%%Pages: " + std::to_string(pages_));
  // A document of both formats has no one orientation: its pages tell theirs.
  const bool portrait = used_.formats[1], landscape = used_.formats[2];
  // True when exactly one format was used. With both, no orientation line is written here.
  if (portrait != landscape) {
    out.writeLine(orientationLine("%%Orientation: ", portrait ? PageFormat::Portrait : PageFormat::Landscape));
  } else if (!portrait) {
    out.writeLine(orientationLine("%%Orientation: ", set.pageFormat));  // no listing: the format in force
  }
  // The first font used takes the keyword and later ones continue it: with fonts 2 and 5 used, 2
  // follows "%%DocumentNeededResources: font" and 5 follows "%%+ font". Without fonts no line is
  // written.
  const char* lead = "%%DocumentNeededResources: font ";
  for (int font = 1; font <= FontCount; ++font) {
    if (!used_.fonts[font]) continue;
    out.write(lead);
    out.writeLine(fontEntry(font).name);
    lead = "%%+ font ";
  }
  out.writeLine("%%EOF");
}

void Document::writeClassicTrailer(const ListingSettings& set) {
  OutputChannel& out = out_;
  out.writeLine("%%Trailer");
  const std::string width = std::to_string(paperOf(set.paper).width), height = std::to_string(paperOf(set.paper).height);
  if (used_.formats[1] && used_.formats[2]) {
    // A square of the paper's height holds both ways up: 612 by 792 gives 792 by 792.
    out.writeLine("%%BoundingBox: 0 0 " + height + " " + height);
  } else if (set.pageFormat == PageFormat::Portrait) {
    out.writeLine("%%BoundingBox: 0 0 " + width + " " + height);
  } else {
    out.writeLine("%%BoundingBox:0 0 " + height + " " + width);
  }
  out.writeLine("%%DocumentFonts:");
  for (int font = 1; font <= FontCount; ++font) {
    if (used_.fonts[font]) out.writeLine(std::string("%%+ ") + std::string(fontEntry(font).name));
  }
  out.writeLine("%%EOF");
  out.writeLine("%%EndDocument");
  // The end-of-transmission character, which PostScript printers on a serial line take as the end
  // of the job.
  out.writeLine("\x04");
}

}  // namespace kvl
