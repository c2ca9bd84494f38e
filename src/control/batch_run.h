// The batch run: "-G" and a file name list the file and end the program.
#pragma once

namespace kvl {

struct App;

// The file and the margins are checked before the output is created or
// emptied, so that a typo leaves the last document as it was. Where a
// screen shows it, the menu and the progress line are drawn meanwhile.
[[noreturn]] void runBatch(App& app);

}  // namespace kvl
