// Where this system keeps its paper, read as libpaper reads it.
#pragma once

#include "settings/paper.h"

namespace kvl {

// The PAPERSIZE variable (unset or empty: none; a value with a "/" is a
// file of libpaper's old convention, not a name, and is passed over); when
// it names none, the file the PAPERCONF variable names when it names one
// (a value with a "/"), else systemFile, its first 4 KB; when that names
// no paper either, the paper of the locale's LC_PAPER (LC_ALL, LC_PAPER,
// LANG), unless that is C or POSIX or the locale is not installed. The
// process's own locale stays "C".
PaperSources systemPaperSources(const char* systemFile = SystemPaperFile);

}  // namespace kvl
