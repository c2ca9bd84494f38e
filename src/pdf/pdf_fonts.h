// The fonts of a PDF document: the standard ones named, the others
// embedded from the system's font programs.
#pragma once

#include <array>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "os/font_files.h"
#include "os/services.h"
#include "pdf/pdf_objects.h"

namespace kvl {

class PdfFonts {
 public:
  // notes: where a font viewers will substitute is named, once in the run
  // (reported holds the names said).
  PdfFonts(PdfFile& file, FontFiles& files, Diagnostics* notes, std::set<std::string>* reported)
      : file_(file), files_(files), notes_(notes), reported_(reported) {}

  // The font (a font table number; others as font 1) drawing bytes as a
  // listing in that mode does: latin1, the re-encoded glyphs of the
  // decoding modes; else the font's own encoding. The same font for the
  // same face and mode. Its program is looked for now; it gets an object
  // only when write finds that it drew.
  // page: a glyph page of the font (1 on, latin1 then), drawn as a simple
  // font with its own encoding.
  int font(int fontNumber, bool latin1, int page = 0);
  // Whether a font asked for would be embedded (then the glyphs drawn matter).
  bool embeds() const;
  // Writes the fonts that drew (drawnFonts, as font returned them),
  // straight into the file, those with a program embedded with the glyphs
  // of the bytes drawn (at least); a font that never drew is left out, and
  // so is the re-encoding when no font that drew needs it.
  void write(const std::array<bool, 256>& drawn, const std::set<int>& drawnFonts);
  // The object of a font written. REQUIRES: write wrote it.
  int object(int font) const { return used_.at(static_cast<std::size_t>(font)).object; }

 private:
  struct Used {
    int object;  // 0 until written
    int font;  // the first font number that asked for it
    bool latin1;
    int page;  // 0: the fonts' encoding
    std::string key;                     // the program's name, or the standard font's
    std::string baseName;                // the key; for a missing program, the font table's name
    std::optional<FontProgram> program;  // embedded from it when found
    bool carried = false;                // a glyph page printers' fonts lack
  };
  void writeFont(const Used& font, const std::array<bool, 256>& drawn);
  // Says once in the run that viewers will substitute font, and why.
  void noteSubstitute(int font, const std::string& why);

  PdfFile& file_;
  FontFiles& files_;
  Diagnostics* notes_;
  std::set<std::string>* reported_;
  std::vector<Used> used_;
  int encoding_ = 0;  // the re-encoding's object, once a font needs it
  std::array<int, 2> toUnicode_{};  // the ToUnicode CMap of each mode ([1]: latin1), once a font needs it
  // Of each glyph page ([page - 1]): its encoding and ToUnicode CMap, once a font needs them.
  std::vector<int> pageEncodings_, pageToUnicode_;
};

}  // namespace kvl
