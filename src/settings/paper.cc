/*
 * Looks papers up by number, name or nearest size in the Papers table, and picks the system's
 * paper from values gathered beforehand, reading nothing itself. Paper numbers count from 1, one
 * above the table index. The first source that holds a name settles the choice, even when the name
 * is unknown.
 */
#include "settings/paper.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "settings/ascii_case.h"

namespace kvl {

namespace {
constexpr int PaperCount = static_cast<int>(std::size(Papers));

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }
}  // namespace

const Paper& paperOf(PaperSize size) {
  const int place = static_cast<int>(size);
  return Papers[place >= 1 && place <= PaperCount ? place - 1 : 0];
}

std::optional<PaperSize> paperNamed(std::string_view name) {
  for (int i = 0; i < PaperCount; ++i) {
    if (equalsIgnoringCase(name, Papers[i].name)) return static_cast<PaperSize>(i + 1);
  }
  return std::nullopt;
}

PaperSize paperNearest(int widthMm, int heightMm) {
  int best = 0;
  double bestDistance = 0;
  for (int i = 0; i < PaperCount; ++i) {
    // Points become millimetres at 25.4 / 72: for 210 x 297, A4 comes to about 209.9 x 297.0, a
    // distance near 0.14. Width is compared with width, so a turned sheet does not match its
    // portrait entry.
    const double distance = std::abs(Papers[i].width * 25.4 / 72 - widthMm) + std::abs(Papers[i].height * 25.4 / 72 - heightMm);
    if (i == 0 || distance < bestDistance) {
      best = i;
      bestDistance = distance;
    }
  }
  return static_cast<PaperSize>(best + 1);
}

// The result is a view into text, which must outlive it. A # inside a word starts no comment:
// "a4#x" comes back whole.
std::string_view configuredPaperName(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size()) {
    if (text[at] == '#') {
      const std::size_t end = text.find('\n', at);
      at = end == std::string_view::npos ? text.size() : end + 1;
    } else if (isBlank(text[at])) {
      ++at;
    } else {
      std::size_t end = at;
      while (end < text.size() && !isBlank(text[end])) ++end;
      return text.substr(at, end - at);
    }
  }
  return {};
}

std::string unknownPaperText(std::string_view where, std::string_view name) {
  return std::string(where) + ": \"" + std::string(name) +
         "\" is not a paper size; use one libpaper knows (paperconf -a lists them), such as letter, a4, legal, a3 or a5";
}

PaperChoice chooseSystemPaper(const PaperSources& sources) {
  auto named = [](std::string_view where, std::string_view name) {
    const std::optional<PaperSize> paper = paperNamed(name);
    return paper ? PaperChoice{paper, ""} : PaperChoice{std::nullopt, unknownPaperText(where, name)};
  };
  if (sources.variable) return named(PaperSizeVariable, *sources.variable);
  if (sources.fileText) {
    // A file holding only blanks and comments falls through to the locale instead of being
    // refused.
    if (const std::string_view name = configuredPaperName(*sources.fileText); !name.empty())
      return named(sources.fileName, name);
  }
  if (sources.localeMillimetres)
    return {paperNearest(sources.localeMillimetres->first, sources.localeMillimetres->second), ""};
  return {PaperSize::Letter, ""};
}

}  // namespace kvl
