// The program's state from start-up to its end, and the services it uses.
// main (or a test) owns the services; the App is made from them and passed
// to what needs more than one of its parts.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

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
  bool ofTheAnswer = false;  // said of an answer being typed: it goes when the answer does
};

// Where the menu's rows go in its window. In 25 rows or more the whole
// menu; in 24 the blank row 22 above the prompt is left out, so that the
// prompt is row 22 and the messages are on row 24, the bottom row.
struct MenuRows {
  int promptRow = 23;
  int messageRow() const { return promptRow + ProgressRowsBelowPrompt; }
};

// The .MEM rule as the command line's file name applied it to the menu's
// settings: said after the menu's first listing, when it lists that name.
struct MemoRuleApplied {
  std::string name;
  bool overrodePrinter = false;  // it took the output from the printer (-6)
};

// One document of a menu session, for the lines that say where the
// session's listings went when it ends.
struct Delivery {
  OutputTarget target = OutputTarget::Disk;
  std::string file;  // the disk file, as named
  std::int64_t listings = 0;
  std::int64_t pages = 0;
  bool emptied = false;  // Z created or emptied the file at once
  std::string failure;   // a print job that failed: what its command said, and how it ended
};

// A document about to start in the output set names.
inline Delivery deliveryTo(const ListingSettings& set) {
  Delivery d;
  d.target = set.outputTarget;
  d.file = set.outputFile;
  return d;
}

struct App {
  explicit App(const Services& s)
      : console(s.console), keyboard(s.keyboard), tone(s.tone), diagnostics(s.diagnostics), targets(s.targets),
        document(s.targets, s.clock, s.fontFiles, &s.diagnostics) {}

  Console& console;
  Keyboard& keyboard;
  Tone& tone;
  Diagnostics& diagnostics;
  OutputTargets& targets;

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
  MenuRows rows;  // as the window holds them, worked out at each full drawing
  std::vector<Delivery> deliveries;       // the menu's documents in order; the last is the one open
  std::optional<ProgramExit> failedJob;   // the first print job that failed while the session went on
  bool quitting = false;                  // Q or ESC: the document is being finished
  std::optional<MemoRuleApplied> memoRule;
  // That a listing's settings let ink pass the printable area is said once.
  bool toldPrintableArea = false;
};

}  // namespace kvl
