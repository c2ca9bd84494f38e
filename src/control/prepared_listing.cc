#include "control/prepared_listing.h"

#include "fonts/glyph_pages.h"
#include "layout/listing.h"
#include "layout/wrap.h"
#include "os/signals.h"

namespace kvl {

namespace {
// A listing whose pages hold only their tops reads no more input, so a
// signal is also looked for at each page.
class InterruptAtEachPage final : public ProgressSink {
 public:
  explicit InterruptAtEachPage(ProgressSink& progress) : progress_(progress) {}
  void pageStarted(std::int64_t pageNumber) override {
    checkInterrupt();
    progress_.pageStarted(pageNumber);
  }
  void slotsFilled(std::int64_t count) override { progress_.slotsFilled(count); }

 private:
  ProgressSink& progress_;
};
}  // namespace

std::variant<PreparedListing, Refusal> prepareListing(const ListingSettings& set,
                                                      const std::optional<FileIdentity>& outputDocument,
                                                      ListingOrigin origin, InputReading reading) {
  InputFile input(reading.blockSize, reading.method);
  // The menu must never hang in open on a FIFO nobody writes to: it lists
  // as empty. A batch run waits, so that a script's writer may come later.
  const auto fifoWait = origin == ListingOrigin::Menu ? InputFile::FifoWait::None : InputFile::FifoWait::ForWriter;
  if (const int error = set.standardInput ? input.openStandardInput() : input.open(set.fileName, fifoWait))
    return Refusal{Refusal::Reason::NotFound, error};
  if (isOutputDocument(input.file(), outputDocument)) return Refusal{Refusal::Reason::OutputDocument};
  // The menu reads keys from the terminal one by one: lines typed there
  // could never end the file.
  if (origin == ListingOrigin::Menu && input.isTerminal()) return Refusal{Refusal::Reason::Terminal};
  input.setEncoding(set.inputEncoding);
  // What the fonts' encoding lacks, further encodings of the fonts draw.
  if (reading.glyphPages) input.setPagedTable(pagedTable());
  if (reading.glyphPages && reading.fallback != nullptr) input.setPlacer(&reading.fallback->placerFor(set.normalFont));
  ListingSettings listed = set;
  if (set.lineNumbers) {
    // The number column is as wide as the last line's number: the lines
    // are counted first (a pipe is read once, into a copy).
    input.makeRereadable();
    listed.numberDigits = numberDigitsFor(input.countLines());
  }
  if (set.autoMargins == Toggle::On) {
    input.makeRereadable();  // a pipe or FIFO is read once, into a copy
    listed = scanAutoMargins(
        listed, [&](std::size_t capacity, std::size_t enough) { return input.longestLine(capacity, enough); });
    input.rewind();
  }
  if (!marginsLeaveRoom(listed)) return Refusal{Refusal::Reason::NoRoom};
  // A PostScript document defines the fallback fonts and the carried
  // glyph pages its first listing draws with in its setup, once, where it
  // knows them before the pages; a PDF writes its fonts at the end.
  if (reading.glyphPages && set.outputFormat != OutputFormat::Pdf && input.isRereadable())
    input.placeAhead();
  input.atEnd();  // the first read, which fails before the document is touched when it fails
  if (reading.glyphPages && set.outputFormat != OutputFormat::Pdf && !input.isRereadable()) input.noteBlockPagesAhead();
  return PreparedListing{std::move(input), std::move(listed)};
}

ListingResult runListing(PreparedListing& listing, Document& doc, ProgressSink& progress, ListingPaths paths) {
  const ListingSettings& set = listing.settings;
  PageWriter& writer = doc.beginListing(set);
  writer.glyphPagesAhead(listing.input.glyphPagesAhead());
  // Standard input has no time of its own: the time of listing.
  const std::optional<long long> modified = listing.input.modifiedAt();
  const std::string title = doc.title(set);
  const std::string stamp = set.fileDate && !set.standardInput && modified ? doc.fileDateStamp(*modified) : doc.dateStamp();
  InterruptAtEachPage watched(progress);
  ListingResult result = runListing(listing.input, set, writer, watched, {title, stamp}, paths, doc.rules());
  result.missingGlyphs = listing.input.missingGlyphs();
  return result;
}

}  // namespace kvl
