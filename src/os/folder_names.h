// The names in a folder, for completing a file name typed at a prompt.
#pragma once

#include <string>
#include <vector>

namespace kvl {

// The names in folder that start with prefix, a folder's with "/" after
// it, sorted; "." and ".." never, other names starting with "." only when
// prefix does. Empty when the folder cannot be read. At most limit names.
std::vector<std::string> namesInFolder(const std::string& folder, const std::string& prefix, std::size_t limit = 10000);

}  // namespace kvl
