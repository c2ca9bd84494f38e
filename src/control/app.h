// The program's state from start-up to its end, and the services it uses.
// main (or a test) owns the services; the App is made from them and passed
// to what needs more than one of its parts.
#pragma once

#include "os/console.h"
#include "os/keyboard.h"
#include "os/services.h"
#include "postscript/document.h"
#include "settings/settings.h"
#include "text/text_encoding.h"

namespace kvl {

// The services a run takes from main or a test.
struct Services {
  Console& console;
  Keyboard& keyboard;
  Tone& tone;
  Clock& clock;
  OutputTargets& targets;
  Diagnostics& diagnostics;
};

struct App {
  explicit App(const Services& s)
      : console(s.console), keyboard(s.keyboard), tone(s.tone), diagnostics(s.diagnostics),
        document(s.targets, s.clock) {}

  Console& console;
  Keyboard& keyboard;
  Tone& tone;
  Diagnostics& diagnostics;

  ListingSettings settings;
  Document document;
  // Where the input encoding may come from besides the command line: main
  // reads the environment and the locale.
  EncodingSources encodings;
};

}  // namespace kvl
