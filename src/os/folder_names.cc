/*
 * Lists a folder in one readdir pass, testing each name against the prefix before its type, then
 * sorts what was kept.
 */
#include "os/folder_names.h"

#include <algorithm>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace kvl {

std::vector<std::string> namesInFolder(const std::string& folder, const std::string& prefix, std::size_t limit) {
  std::vector<std::string> names;
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return names;
  const bool hidden = prefix.starts_with('.');
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name == "." || name == ".." || !name.starts_with(prefix) || (name.starts_with('.') && !hidden)) continue;
    bool isFolder = entry->d_type == DT_DIR;
    if (entry->d_type == DT_UNKNOWN || entry->d_type == DT_LNK) {  // a link to a folder is a folder here
      struct stat st {};
      // Flags of 0 follow the link; a dangling one fails here and is listed as a plain name.
      isFolder = fstatat(dirfd(dir), entry->d_name, &st, 0) == 0 && S_ISDIR(st.st_mode);
    }
    names.push_back(isFolder ? name + "/" : name);
    // The cut comes before the sort, so it keeps the first names readdir gave, not the
    // alphabetically first.
    if (names.size() >= limit) break;
  }
  closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace kvl
