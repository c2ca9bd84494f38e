// The program from start-up to its end, with every way out caught.
#pragma once

#include <string>
#include <vector>

#include "os/program_exit.h"

namespace kvl {

struct App;

// Defaults, command line, then the batch run (-G and a file name) or the
// menu: document header, menu, key loop. Never returns normally: every path
// ends with ProgramExit.
[[noreturn]] void mainSequence(App& app, const std::vector<std::string>& args);

// Runs mainSequence and catches its end; then closes the output and flushes
// the screen, so that everything written is kept. A failure while doing so
// replaces a successful ending.
ProgramExit runKvl(App& app, const std::vector<std::string>& args);

}  // namespace kvl
