// The carried glyph pages of a PostScript document: each a Type 1 subset
// of the URW program of the listing's font (normal and bold each), holding
// the page's glyphs, a font resource defined once in the document's setup
// where the text was read ahead, else on every page that draws with it
// (inside the page's save), so that the pages stand alone. Where the
// program is not on the system, the page stays a re-encoding of the
// resident font, which prints what the printer's font holds of it.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "fonts/type1_subset.h"
#include "layout/page_writer.h"
#include "os/font_files.h"
#include "os/services.h"
#include "settings/settings.h"

namespace kvl {

class Type1Pages {
 public:
  // files: where the programs come from; null for nowhere.
  // notes: where a missing program is said, once in the run (reported
  // holds the names said); null for nowhere.
  explicit Type1Pages(FontFiles* files, Diagnostics* notes = nullptr, std::set<std::string>* reported = nullptr)
      : files_(files), notes_(notes), reported_(reported) {}
  Type1Pages(const Type1Pages&) = delete;
  Type1Pages& operator=(const Type1Pages&) = delete;

  // The glyph pages the next listing's text draws with, as read ahead
  // (bit 2 (page - 1) + bold).
  void noteAhead(std::uint64_t pages) { ahead_ = pages; }
  // A listing in set's fonts begins; what was noted ahead is of its text.
  void beginListing(const ListingSettings& set) { set_ = set; }
  // Whether defineAhead will define any font.
  bool definesAhead();
  // Defines the carried pages noted ahead in the listing's fonts, for the
  // pages after it to draw with; those defined before are forgotten (the
  // classic frame's listing restores them at its end).
  void defineAhead(ByteChannel& out);
  // Makes ink's carried pages select their subsets (where the programs
  // are found) at size (the listing's size text, as scalefont takes it),
  // each defined before its first use on a page unless defined ahead.
  void addTo(InkSyntax& ink, const std::string& size);
  // The running listing drew with these glyph pages (bit 2 (page - 1) +
  // bold): their fonts have been supplied.
  void noteUsed(std::uint64_t pages);
  // The names of the fonts the document has supplied, in the order first
  // defined.
  const std::vector<std::string>& supplied() const { return supplied_; }

 private:
  // A carried page of a font: its name and resource; none where the
  // program is missing or cannot be cut.
  const std::optional<std::pair<std::string, std::string>>& made(int font, int page);
  void supply(const std::string& name);
  // The carried pages noted ahead, in the listing's fonts, as (font, page).
  std::vector<std::pair<int, int>> aheadPages() const;

  FontFiles* files_;
  Diagnostics* notes_;
  std::set<std::string>* reported_;
  std::uint64_t ahead_ = 0;
  ListingSettings set_;
  std::map<std::string, std::optional<Type1Program>> programs_;  // by URW name, read at its first use
  std::map<std::pair<std::string, int>, std::optional<std::pair<std::string, std::string>>> made_;
  std::set<std::string> definedAhead_;
  std::vector<std::string> supplied_;
};

}  // namespace kvl
