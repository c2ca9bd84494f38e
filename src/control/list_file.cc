#include "control/list_file.h"

#include <algorithm>
#include <cstring>

#include "control/full_screen.h"
#include "control/menu.h"
#include "control/session.h"
#include "os/output_targets.h"
#include "postscript/listing.h"
#include "postscript/wrap.h"

namespace kvl {

namespace {
constexpr int ScreenColumns = 80;

// The document's file: the one being written, or before the document is
// started (a "-G" run checks first) the output.ps it will write.
std::optional<FileIdentity> documentFile(const Session& s) {
  const OutputChannel& out = s.document.out;
  if (out.isOpen()) return out.file();
  return s.settings.outputTarget == OutputTarget::Disk ? out.diskFile() : std::nullopt;
}

// "   -- Error! --   file NAME" and after, the name cut so that the message
// fits its row: a longer one would scroll the screen.
std::string fileMessage(const Console& console, const std::string& fileName, std::string_view after) {
  constexpr std::string_view Before = "   -- Error! --   file ";
  const std::size_t room = ScreenColumns - (Before.size() + after.size());
  return std::string(Before) + console.shown(fileName, room) + std::string(after);
}

void clearProgressRow(Session& s) {
  s.console.goTo(1, progressRow(s));
  s.console.setIntensity(Intensity::Normal);
  s.console.clearToEndOfLine();
}

// Shows why a listing cannot start until the next key, which only
// dismisses it.
void showRefusal(Session& s, const std::string& message) {
  s.console.goTo(1, progressRow(s));
  s.console.clearToEndOfLine();
  s.console.setIntensity(Intensity::High);
  warningTone(s);
  s.console.write(message);
  if (readMenuKey(s.keyboard) == RedrawKey) redrawMenu(s);  // a new window size dismisses it too
  clearProgressRow(s);
}
}  // namespace

int progressRow(const Session& s) { return s.settings.promptRow + 2; }

void ScreenProgress::pageStarted(std::int64_t pageNumber) {
  const std::string text = "Page " + std::to_string(pageNumber) + " ";
  console_.goTo(1, row_);
  console_.clearToEndOfLine();
  console_.write(text);
  column_ = 1 + static_cast<int>(text.size());
  console_.flush();  // the screen shows progress page by page, not per 16 KB of dots
}

void ScreenProgress::slotsFilled(std::int64_t count) {
  // One dot a slot, as far as the row goes.
  const std::int64_t shown = std::min<std::int64_t>(count, ScreenColumns + 1 - column_);
  if (shown <= 0) return;
  console_.write(std::string(static_cast<std::size_t>(shown), '.'));
  column_ += static_cast<int>(shown);
}

void warningTone(Session& s) {
  s.tone.sound(1000);
  s.tone.delay(500);
  s.tone.silence();
}

std::variant<ReadyListing, Refusal> prepareListing(Session& s, From from) {
  const ListingSettings& user = s.settings;
  InputFile input;
  if (const int error = input.open(user.fileName)) return Refusal{Refusal::Reason::NotFound, error};
  // Listing the document being written would read back what the listing
  // writes, until the disk is full.
  if (isOutputDocument(input.file(), documentFile(s))) return Refusal{Refusal::Reason::OutputDocument};
  // The menu reads keys from the terminal one by one: lines typed there
  // could never end the file.
  if (from == From::Menu && input.isTerminal()) return Refusal{Refusal::Reason::Terminal};
  input.setEncoding(s.inputEncoding);
  ListingSettings set = user;
  if (user.autoMargins == Toggle::On) {
    input.makeRereadable();  // a pipe or FIFO is read once, into a copy
    set = scanAutoMargins(user, input);
    input.rewind();
  }
  if (!marginsLeaveRoom(set)) return Refusal{Refusal::Reason::NoRoom};
  input.atEnd();  // the first read, which fails before the document is touched when it fails
  return ReadyListing{std::move(input), std::move(set)};
}

std::string refusalOnScreen(const Refusal& refusal, const std::string& fileName, const Console& console) {
  switch (refusal.reason) {
    case Refusal::Reason::NotFound:
      return fileMessage(console, fileName, " not found");
    case Refusal::Reason::OutputDocument:
      return "   -- Error! --   " + outputDocumentMessage(DiskFileName);
    case Refusal::Reason::Terminal:
      return fileMessage(console, fileName, " is a terminal");
    case Refusal::Reason::NoRoom:
      break;
  }
  return "ERROR...Illegal margin size";
}

std::string refusalLine(const Refusal& refusal, const std::string& fileName) {
  switch (refusal.reason) {
    case Refusal::Reason::NotFound:
      return fileName + ": " + std::strerror(refusal.error);
    case Refusal::Reason::OutputDocument:
      return outputDocumentMessage(DiskFileName);
    case Refusal::Reason::Terminal:
      return fileName + ": is a terminal";
    case Refusal::Reason::NoRoom:
      break;
  }
  return "ERROR...Illegal margin size";
}

std::string cutLinesNote(const std::string& fileName, std::int64_t cutLines) {
  const bool one = cutLines == 1;
  return fileName + ": " + std::to_string(cutLines) + (one ? " line" : " lines") + " longer than " +
         std::to_string(ListedCharacters) + " characters " + (one ? "was" : "were") + " cut";
}

void listFromMenu(Session& s) {
  auto prepared = prepareListing(s, From::Menu);
  if (const Refusal* refusal = std::get_if<Refusal>(&prepared)) {
    showRefusal(s, refusalOnScreen(*refusal, s.settings.fileName, s.console));
    return;
  }
  ReadyListing& job = std::get<ReadyListing>(prepared);
  ScreenProgress progress(s.console, progressRow(s));
  const ListingResult result = runListing(job.settings, job.input, s.document, progress);
  s.document.out.flush();  // the listing is in output.ps while the menu waits
  drawMenu(s);
  if (result.cutLines > 0) {
    // The name is cut so that the note fits its row.
    const std::size_t room = ScreenColumns - cutLinesNote("", result.cutLines).size();
    s.console.goTo(1, progressRow(s));
    s.console.write(cutLinesNote(s.console.shown(s.settings.fileName, room), result.cutLines));
  }
}

}  // namespace kvl
