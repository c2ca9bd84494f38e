/*
 * Finds the font program file for a PostScript font name and reads font files at given offsets.
 * The search tries a fixed folder first and runs fc-list only when that has no match. ReadOnlyFile
 * must be opened successfully before readAt is used.
 */
#include "os/font_files.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "os/spawn.h"

namespace kvl {

namespace {
bool isFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// What "fc-list -f FORMAT :postscriptname=NAME" writes; empty when it
// cannot run.
std::string fontconfigList(std::string_view name) {
  int pipeFds[2];
  // Close-on-exec keeps both pipe ends from leaking into other programs started meanwhile.
  if (pipe2(pipeFds, O_CLOEXEC) != 0) return "";
  pid_t pid = -1;
  const int err = spawnClean({"fc-list", "-f", "%{fontformat}|%{file}\\n", ":postscriptname=" + std::string(name)}, -1,
                             pipeFds[1], -1, pid);
  ::close(pipeFds[1]);
  // The parent's write end is closed by now; left open, it would keep the loop below from ever
  // seeing end of file.
  std::string text;
  if (err == 0) {
    char buffer[4096];
    for (;;) {
      const ssize_t n = ::read(pipeFds[0], buffer, sizeof buffer);
      if (n > 0) text.append(buffer, static_cast<std::size_t>(n));
      else if (n == 0 || errno != EINTR) break;
    }
    int status = 0;
    // Reaps the child so that no zombie stays behind; its exit status is not looked at.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  ::close(pipeFds[0]);
  return text;
}
}  // namespace

std::optional<FontProgram> SystemFontFiles::find(std::string_view name) {
  const std::string installed = std::string(UrwType1Folder) + "/" + std::string(name) + ".t1";
  if (isFile(installed)) return FontProgram{installed, false};
  std::optional<FontProgram> openType;
  const std::string listed = fontconfigList(name);
  for (std::size_t at = 0; at < listed.size();) {
    std::size_t end = listed.find('\n', at);
    if (end == std::string::npos) end = listed.size();
    const std::string_view line = std::string_view(listed).substr(at, end - at);
    // Moves past the newline before any continue below, so a skipped line cannot be read twice.
    at = end + 1;
    const std::size_t bar = line.find('|');
    if (bar == std::string_view::npos) continue;
    const std::string_view format = line.substr(0, bar);
    // Split at the first bar only, so a path may itself contain "|".
    const std::string path(line.substr(bar + 1));
    if (!isFile(path)) continue;
    if (format == "Type 1") return FontProgram{path, false};
    // The first CFF match is only remembered, since a Type 1 file on a later line still wins.
    if (format == "CFF" && !openType && (path.ends_with(".otf") || path.ends_with(".OTF"))) openType = FontProgram{path, true};
  }
  return openType;
}

int ReadOnlyFile::open(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno;
  fd_.reset(fd);
  struct stat st {};
  if (::fstat(fd, &st) != 0) return errno;
  if (!S_ISREG(st.st_mode)) return EINVAL;
  size_ = static_cast<std::uint64_t>(st.st_size);
  return 0;
}

// pread leaves the file position alone, so reads may come in any order. Short reads go on with the
// rest; end of file before n bytes gives false, with the buffer perhaps partly filled.
bool ReadOnlyFile::readAt(std::uint64_t offset, char* to, std::size_t n) const {
  while (n > 0) {
    const ssize_t got = ::pread(fd_.get(), to, n, static_cast<off_t>(offset));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    to += got;
    n -= static_cast<std::size_t>(got);
    offset += static_cast<std::uint64_t>(got);
  }
  return true;
}

}  // namespace kvl
