// What the user is told: refusals, notes after a listing, the warning tone.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "os/console.h"
#include "control/prepared_listing.h"

namespace kvl {

class Console;
class Tone;

// The refusal of a listing with set (which names the file and the output)
// as the menu shows it on a row of console, and as a line for standard
// error.
std::string refusalOnScreen(const Refusal& refusal, const ListingSettings& set, const Console& console);
std::string refusalLine(const Refusal& refusal, const ListingSettings& set);

// Notes about a listing, "NAME: ...": as a line for standard error, or as
// the menu's bottom row shows it, shorter where the line would not fit.
enum class NoteForm { Line, Row };

// "NAME: N lines longer than 127 characters were cut".
std::string cutLinesNote(const std::string& fileName, std::int64_t cutLines);
// "NAME: listing stopped at the Ctrl-Z end-of-file mark on line 2; 1 more
// line not listed".
std::string ctrlZNote(const std::string& fileName, const CtrlZStop& stop, NoteForm form);
// That the .MEM rule set page feed Off, header line Off and the disk file
// (set's) for the name, and overrode -6 when overrodePrinter.
std::string memoRuleNote(const std::string& fileName, const ListingSettings& set, bool overrodePrinter,
                         NoteForm form);
// "NAME: 2 characters had no glyph in any font: U+4E2D U+6587", the first
// few different ones named as the line form (with "and others" when there
// were more); the row names none.
std::string missingGlyphsNote(const std::string& fileName, const MissingGlyphs& missing, NoteForm form);
// "NAME: ... ink may pass the paper's printable area ...": the settings
// (a size too large for the page, negative margins, top blank lines that
// put the text under it) cannot keep every glyph 12 points in from the
// paper's edges; on the menu's bottom row, shorter.
std::string printableAreaNote(const std::string& fileName, NoteForm form = NoteForm::Line);
// "NAME: 3 pages listed".
std::string pagesNote(const std::string& fileName, std::int64_t pages);

// A note about fileName as the bottom row of console shows it: the name
// shown visibly and cut so that the note fits the row (a note too long
// even so is cut at the row's end). note makes the note of a name.
template <typename Note>
std::string noteOnRow(const Console& console, const std::string& fileName, Note note);

void warningTone(Tone& tone);

struct Delivery;
// Where a menu session's listings went, as lines for standard error: one
// for each file that holds a document of the session ("output.ps: 2
// listings, 7 pages"), one for each print job (named by jobDestination,
// with its failure); or that nothing was listed.
std::vector<std::string> deliveryLines(const std::vector<Delivery>& deliveries, const std::string& jobDestination);

// The columns a note about a name leaves for the name: the row's less the
// rest of the note, but never less than a few.
std::size_t nameRoom(std::size_t restOfNote);

template <typename Note>
std::string noteOnRow(const Console& console, const std::string& fileName, Note note) {
  return console.shown(note(console.shown(fileName, nameRoom(note("").size()))), ScreenColumns);
}

}  // namespace kvl
