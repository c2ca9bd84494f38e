// The batch run: "-G" lists the files named (or standard input) into one
// document and ends the program.
#pragma once

#include <string>
#include <vector>

namespace kvl {

struct App;

// Lists every one of files, in order, each as its own listing with
// app.settings and, for a .MEM name, the .MEM defaults; "-" is standard
// input. Every file is opened and checked, its margins too, before the
// output is created or emptied, so that a typo leaves the last document as
// it was. Where a screen shows it, the menu and the progress line are drawn
// meanwhile. REQUIRES: files is not empty.
[[noreturn]] void runBatch(App& app, const std::vector<std::string>& files);

}  // namespace kvl
