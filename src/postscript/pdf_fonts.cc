#include "postscript/pdf_fonts.h"

#include <algorithm>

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
