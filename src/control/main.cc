// kvl: plain text files to PostScript listings.
#include <csignal>
#include <cstdio>

#include "control/main_sequence.h"
#include "control/session.h"
#include "platform/interrupts.h"
#include "platform/output_targets.h"
#include "platform/terminal.h"

int main(int argc, char** argv) {
  kvl::installSignalHandlers();
  kvl::TerminalConsole console;
  kvl::TerminalKeyboard keyboard(console);
  kvl::TerminalTone tone(console);
  kvl::SystemClock clock;
  kvl::SystemOutputTargets targets;
  kvl::Session session({console, keyboard, tone, clock, targets});

  const kvl::ProgramExit end = kvl::runKvl(session, std::vector<std::string>(argv + 1, argv + argc));
  kvl::restoreTerminal();
  if (!end.message.empty()) std::fprintf(stderr, "kvl: %s\n", end.message.c_str());
  if (end.signal != 0) {
    std::signal(end.signal, SIG_DFL);
    std::raise(end.signal);
  }
  return end.code;
}
