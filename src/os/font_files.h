// Font programs on the system, which a PDF document embeds: found by their
// PostScript names, read a piece at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "os/scoped_fd.h"

namespace kvl {

// Where Debian's fonts-urw-base35 puts its Type 1 fonts, NAME.t1.
constexpr const char* UrwType1Folder = "/usr/share/fonts/type1/urw-base35";

// A font program: a Type 1 font (raw, as the .t1 files are, or in PFB
// segments) or an OpenType font with CFF outlines.
struct FontProgram {
  std::string path;
  bool openType = false;
};

class FontFiles {
 public:
  virtual ~FontFiles() = default;
  // The program of the face whose PostScript name is name, when the
  // system has one.
  virtual std::optional<FontProgram> find(std::string_view name) = 0;
};

// The .t1 file in UrwType1Folder, else what fontconfig (fc-list) lists
// under the name, a Type 1 file before an OpenType one.
class SystemFontFiles : public FontFiles {
 public:
  std::optional<FontProgram> find(std::string_view name) override;
};

// A system without font programs: every font is named, none embedded.
class NoFontFiles : public FontFiles {
 public:
  std::optional<FontProgram> find(std::string_view) override { return std::nullopt; }
};

// A file opened for reading at any offset.
class ReadOnlyFile {
 public:
  // 0, or the errno of the failed open.
  int open(const std::string& path);
  std::uint64_t size() const { return size_; }
  // Reads n bytes at offset into to; false when the file has fewer.
  bool readAt(std::uint64_t offset, char* to, std::size_t n) const;

 private:
  ScopedFd fd_;
  std::uint64_t size_ = 0;
};

}  // namespace kvl
