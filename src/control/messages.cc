/*
 * Turns refusals and the results of listings into strings, and leaves it to the caller to write
 * them to the screen or to standard error; the warning tone alone acts on a device. The screen
 * refusals cut the name through console.shown to fit the row, while the line forms keep it whole.
 * The notes put the name they are given at the front unchanged, so noteOnRow can call one with an
 * empty name to measure the rest, then again with the cut name.
 */
#include "control/messages.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "control/app.h"
#include "os/console.h"
#include "os/output_targets.h"
#include "os/services.h"
#include "settings/screen_layout.h"

namespace kvl {

namespace {
// "   -- Error! --   file NAME" and after, the name cut so that the message
// fits its row: a longer one would scroll the screen.
std::string fileMessage(const Console& console, const std::string& fileName, std::string_view after) {
  constexpr std::string_view Before = "   -- Error! --   file ";
  // The subtraction is unsigned, so the fixed text must stay shorter than a row. Before takes 23
  // columns and " not found" 10, which leaves the name ScreenColumns - 33.
  const std::size_t room = ScreenColumns - (Before.size() + after.size());
  return std::string(Before) + console.shown(fileName, room) + std::string(after);
}
}  // namespace

void warningTone(Tone& tone) {
  tone.sound(1000);
  tone.delay(500);
  tone.silence();
}

std::string refusalOnScreen(const Refusal& refusal, const ListingSettings& set, const Console& console) {
  switch (refusal.reason) {
    case Refusal::Reason::NotFound:
      return fileMessage(console, std::string(listedName(set)), " not found");
    case Refusal::Reason::OutputDocument: {
      constexpr std::string_view Before = "   -- Error! --   ";
      // An empty name yields just the wording that follows it, so its length can be taken off the
      // row before the real name is cut. This relies on the message starting with the name.
      const std::string after = outputDocumentMessage("");
      const std::size_t room = ScreenColumns - (Before.size() + after.size());
      return std::string(Before) + console.shown(outputName(set.outputFile), room) + after;
    }
    case Refusal::Reason::Terminal:
      return fileMessage(console, std::string(listedName(set)), " is a terminal");
    case Refusal::Reason::NoRoom:
      break;
  }
  return "ERROR...Illegal margin size";
}

std::string refusalLine(const Refusal& refusal, const ListingSettings& set) {
  const std::string name(listedName(set));
  switch (refusal.reason) {
    case Refusal::Reason::NotFound:
      return name + ": " + std::strerror(refusal.error);
    case Refusal::Reason::OutputDocument:
      return outputDocumentMessage(outputName(set.outputFile));
    case Refusal::Reason::Terminal:
      return name + ": is a terminal";
    case Refusal::Reason::NoRoom:
      break;
  }
  return "ERROR...Illegal margin size";
}

std::size_t nameRoom(std::size_t restOfNote) {
  constexpr std::size_t Fewest = 12;
  // Compared as a sum because ScreenColumns - restOfNote would wrap round to a huge value for a
  // rest longer than the row.
  return restOfNote + Fewest < ScreenColumns ? ScreenColumns - restOfNote : Fewest;
}

namespace {
std::string count(std::int64_t n, std::string_view one, std::string_view many) {
  return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}
}  // namespace

std::vector<std::string> deliveryLines(const std::vector<Delivery>& deliveries, const std::string& jobDestination) {
  // A delivery that neither listed nor emptied left its file alone, so it gets no line and doesn't
  // displace an earlier document.
  const auto opened = [](const Delivery& d) { return d.listings > 0 || d.emptied; };
  const auto counts = [](const Delivery& d) {
    return count(d.listings, "listing", "listings") + ", " + count(d.pages, "page", "pages");
  };
  std::vector<std::string> lines;
  for (auto d = deliveries.begin(); d != deliveries.end(); ++d) {
    if (d->target == OutputTarget::Printer) {
      // A job that failed before any listing is still reported, with "0 listings, 0 pages" ahead
      // of the failure.
      if (d->listings > 0 || !d->failure.empty())
        lines.push_back(jobDestination + ": " + counts(*d) + (d->failure.empty() ? "" : ", not printed: " + d->failure));
      continue;
    }
    // A file holds the last document that created or emptied it.
    const bool replaced = std::any_of(d + 1, deliveries.end(), [&](const Delivery& later) {
      // With two listings to a.ps, then one to b.ps, then a.ps emptied, only b.ps and the emptied
      // a.ps get lines.
      return later.target == OutputTarget::Disk && later.file == d->file && opened(later);
    });
    if (!opened(*d) || replaced) continue;
    lines.push_back(outputName(d->file) + ": " + (d->listings == 0 ? "emptied, no listings" : counts(*d)));
  }
  // The last opened delivery to a file is never replaced, so no lines means that no disk file was
  // opened.
  if (lines.empty()) {
    const std::string file = deliveries.empty() ? std::string(DefaultOutputFile) : deliveries.back().file;
    lines.push_back("nothing listed: " + outputName(file) + " is as it was");
  }
  return lines;
}

std::string ctrlZNote(const std::string& fileName, const CtrlZStop& stop, NoteForm form) {
  const std::string line = std::to_string(stop.line);
  // Tests whether a count is there, not its value: a known zero gives "0 more lines not listed".
  const std::string rest = stop.linesAfter ? count(*stop.linesAfter, "more line", "more lines") + " not listed"
                                           : "the text after it was not listed";
  if (form == NoteForm::Row) return fileName + ": Ctrl-Z ended the listing on line " + line + "; " + rest;
  return fileName + ": listing stopped at the Ctrl-Z end-of-file mark on line " + line + "; " + rest;
}

std::string memoRuleNote(const std::string& fileName, const ListingSettings& set, bool overrodePrinter,
                         NoteForm form) {
  if (form == NoteForm::Row)
    return fileName + ": .MEM name: page feed Off, header Off, disk file" + (overrodePrinter ? " (not -6)" : "");
  return fileName + ": a name with \".MEM\": page feed Off, header line Off, output to " + outputName(set.outputFile) +
         (overrodePrinter ? ", not the printer (-6)" : "");
}

std::string missingGlyphsNote(const std::string& fileName, const MissingGlyphs& missing, NoteForm form) {
  std::string note =
      fileName + ": " + count(missing.count, "character", "characters") + " had no glyph in any font";
  if (form == NoteForm::Row || missing.first.empty()) return note;
  note += ":";
  for (const char32_t c : missing.first) {
    // Room for the longest result: " byte " with eight hex digits and the final null takes 15.
    char name[16];
    // Stray bytes are kept as StrayByteBase plus the byte, so base + 0xE9 prints as "byte E9",
    // while the character 0xE9 prints as "U+00E9".
    if (c >= MissingGlyphs::StrayByteBase)
      std::snprintf(name, sizeof name, " byte %02X", static_cast<unsigned>(c - MissingGlyphs::StrayByteBase));
    else
      std::snprintf(name, sizeof name, " U+%04X", static_cast<unsigned>(c));
    note += name;
  }
  if (missing.more) note += " and others";
  return note;
}

std::string pagesNote(const std::string& fileName, std::int64_t pages) {
  return fileName + ": " + count(pages, "page", "pages") + " listed";
}

std::string printableAreaNote(const std::string& fileName, NoteForm form) {
  if (form == NoteForm::Row) return fileName + ": some ink may pass the paper's printable area; listed as asked";
  return fileName +
         ": at this font size, line spacing and these margins some ink may pass the paper's printable area "
         "(12 points in from its edges); listed as asked";
}

std::string cutLinesNote(const std::string& fileName, std::int64_t cutLines) {
  // Noun and verb must agree: "1 line ... was cut", but "0 lines" and "2 lines ... were cut".
  const bool one = cutLines == 1;
  return fileName + ": " + std::to_string(cutLines) + (one ? " line" : " lines") + " longer than " +
         std::to_string(ListedCharacters) + " characters " + (one ? "was" : "were") + " cut";
}

}  // namespace kvl
