// One listing: prolog, pages of the input file, epilog.
#pragma once

#include <cstdint>

namespace kvl {

struct Session;

// REQUIRES: s.settings.fileName is not empty and the output channel is open.
// Ends the program when the file does not open or the margins leave no room.
void runListing(Session& s);

void emitLine(Session& s);
void writePageTop(Session& s);
void writePageHeaderLine(Session& s);
void writeTopBlankLines(Session& s);

// The last slot a page may fill, from the settings in force.
std::int16_t lastSlot(const Session& s);

}  // namespace kvl
