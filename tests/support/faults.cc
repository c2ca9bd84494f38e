/*
 * Asks the installed Ghostscript whether a document renders, using its exit status and its log.
 */
#include "support/faults.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "support/harness.h"

namespace kvl::testing {

bool haveGhostscript() { return std::system("gs --version >/dev/null 2>&1") == 0; }

std::string ghostscriptErrors(const std::string& document) {
  ScopedTempDir dir;
  dir.write("doc.ps", document);
  // The relative names work because ScopedTempDir makes its directory the current one.
  const int status = std::system(
      "gs -q -dNOEPS -dSAFER -dBATCH -dNOPAUSE -sDEVICE=nullpage doc.ps >gs.log 2>&1 </dev/null");
  if (status == 0) return "";
  const std::string log = dir.read("gs.log");
  // An empty string means success, so a silent failure needs words of its own.
  return log.empty() ? "gs failed without a message" : log;
}

}  // namespace kvl::testing
