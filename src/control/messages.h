// What the user is told: refusals, notes after a listing, the warning tone.
#pragma once

#include <cstdint>
#include <string>

#include "postscript/listing.h"

namespace kvl {

class Console;
class Tone;

// The refusal of a listing with set (which names the file and the output)
// as the menu shows it on a row of console, and as a line for standard
// error.
std::string refusalOnScreen(const Refusal& refusal, const ListingSettings& set, const Console& console);
std::string refusalLine(const Refusal& refusal, const ListingSettings& set);

// "NAME: N lines longer than 127 characters were cut".
std::string cutLinesNote(const std::string& fileName, std::int64_t cutLines);

void warningTone(Tone& tone);

}  // namespace kvl
