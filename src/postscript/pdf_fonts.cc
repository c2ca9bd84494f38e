#include "postscript/pdf_fonts.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "os/program_exit.h"
#include "settings/settings.h"

namespace kvl {

namespace {
// The faces of the font table beyond the twelve of the standard PDF
// fonts, by the PostScript names of the URW base35 programs that draw them
// (metric-compatible); the Helvetica-Condensed faces take Helvetica-Narrow's.
struct EmbeddedFace {
  int font;
  std::string_view program;
};
constexpr EmbeddedFace EmbeddedFaces[] = {
    {13, "URWGothic-Book"},       {14, "URWGothic-BookOblique"},     {15, "URWGothic-Demi"},
    {16, "URWGothic-DemiOblique"}, {17, "URWBookman-Demi"},           {18, "URWBookman-DemiItalic"},
    {19, "URWBookman-Light"},     {20, "URWBookman-LightItalic"},    {21, "NimbusSansNarrow-Regular"},
    {22, "NimbusSansNarrow-Bold"}, {23, "NimbusSansNarrow-Oblique"},  {24, "NimbusSansNarrow-BoldOblique"},
    {25, "C059-Roman"},           {26, "C059-Bold"},                 {27, "C059-Italic"},
    {28, "C059-BdIta"},           {29, "P052-Roman"},                {30, "P052-Bold"},
    {31, "P052-Italic"},          {32, "P052-BoldItalic"},           {33, "Z003-MediumItalic"},
    {34, "NimbusSansNarrow-Regular"}, {35, "NimbusSansNarrow-Bold"}, {36, "NimbusSansNarrow-Oblique"},
    {37, "NimbusSansNarrow-BoldOblique"},
};

// A font program as a PDF embeds it: the pieces of the file that make the
// stream, and the entries its dictionary needs.
struct ProgramLayout {
  struct Piece {
    std::uint64_t offset, size;
  };
  std::vector<Piece> pieces;
  std::string entries;  // " /Length1 ..." or " /Subtype /OpenType"
  std::uint64_t length = 0;
  bool openType = false;
};

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// A Type 1 font in PFB segments (each "\x80", its type, its length in four
// bytes, low first): the clear text, the encrypted part and the zeros that
// close it, without the segment heads.
std::optional<ProgramLayout> pfbLayout(const ReadOnlyFile& file) {
  ProgramLayout layout;
  std::uint64_t lengths[3] = {0, 0, 0};  // before, in and after the binary segments
  int part = 0;
  for (std::uint64_t at = 0;;) {
    unsigned char head[6];
    if (!file.readAt(at, reinterpret_cast<char*>(head), 2) || head[0] != 0x80) return std::nullopt;
    if (head[1] == 3) break;
    if (!file.readAt(at, reinterpret_cast<char*>(head), 6) || (head[1] != 1 && head[1] != 2)) return std::nullopt;
    const std::uint64_t size = head[2] | head[3] << 8 | head[4] << 16 | static_cast<std::uint64_t>(head[5]) << 24;
    if (at + 6 + size > file.size()) return std::nullopt;
    if (head[1] == 2) part = 1;
    else if (part == 1) part = 2;
    lengths[part] += size;
    layout.pieces.push_back({at + 6, size});
    at += 6 + size;
  }
  layout.length = lengths[0] + lengths[1] + lengths[2];
  layout.entries = " /Length1 " + std::to_string(lengths[0]) + " /Length2 " + std::to_string(lengths[1]) +
                   " /Length3 " + std::to_string(lengths[2]);
  return layout;
}

// A Type 1 font as one file (the .t1 of fonts-urw-base35): clear text up
// to "eexec" and the line end after it, the encrypted part, then 512 zeros
// and "cleartomark".
std::optional<ProgramLayout> type1Layout(const ReadOnlyFile& file) {
  std::string head(static_cast<std::size_t>(std::min<std::uint64_t>(file.size(), 65536)), '\0');
  if (!file.readAt(0, head.data(), head.size())) return std::nullopt;
  std::size_t clear = head.find("eexec");
  if (!head.starts_with("%!") || clear == std::string::npos) return std::nullopt;
  clear += 5;
  if (clear < head.size() && head[clear] == '\r') ++clear;
  if (clear < head.size() && head[clear] == '\n') ++clear;
  const std::uint64_t tailStart = file.size() > 4096 ? file.size() - 4096 : 0;
  std::string tail(static_cast<std::size_t>(file.size() - tailStart), '\0');
  if (!file.readAt(tailStart, tail.data(), tail.size())) return std::nullopt;
  std::uint64_t fixed = 0;  // the closing zeros' part, from the first of them
  if (const std::size_t mark = tail.rfind("cleartomark"); mark != std::string::npos) {
    std::size_t at = mark, zeros = 0;
    while (at > 0 && zeros < 512 && (tail[at - 1] == '0' || isBlank(tail[at - 1]))) zeros += tail[--at] == '0';
    if (zeros == 512) fixed = tail.size() - at;
  }
  if (clear + fixed > file.size()) return std::nullopt;
  ProgramLayout layout;
  layout.pieces.push_back({0, file.size()});
  layout.length = file.size();
  layout.entries = " /Length1 " + std::to_string(clear) + " /Length2 " + std::to_string(file.size() - clear - fixed) +
                   " /Length3 " + std::to_string(fixed);
  return layout;
}

std::optional<ProgramLayout> layoutOf(const FontProgram& program, const ReadOnlyFile& file) {
  if (program.openType) {
    ProgramLayout layout;
    layout.pieces.push_back({0, file.size()});
    layout.length = file.size();
    layout.entries = " /Subtype /OpenType";
    layout.openType = true;
    return layout;
  }
  char first = 0;
  if (!file.readAt(0, &first, 1)) return std::nullopt;
  return static_cast<unsigned char>(first) == 0x80 ? pfbLayout(file) : type1Layout(file);
}

// The URW program of font, or empty for a standard PDF font.
std::string_view programOf(int font) {
  for (const EmbeddedFace& face : EmbeddedFaces) {
    if (face.font == font) return face.program;
  }
  return {};
}
}  // namespace

int PdfFonts::object(int fontNumber, bool latin1) {
  const int font = effectiveFont(fontNumber);
  const std::string_view program = programOf(font);
  const std::string baseName(program.empty() ? fontEntry(font).name : program);
  for (const Used& used : used_) {
    if (used.baseName == baseName && used.latin1 == latin1) return used.object;
  }
  Used used{file_.reserve(), font, latin1, baseName, std::nullopt};
  if (!program.empty()) {
    // A face asked for in the other mode has been looked for already.
    const auto same = std::find_if(used_.begin(), used_.end(), [&](const Used& u) { return u.baseName == baseName; });
    used.program = same != used_.end() ? same->program : files_.find(program);
    const std::string name(fontEntry(font).name);
    if (!used.program && notes_ && (reported_ == nullptr || reported_->insert(name).second))
      notes_->report(name + ": no font program found (" + std::string(program) +
                     ", in fonts-urw-base35); PDF viewers will substitute a font for it");
  }
  used_.push_back(std::move(used));
  return used_.back().object;
}

void PdfFonts::write() {
  for (const Used& font : used_) writeFont(font);
}

void PdfFonts::writeFont(const Used& font) {
  file_.startObject(font.object);
  file_.write(pdfObject(font.object, "<< /Type /Font /Subtype /Type1 /BaseFont /" + font.baseName + " >>"));
}

}  // namespace kvl
