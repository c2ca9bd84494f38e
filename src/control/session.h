// The one object of a run: the platform services and the state that lives
// from start-up to the end. Created in main (or a test) and passed by
// reference.
#pragma once

#include <string>

#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/services.h"
#include "platform/text_encoding.h"
#include "postscript/document.h"
#include "postscript/output_channel.h"
#include "postscript/page_state.h"
#include "postscript/render.h"
#include "settings/settings.h"

namespace kvl {

struct Platform {
  Console& console;
  Keyboard& keyboard;
  Tone& tone;
  Clock& clock;
  OutputTargets& targets;
};

struct Session {
  explicit Session(const Platform& p)
      : console(p.console), keyboard(p.keyboard), tone(p.tone), clock(p.clock), out(p.targets) {}

  Console& console;
  Keyboard& keyboard;
  Tone& tone;
  Clock& clock;

  ListingSettings settings;
  PageState page;
  UsedResources used;
  OutputChannel out;

  // How input files are read; chosen once at start-up, before any output.
  InputEncoding inputEncoding = InputEncoding::Bytes;

  // The running listing: the line about to be drawn (capacity 255), the part
  // of an input line not yet emitted, and the date stamp of its headers.
  std::string currentLine;
  std::string remainingText;
  std::string listingStamp;
  // Pen positions worked out for the font and margins in force.
  PenPositions pens;
  // The user's margins while automatic margins stand in for them.
  std::int16_t savedLeftMargin = 0;
  std::int16_t savedRightMargin = 0;
};

}  // namespace kvl
