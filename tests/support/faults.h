// Helpers shared by the fault tests: the fixed date for the real binary, and
// proof that a document prints.
#pragma once

#include <string>
#include <vector>

namespace kvl::testing {

// SOURCE_DATE_EPOCH for the test clock's instant, Mon 12 Mar 1990 09:05:30 UTC.
inline const std::string FixedEpoch = "SOURCE_DATE_EPOCH=637232730";

// Whether Ghostscript is installed; tests that render skip without it.
bool haveGhostscript();
// Renders document with Ghostscript to no device; "" when it printed, else
// what Ghostscript said.
std::string ghostscriptErrors(const std::string& document);

}  // namespace kvl::testing
