// kvl: plain text files to PostScript listings.
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <sched.h>
#include <thread>

#include "control/app.h"
#include "control/program.h"
#include "os/signals.h"
#include "os/output_targets.h"
#include "os/program_exit.h"
#include "os/standard_error.h"
#include "os/clock.h"
#include "os/fallback_fonts.h"
#include "os/fallback_placer.h"
#include "os/font_files.h"
#include "os/locale.h"
#include "os/system_paper.h"
#include "os/terminal.h"
#include "text/text_encoding.h"

namespace {
// The processors kvl may run on (taskset, a container's share), which is
// what its compressing threads can use; all of them when that is unknown.
int usableProcessors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return CPU_COUNT(&set);
  return static_cast<int>(std::thread::hardware_concurrency());
}
}  // namespace

int main(int argc, char** argv) {
  // A standard stream started closed would otherwise be taken by output.ps,
  // and the screen would be written into the listing.
  const bool outputClosed = fcntl(1, F_GETFD) < 0;
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) < 0) open("/dev/null", O_RDWR);
  }
  std::optional<long long> fixedInstant;  // unset or empty: local time
  if (const char* epoch = std::getenv(kvl::SourceDateEpochVariable); epoch != nullptr && *epoch != '\0') {
    fixedInstant = kvl::parseSourceDateEpoch(epoch);
    if (!fixedInstant) {
      kvl::writeErrorLine(kvl::badSourceDateEpochMessage(epoch));
      return kvl::exitcode::BadSetting;
    }
  }
  const char* compatValue = std::getenv(kvl::CompatVariable);
  const std::optional<kvl::DocumentFrame> frame = kvl::parseCompat(compatValue);
  if (!frame) {
    kvl::writeErrorLine(kvl::badCompatMessage(compatValue));
    return kvl::exitcode::BadSetting;
  }
  const char* threadsValue = std::getenv(kvl::PdfThreadsVariable);
  const std::optional<int> threads =
      kvl::parsePdfThreads(threadsValue, usableProcessors());
  if (!threads) {
    kvl::writeErrorLine(kvl::badPdfThreadsMessage(threadsValue));
    return kvl::exitcode::BadSetting;
  }
  kvl::installSignalHandlers();
  kvl::TerminalConsole console(1, outputClosed);
  kvl::TerminalKeyboard keyboard(console);
  kvl::TerminalTone tone(console);
  kvl::SystemClock clock(fixedInstant);
  kvl::StandardErrorLines diagnostics;
  kvl::SystemOutputTargets targets(outputClosed, &diagnostics,
                                   kvl::printCommandOf(std::getenv(kvl::PrintCommandVariable)));
  kvl::SystemFontFiles fontFiles;
  // fontconfig is started only once a character needs a face.
  const std::unique_ptr<kvl::FallbackFonts> fallbackFonts = kvl::systemFallbackFonts();
  kvl::FallbackPlacers fallback(fallbackFonts.get());
  kvl::App app({console, keyboard, tone, clock, targets, diagnostics, fontFiles});
  app.document.useFallback(&fallback);
  if (const char* value = std::getenv(kvl::InputEncodingVariable); value != nullptr && *value != '\0')
    app.encodings.variable = value;
  // kvl 2.13 listed the bytes as they are, whatever the locale; --encoding
  // and KVL_INPUT_ENCODING still choose.
  app.encodings.locale = *frame == kvl::DocumentFrame::Classic ? kvl::InputEncoding::Bytes : kvl::localeInputEncoding();
  // kvl 2.13 listed on Letter, whatever the system's paper.
  if (*frame == kvl::DocumentFrame::Dsc) app.systemPaper = kvl::chooseSystemPaper(kvl::systemPaperSources());
  app.document.useFrame(*frame);
  if (*frame == kvl::DocumentFrame::Classic) app.commandLineRules = kvl::CommandLineRules::Classic;
  app.document.usePdfOptions({.threads = *threads});

  const kvl::ProgramExit end = kvl::runKvl(app, std::vector<std::string>(argv + 1, argv + argc));
  kvl::restoreTerminal();
  diagnostics.writeOut();
  if (!end.message.empty()) kvl::writeErrorLine(end.message);
  if (end.signal != 0) {
    std::signal(end.signal, SIG_DFL);
    std::raise(end.signal);
  }
  return end.code;
}
