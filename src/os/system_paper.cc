#include "os/system_paper.h"

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <langinfo.h>
#include <string_view>
#include <unistd.h>

#include "os/scoped_fd.h"

namespace kvl {

namespace {
// No paper name comes near it: the rest of a larger file is not read.
constexpr std::size_t ConfigurationBytes = 4096;

const char* nonEmpty(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? value : nullptr;
}

std::optional<std::string> readStart(const std::string& path) {
  ScopedFd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (fd.get() < 0) return std::nullopt;
  std::string text(ConfigurationBytes, '\0');
  std::size_t got = 0;
  while (got < text.size()) {
    const ssize_t n = read(fd.get(), text.data() + got, text.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::nullopt;
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  text.resize(got);
  return text;
}

// The C library's built-in locales carry a placeholder paper, not anyone's.
bool namesNoPaper(std::string_view locale) {
  return locale.empty() || locale == "C" || locale == "POSIX" || locale.starts_with("C.");
}

std::optional<std::pair<int, int>> localePaper() {
#if defined(LC_PAPER) && defined(__GLIBC__)
  const char* name = nonEmpty("LC_ALL");
  if (name == nullptr) name = nonEmpty("LC_PAPER");
  if (name == nullptr) name = nonEmpty("LANG");
  if (name == nullptr || namesNoPaper(name) || std::setlocale(LC_PAPER, "") == nullptr) return std::nullopt;
  // The numbers stand in the place of the pointer nl_langinfo returns.
  auto word = [](nl_item item) {
    const char* value = nl_langinfo(item);
    unsigned number = 0;
    std::memcpy(&number, &value, sizeof number);
    return static_cast<int>(number);
  };
  const int width = word(_NL_PAPER_WIDTH), height = word(_NL_PAPER_HEIGHT);
  std::setlocale(LC_PAPER, "C");
  if (width <= 0 || height <= 0) return std::nullopt;
  return std::pair{width, height};
#else
  return std::nullopt;
#endif
}
}  // namespace

PaperSources systemPaperSources(const char* systemFile) {
  PaperSources sources;
  if (const char* size = nonEmpty(PaperSizeVariable); size != nullptr && std::strchr(size, '/') == nullptr)
    sources.variable = size;
  const char* conf = nonEmpty(PaperConfVariable);
  sources.fileName = conf != nullptr && std::strchr(conf, '/') != nullptr ? conf : systemFile;
  if (sources.variable) return sources;
  sources.fileText = readStart(sources.fileName);
  // The locale is asked only when the file names no paper.
  if (!sources.fileText || configuredPaperName(*sources.fileText).empty()) sources.localeMillimetres = localePaper();
  return sources;
}

}  // namespace kvl
