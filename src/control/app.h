// The program's state from start-up to its end, and the services it uses.
// main (or a test) owns the services; the App is made from them and passed
// to what needs more than one of its parts.
#pragma once

#include <optional>
#include <string>

#include "control/command_line.h"
#include "os/console.h"
#include "os/font_files.h"
#include "os/keyboard.h"
#include "os/services.h"
#include "control/document.h"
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
  FontFiles& fontFiles;  // the font programs a PDF embeds
};

// A message on the menu's bottom row. It stays until the next key, which
// then does its work.
struct RowMessage {
  std::string text;  // fits the row
  Intensity intensity = Intensity::Normal;
};

// The .MEM rule as the command line's file name applied it to the menu's
// settings: said after the menu's first listing, when it lists that name.
struct MemoRuleApplied {
  std::string name;
  bool overrodePrinter = false;  // it took the output from the printer (-6)
};

struct App {
  explicit App(const Services& s)
      : console(s.console), keyboard(s.keyboard), tone(s.tone), diagnostics(s.diagnostics),
        document(s.targets, s.clock, s.fontFiles, &s.diagnostics) {}

  Console& console;
  Keyboard& keyboard;
  Tone& tone;
  Diagnostics& diagnostics;

  ListingSettings settings;
  Document document;
  // How the command line is read: main takes kvl 2.13's rules with KVL_COMPAT=2.13.
  CommandLineRules commandLineRules = CommandLineRules::Strict;
  // Where the input encoding may come from besides the command line: main
  // reads the environment and the locale.
  EncodingSources encodings;
  // The paper without --paper=: the system's, which main finds (Letter for
  // the classic frame), or why the name it found is refused.
  PaperChoice systemPaper;
  // The menu's state besides the settings.
  std::optional<RowMessage> message;
  std::optional<MemoRuleApplied> memoRule;
  // That a listing's settings let ink pass the printable area is said once.
  bool toldPrintableArea = false;
};

}  // namespace kvl
