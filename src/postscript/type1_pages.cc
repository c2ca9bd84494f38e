/*
 * Cuts, caches and writes the Type 1 subsets that carried glyph pages are drawn with. defineAhead
 * writes the subsets of pages noted beforehand, while the hook installed by addTo writes the
 * others as pages ask for them. Both draw on one cache keyed by program and page number, so each
 * subset is cut once. The hook reads the listing's fonts and the names defined ahead when it runs,
 * so beginListing and defineAhead must come before the pages that rely on them.
 */
#include "postscript/type1_pages.h"

#include <algorithm>

#include "fonts/glyph_pages.h"
#include "layout/font_metrics.h"

namespace kvl {

namespace {
// The URW program that draws font (as the listing is measured).
std::string_view programOf(int font) {
  return FontMetrics.faces[FontMetrics.faceOfFont[static_cast<std::size_t>(effectiveFont(font) - 1)]].program;
}

// An lvalue for the conditional in addTo, so that its result binds by reference to this or to the
// cache entry, without copying the resource text.
const std::optional<std::pair<std::string, std::string>> NotMade;

// No URW program comes near this: a file that does is taken for another.
constexpr std::uint64_t LargestType1 = 8 << 20;
}  // namespace

std::vector<std::pair<int, int>> Type1Pages::aheadPages() const {
  std::vector<std::pair<int, int>> pages;
  const std::span<const GlyphPage> glyphs = glyphPages();
  // Page k + 1 owns bits 2k (normal) and 2k + 1 (bold), so page 3 in bold is bit 5. The bound
  // keeps the shift inside the 64-bit mask, which has room for 32 pages.
  for (std::size_t k = 0; k < glyphs.size() && 2 * k + 1 < 64; ++k) {
    if (!glyphs[k].carried) continue;
    for (const int bold : {0, 1}) {
      const int font = bold ? set_.boldFont : set_.normalFont;
      if (!(ahead_ >> (2 * k + static_cast<std::size_t>(bold)) & 1)) continue;
      // Normal and bold may resolve to one effective font; the search keeps its page from being
      // listed twice.
      const std::pair<int, int> page{effectiveFont(font), static_cast<int>(k + 1)};
      if (std::find(pages.begin(), pages.end(), page) == pages.end()) pages.push_back(page);
    }
  }
  return pages;
}

bool Type1Pages::definesAhead() {
  // Asking made builds the subset, which the cache then hands to defineAhead; ahead_ stays
  // untouched for that call.
  for (const auto& [font, page] : aheadPages())
    if (made(font, page)) return true;
  return false;
}

void Type1Pages::defineAhead(ByteChannel& out) {
  definedAhead_.clear();
  for (const auto& [font, page] : aheadPages()) {
    const auto& font1 = made(font, page);
    // Different fonts can share a program and so a resource name; the set lets that resource out
    // once.
    if (!font1 || !definedAhead_.insert(font1->first).second) continue;
    out.write(font1->second);
    supply(font1->first);
  }
  ahead_ = 0;
}

void Type1Pages::noteUsed(std::uint64_t pages) {
  const std::span<const GlyphPage> glyphs = glyphPages();
  for (std::size_t k = 0; k < glyphs.size() && 2 * k + 1 < 64; ++k) {
    for (const int bold : {0, 1}) {
      if (!glyphs[k].carried || !(pages >> (2 * k + static_cast<std::size_t>(bold)) & 1)) continue;
      if (const auto& font = made(bold ? set_.boldFont : set_.normalFont, static_cast<int>(k + 1))) supply(font->first);
    }
  }
}

void Type1Pages::supply(const std::string& name) {
  if (std::find(supplied_.begin(), supplied_.end(), name) == supplied_.end()) supplied_.push_back(name);
}

// The hook holds this object's address, so the object must outlive the hook; size and the
// re-encodings are copied into it.
void Type1Pages::addTo(InkSyntax& ink, const std::string& size) {
  // A carried page's subset is made where a page first draws with it: a
  // listing that draws none reads no program.
  ink.setUpPage = [this, size, reencodings = ink.pageFontSetups](ByteChannel& out, std::size_t index) {
    // Index 5 gives k = 2 and bold, hence page 3 and the procedure boldfont3.
    const std::size_t k = index / 2;
    const bool bold = index % 2 == 1;
    const std::span<const GlyphPage> glyphs = glyphPages();
    const auto& font = k < glyphs.size() && glyphs[k].carried
                           ? made(bold ? set_.boldFont : set_.normalFont, static_cast<int>(k + 1))
                           : NotMade;
    if (!font) {  // the resident font re-encoded
      if (index < reencodings.size()) out.write(reencodings[index]);
      return;
    }
    if (!definedAhead_.contains(font->first)) out.write(font->second);
    const std::string procedure = (bold ? "boldfont" : "normalfont") + std::to_string(k + 1);
    out.write("/" + procedure + " {/" + font->first + " findfont " + size + "  scalefont setfont} def\r\n");
  };
}

const std::optional<std::pair<std::string, std::string>>& Type1Pages::made(int font, int page) {
  const std::string program(programOf(font));
  auto at = made_.find({program, page});
  if (at != made_.end()) return at->second;
  // The empty entry goes in before any work, so each early return below leaves a remembered
  // failure that is not tried again. The reference stays good because inserting into a map moves
  // no elements.
  std::optional<std::pair<std::string, std::string>>& made = made_[{program, page}];
  auto read = programs_.find(program);
  if (read == programs_.end()) {
    std::optional<Type1Program> parsed;
    const std::optional<FontProgram> found = files_ != nullptr ? files_->find(program) : std::nullopt;
    ReadOnlyFile file;
    if (found && !found->openType && file.open(found->path) == 0 && file.size() <= LargestType1) {
      std::string whole(static_cast<std::size_t>(file.size()), '\0');
      if (file.readAt(0, whole.data(), whole.size())) parsed = type1Program(whole);
    }
    // Without it the page is the resident font re-encoded: said, since a
    // printer's font draws nothing for most of such a page.
    if (!parsed && notes_ != nullptr && (reported_ == nullptr || reported_->insert(program).second))
      notes_->report(program + ": no font program found (fonts-urw-base35): Greek, Cyrillic, box drawing and most signs "
                               "print only where the printer's own font has them");
    // Stored even when empty, so a missing program is searched for once, however many pages want
    // it.
    read = programs_.emplace(program, std::move(parsed)).first;
  }
  if (!read->second) return made;
  const GlyphPage& glyphs = glyphPages()[static_cast<std::size_t>(page - 1)];
  const auto wanted = [&](std::string_view glyph) {
    return glyph != ".notdef" && std::find(glyphs.glyphs.begin(), glyphs.glyphs.end(), glyph) != glyphs.glyphs.end();
  };
  const std::optional<Type1Subset> subset = subsetType1(read->second->encrypted, wanted, FontMetrics.standardEncoding);
  if (!subset) return made;
  const std::string name = program + "-Page" + std::to_string(page);
  Type1Program cut;
  cut.clear = renamedClearText(read->second->clear, name, glyphs.glyphs);
  cut.encrypted = subset->encrypted;
  // A program laid out otherwise than it is read here draws the page by re-encoding.
  if (cut.clear.find("\r\n/Encoding 256 array\r\n") == std::string::npos ||
      cut.clear.find("\r\n/FontName /" + name + " def\r\n") == std::string::npos)
    return made;
  made.emplace(name, "%%BeginResource: font " + name + "\r\n" + type1Pfa(cut) + "%%EndResource\r\n");
  return made;
}

}  // namespace kvl
