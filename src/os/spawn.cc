/*
 * Starts a child process through posix_spawnp from parts prepared first: file actions for its
 * three standard descriptors, attributes that reset its signals, and the argument and variable
 * arrays. Both arrays point into local string copies, so those copies must live unchanged until
 * the spawn call returns.
 */
#include "os/spawn.h"

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <spawn.h>

#include "os/signals.h"

extern char** environ;

namespace kvl {

int spawnClean(const std::vector<std::string>& argv, int inFd, int outFd, int errFd, pid_t& pid,
               const std::vector<std::string>& environment) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // File actions run in the child in the order they are added here; the parent's own descriptors
  // stay as they are.
  if (inFd >= 0) posix_spawn_file_actions_adddup2(&actions, inFd, 0);
  else posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (outFd >= 0) posix_spawn_file_actions_adddup2(&actions, outFd, 1);
  else posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  if (errFd >= 0) posix_spawn_file_actions_adddup2(&actions, errFd, 2);
  else posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  // The program starts clean: every signal kvl changed back at its default
  // (SIGPIPE above all, or "yes | head" in it would say "Broken pipe"),
  // nothing blocked.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  const sigset_t defaults = signalsChangedByKvl();
  sigset_t noneBlocked;
  sigemptyset(&noneBlocked);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setsigmask(&attributes, &noneBlocked);
  // Without these flags the signal set and the mask stored above would be ignored.
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  // The spawn call wants non-const char pointers, so they are taken from a copy, and only once it
  // is complete.
  std::vector<std::string> args = argv;
  std::vector<char*> pointers;
  for (std::string& arg : args) pointers.push_back(arg.data());
  pointers.push_back(nullptr);
  std::vector<std::string> added = environment;
  std::vector<char*> variables;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view name(*entry, std::strcspn(*entry, "="));
    const auto replaces = [&](const std::string& set) {
      // The "=" must follow directly: PATH is replaced by "PATH=/bin" but not by "PATHS=x".
      return set.starts_with(name) && set.size() > name.size() && set[name.size()] == '=';
    };
    if (std::none_of(added.begin(), added.end(), replaces)) variables.push_back(*entry);
  }
  for (std::string& entry : added) variables.push_back(entry.data());
  variables.push_back(nullptr);
  // The error comes back as the return value, so the cleanup below cannot overwrite it.
  const int err = posix_spawnp(&pid, pointers[0], &actions, &attributes, pointers.data(), variables.data());
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  return err;
}

}  // namespace kvl
