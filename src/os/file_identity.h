// Which file an open descriptor reads or writes, and the check that keeps
// kvl from listing the document it is writing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>

namespace kvl {

// Device and inode number: equal identities are the same file, whatever
// names or links led to it.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  bool operator==(const FileIdentity&) const = default;
};

inline FileIdentity identityOf(const struct stat& st) {
  return FileIdentity{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

// The identity of the file name names now; none when it names none.
inline std::optional<FileIdentity> identityOfName(const std::string& name) {
  struct stat st {};
  if (::stat(name.c_str(), &st) != 0) return std::nullopt;
  return identityOf(st);
}

// True when the file to list is the output document: listing it would read
// back what the listing writes, until the disk is full. Unknown identities
// (no output open, the printer) never match.
inline bool isOutputDocument(const std::optional<FileIdentity>& input, const std::optional<FileIdentity>& output) {
  return input && output && *input == *output;
}

// The refusal, without "kvl: ": "output.ps: this is the output document".
inline std::string outputDocumentMessage(std::string_view documentName) {
  return std::string(documentName) + ": this is the output document";
}

}  // namespace kvl
