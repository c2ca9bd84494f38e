// Starting another program the way kvl starts every one it runs.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace kvl {

// Starts argv[0] (looked for on PATH when it holds no "/") with argv,
// standard input from inFd, standard output to outFd and standard error to
// errFd (each -1: /dev/null), every signal kvl changed back at its default
// and none blocked; environment's "NAME=value" entries replace or join
// kvl's own. Returns 0 with pid set, or the errno of the failure.
int spawnClean(const std::vector<std::string>& argv, int inFd, int outFd, int errFd, pid_t& pid,
               const std::vector<std::string>& environment = {});

}  // namespace kvl
