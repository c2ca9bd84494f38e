// The one object of a run: the platform services and the state that lives
// from start-up to the end. Created in main (or a test) and passed by
// reference.
#pragma once

#include "os/console.h"
#include "os/keyboard.h"
#include "os/services.h"
#include "text/text_encoding.h"
#include "postscript/document.h"
#include "settings/settings.h"

namespace kvl {

// The platform services a run takes from main or a test.
struct Platform {
  Console& console;
  Keyboard& keyboard;
  Tone& tone;
  Clock& clock;
  OutputTargets& targets;
  Diagnostics& diagnostics;
};

struct Session {
  explicit Session(const Platform& p)
      : console(p.console), keyboard(p.keyboard), tone(p.tone), diagnostics(p.diagnostics),
        document(p.targets, p.clock) {}

  Console& console;
  Keyboard& keyboard;
  Tone& tone;
  Diagnostics& diagnostics;

  ListingSettings settings;
  Document document;
  // How input files are read; chosen once at start-up, before any output.
  InputEncoding inputEncoding = InputEncoding::Bytes;
};

}  // namespace kvl
