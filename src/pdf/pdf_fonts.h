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

  // The object of font (a font table number; others as font 1) drawing
  // bytes as a listing in that mode does: latin1, the re-encoded glyphs of
  // the decoding modes; else the font's own encoding. The same object for
  // the same face and mode.
  int object(int fontNumber, bool latin1);
  // Whether a font asked for is embedded (then the glyphs drawn matter).
  bool embeds() const;
  // Writes every font asked for, straight into the file: those that drew
  // (their objects in drawnFonts) embedded with the glyphs of the bytes
  // drawn (at least), the others named alone.
  void write(const std::array<bool, 256>& drawn, const std::set<int>& drawnFonts);

 private:
  struct Used {
    int object;
    int font;  // the first font number that asked for it
    bool latin1;
    std::string key;                     // the program's name, or the standard font's
    std::string baseName;                // the key; for a missing program, the font table's name
    std::optional<FontProgram> program;  // embedded from it when found
  };
  void writeFont(const Used& font, const std::array<bool, 256>& drawn, bool drew);
  // Says once in the run that viewers will substitute font, and why.
  void noteSubstitute(int font, const std::string& why);

  PdfFile& file_;
  FontFiles& files_;
  Diagnostics* notes_;
  std::set<std::string>* reported_;
  std::vector<Used> used_;
  int encoding_ = 0;  // the re-encoding's object, once a font needs it
};

}  // namespace kvl
