// The document frame: header, trailer, the date stamp and what the
// listings of the run have used.
#pragma once

#include <array>
#include <string>

#include "platform/services.h"

namespace kvl {

struct Session;

struct UsedResources {
  std::array<bool, 38> fontsUsed{};        // by font number 1..37
  std::array<bool, 3> orientationsUsed{};  // by pageFormat 1 portrait, 2 landscape
};

// The maker's notice, in the header's comment line and on the menu.
constexpr const char* MakerNotice = "kvl - plain text to PostScript listings";

// "Tue  8 Mar 1988   09:05:03": always 26 characters.
std::string makeDateStamp(const DateTime& t);

void startDocument(Session& s);
void reopenOutput(Session& s);
// Writes the trailer, closes the output, clears the screen, ends the program.
[[noreturn]] void finishDocument(Session& s);

}  // namespace kvl
