#include "pdf/pdf_fonts.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "fonts/glyph_pages.h"
#include "fonts/listing_glyphs.h"
#include "fonts/to_unicode.h"
#include "os/program_exit.h"
#include "layout/font_metrics.h"
#include "layout/glyph_encodings.h"
#include "fonts/type1_subset.h"
#include "settings/settings.h"

namespace kvl {

namespace {
// A font program as a PDF embeds it: a Type 1 program in its three parts,
// or an OpenType file whole, streamed from its file.
struct Program : Type1Program {
  bool openType = false;
};

// No URW program comes near this: a file that does is taken for another.
constexpr std::uint64_t LargestType1 = 8 << 20;

std::optional<Program> programIn(const FontProgram& found, const ReadOnlyFile& file) {
  Program program;
  if (found.openType) {
    program.openType = true;
    return program;
  }
  std::string whole(static_cast<std::size_t>(std::min(file.size(), LargestType1 + 1)), '\0');
  if (file.size() > LargestType1 || !file.readAt(0, whole.data(), whole.size())) return std::nullopt;
  std::optional<Type1Program> type1 = type1Program(whole);
  if (!type1) return std::nullopt;
  static_cast<Type1Program&>(program) = std::move(*type1);
  return program;
}

// The standard PDF fonts among the font table's: Helvetica, Times and
// Courier in their four faces, which every PDF viewer has.
constexpr int StandardFonts = 12;

// The URW program that draws font's face (as the PostScript listing is
// drawn and measured): empty for a standard PDF font, which is named.
std::string_view programOf(int font) {
  if (font <= StandardFonts) return {};
  return FontMetrics.faces[FontMetrics.faceOfFont[static_cast<std::size_t>(font - 1)]].program;
}

const FaceData& faceOf(int font) { return FontMetrics.faces[FontMetrics.faceOfFont[static_cast<std::size_t>(font - 1)]]; }

// " /FirstChar 0 /LastChar 255 /Widths [...]": the advance of every byte
// as the listing measured it.
std::string widthsEntry(int font, bool latin1) {
  const ByteWidths widths = byteWidths(font, listingGlyphs(latin1));
  std::string text = " /FirstChar 0 /LastChar 255 /Widths [";
  for (std::size_t byte = 0; byte < 256; ++byte) {
    if (byte > 0) text += byte % 16 == 0 ? "\r\n" : " ";
    text += std::to_string(widths.width[byte]);
  }
  return text + "]";
}

// The Widths entry of a glyph page of font, in its glyphs' own advances.
std::string pageWidthsEntry(int font, const GlyphPage& page) {
  std::string text = " /FirstChar 0 /LastChar 255 /Widths [";
  for (std::size_t code = 0; code < 256; ++code) {
    if (code > 0) text += code % 16 == 0 ? "\r\n" : " ";
    const char32_t c = page.characters[code];
    const std::optional<ListingGlyph> glyph = c != 0 ? listingGlyph(font, c) : std::nullopt;
    text += std::to_string(glyph ? glyph->width : 0);
  }
  return text + "]";
}

// The descriptor's flags: fixed pitch 1, serif 2, script 8, nonsymbolic 32
// (the Latin glyphs), italic 64.
int flagsOf(const FaceData& face) {
  const std::string_view p = face.program;
  int flags = 32;
  if (face.fixedPitch) flags |= 1;
  if (p.starts_with("C059") || p.starts_with("P052") || p.starts_with("URWBookman") || p.starts_with("NimbusRoman"))
    flags |= 2;
  if (p.starts_with("Z003")) flags |= 8;
  if (face.italicAngle != 0) flags |= 64;
  return flags;
}

std::string number(double value) {
  std::string text = std::to_string(value);
  text.erase(text.find_last_not_of('0') + 1);
  if (text.ends_with('.')) text.pop_back();
  return text;
}
}  // namespace

int PdfFonts::font(int fontNumber, bool latin1, int page) {
  const int font = effectiveFont(fontNumber);
  // A carried page is embedded, a standard font's too: viewers' standard
  // fonts hold only the glyphs printers' do.
  const bool carried = page > 0 && glyphPages()[static_cast<std::size_t>(page - 1)].carried;
  const std::string_view program = carried ? faceOf(font).program : programOf(font);
  // One object for the faces one program draws (Helvetica-Condensed and
  // Helvetica-Narrow), in each mode.
  const std::string key(program.empty() ? fontEntry(font).name : program);
  for (std::size_t i = 0; i < used_.size(); ++i) {
    if (used_[i].key == key && used_[i].latin1 == latin1 && used_[i].page == page) return static_cast<int>(i);
  }
  Used used{0, font, latin1, page, key, key, std::nullopt};
  if (!program.empty()) {
    // A face asked for in the other mode has been looked for already.
    const auto same = std::find_if(used_.begin(), used_.end(), [&](const Used& u) { return u.key == key; });
    used.program = same != used_.end() ? same->program : files_.find(program);
    // Named by the font table's name, which a viewer knows to substitute.
    if (!used.program) used.baseName = fontEntry(font).name;
    used.carried = carried;
  }
  used_.push_back(std::move(used));
  return static_cast<int>(used_.size() - 1);
}

void PdfFonts::write(const std::array<bool, 256>& drawn, const std::set<int>& drawnFonts) {
  for (std::size_t i = 0; i < used_.size(); ++i) {
    Used& font = used_[i];
    if (!drawnFonts.contains(static_cast<int>(i))) continue;
    font.object = file_.reserve();
    if (font.page > 0) {
      const auto k = static_cast<std::size_t>(font.page - 1);
      if (pageEncodings_.size() <= k) {
        pageEncodings_.resize(k + 1, 0);
        pageToUnicode_.resize(k + 1, 0);
      }
      if (pageEncodings_[k] == 0) {
        pageEncodings_[k] = file_.reserve();
        pageToUnicode_[k] = file_.reserve();
      }
    } else {
      if (font.latin1 && encoding_ == 0) encoding_ = file_.reserve();
      if (toUnicode_[font.latin1] == 0) toUnicode_[font.latin1] = file_.reserve();
    }
    if (!font.program && !programOf(font.font).empty())
      noteSubstitute(font.font, "no font program found (" + std::string(programOf(font.font)) + ", in fonts-urw-base35)");
    else if (!font.program && font.carried)
      noteSubstitute(font.font, "no font program found for its Greek, Cyrillic, box drawing and signs (" +
                                    std::string(faceOf(font.font).program) + ", in fonts-urw-base35)");
    writeFont(font, drawn);
  }
  // What each code of a mode stands for, so that text comes back out.
  for (const bool latin1 : {false, true}) {
    if (toUnicode_[latin1] == 0) continue;
    const std::string cmap = simpleFontToUnicode(encodingCharacters(listingGlyphs(latin1)));
    file_.startObject(toUnicode_[latin1]);
    file_.write(pdfStreamHead(toUnicode_[latin1], cmap.size()));
    file_.write(cmap);
    file_.write(pdfStreamTail);
  }
  // Each glyph page's encoding, as differences from the standard encoding,
  // and what its codes stand for.
  for (std::size_t k = 0; k < pageEncodings_.size(); ++k) {
    if (pageEncodings_[k] == 0) continue;
    const GlyphPage& page = glyphPages()[k];
    std::string body = "<< /Type /Encoding /Differences [";
    for (std::size_t code = 0, next = 256; code < 256; ++code) {
      if (page.characters[code] == 0) continue;
      body += code != next ? "\r\n" + std::to_string(code) + " /" : " /";
      body += page.glyphs[code];
      next = code + 1;
    }
    file_.startObject(pageEncodings_[k]);
    file_.write(pdfObject(pageEncodings_[k], body + "] >>"));
    const std::string cmap = simpleFontToUnicode(page.characters);
    file_.startObject(pageToUnicode_[k]);
    file_.write(pdfStreamHead(pageToUnicode_[k], cmap.size()));
    file_.write(cmap);
    file_.write(pdfStreamTail);
  }
  if (encoding_ == 0) return;
  // The glyphs of the decoding modes, as differences from the standard
  // encoding every font here draws bytes with by itself.
  const std::array<std::string_view, 256> glyphs = listingGlyphs(true);
  std::string body = "<< /Type /Encoding /Differences [";
  for (std::size_t byte = 0, next = 256; byte < 256; ++byte) {
    if (glyphs[byte] == FontMetrics.standardEncoding[byte]) continue;
    body += byte != next ? "\r\n" + std::to_string(byte) + " /" : " /";
    body += glyphs[byte];
    next = byte + 1;
  }
  body += "] >>";
  file_.startObject(encoding_);
  file_.write(pdfObject(encoding_, body));
}

bool PdfFonts::embeds() const {
  return std::any_of(used_.begin(), used_.end(), [](const Used& u) { return u.program.has_value(); });
}

void PdfFonts::writeFont(const Used& font, const std::array<bool, 256>& drawn) {
  std::string baseName = font.baseName;
  const GlyphPage* page = font.page > 0 ? &glyphPages()[static_cast<std::size_t>(font.page - 1)] : nullptr;
  const std::string widths = page != nullptr ? pageWidthsEntry(font.font, *page) : widthsEntry(font.font, font.latin1);
  const std::string encoding =
      page != nullptr ? " /Encoding " + std::to_string(pageEncodings_[static_cast<std::size_t>(font.page - 1)]) +
                            " 0 R /ToUnicode " + std::to_string(pageToUnicode_[static_cast<std::size_t>(font.page - 1)]) +
                            " 0 R"
                      : (font.latin1 ? " /Encoding " + std::to_string(encoding_) + " 0 R" : "") + " /ToUnicode " +
                            std::to_string(toUnicode_[font.latin1]) + " 0 R";
  if (font.font <= StandardFonts && !(font.carried && font.program)) {
    file_.startObject(font.object);
    file_.write(pdfObject(font.object, "<< /Type /Font /Subtype /Type1 /BaseFont /" + baseName + widths + encoding + " >>"));
    return;
  }
  // A program that cannot be read now is named as a missing one is.
  ReadOnlyFile file;
  std::optional<Program> program;
  if (font.program && file.open(font.program->path) == 0) program = programIn(*font.program, file);
  if (font.program && !program) {
    noteSubstitute(font.font, font.program->path + " cannot be read");
    baseName = fontEntry(font.font).name;
  }
  // A Type 1 program carries only the glyphs of the bytes drawn (a subset,
  // its name tagged as a subset's is); one it cannot cut goes whole.
  if (program && !program->openType) {
    const std::array<std::string_view, 256> glyphs = page != nullptr ? page->glyphs : listingGlyphs(font.latin1);
    // A page's glyphs all go: which of its codes drew is not noted.
    const auto wanted = [&](std::string_view glyph) {
      for (std::size_t byte = 0; byte < 256; ++byte)
        if ((page != nullptr ? page->characters[byte] != 0 : drawn[byte]) && glyphs[byte] == glyph) return true;
      return false;
    };
    if (auto subset = subsetType1(program->encrypted, wanted, FontMetrics.standardEncoding)) {
      program->encrypted = std::move(subset->encrypted);
      baseName = subsetTag(subset->glyphs) + "+" + baseName;
      // A carried page's program encodes its glyphs itself, as the
      // Differences do.
      if (font.carried) {
        program->clear = renamedClearText(program->clear, baseName, page->glyphs);
        // The binary part follows "eexec" and one end of line, or a PDF
        // reader takes the LF for its first byte.
        if (program->clear.ends_with("eexec\r\n")) program->clear.pop_back();
      }
    }
  }
  const int descriptor = file_.reserve();
  const int stream = program ? file_.reserve() : 0;
  file_.startObject(font.object);
  file_.write(pdfObject(font.object, "<< /Type /Font /Subtype /Type1 /BaseFont /" + baseName + widths + encoding +
                                         " /FontDescriptor " + std::to_string(descriptor) + " 0 R >>"));
  const FaceData& face = faceOf(font.font);
  const auto& box = face.boundingBox;
  // Glyphs beyond the standard Latin set: symbolic (4) rather than
  // nonsymbolic (32).
  const int flags = font.carried ? (flagsOf(face) & ~32) | 4 : flagsOf(face);
  std::string described = "<< /Type /FontDescriptor /FontName /" + baseName + " /Flags " +
                          std::to_string(flags) + " /FontBBox [" + std::to_string(box[0]) + " " +
                          std::to_string(box[1]) + " " + std::to_string(box[2]) + " " + std::to_string(box[3]) +
                          "] /ItalicAngle " + number(face.italicAngle) + " /Ascent " + std::to_string(box[3]) +
                          " /Descent " + std::to_string(box[1]) + " /CapHeight " + std::to_string(face.capHeight) +
                          " /StemV " + std::to_string(face.bold ? 140 : 85);
  if (program) described += (program->openType ? " /FontFile3 " : " /FontFile ") + std::to_string(stream) + " 0 R";
  file_.startObject(descriptor);
  file_.write(pdfObject(descriptor, described + " >>"));
  if (!program) return;
  file_.startObject(stream);
  if (!program->openType) {
    const std::size_t length = program->clear.size() + program->encrypted.size() + program->closing.size();
    file_.write(pdfStreamHead(stream, length,
                              " /Length1 " + std::to_string(program->clear.size()) + " /Length2 " +
                                  std::to_string(program->encrypted.size()) + " /Length3 " +
                                  std::to_string(program->closing.size())));
    file_.write(program->clear);
    file_.write(program->encrypted);
    file_.write(program->closing);
  } else {
    // An OpenType program goes whole from its file into the PDF, a piece
    // at a time.
    file_.write(pdfStreamHead(stream, file.size(), " /Subtype /OpenType"));
    std::string buffer(64 * 1024, '\0');
    for (std::uint64_t done = 0; done < file.size();) {
      const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), file.size() - done));
      if (!file.readAt(done, buffer.data(), n))
        throw ProgramExit{exitcode::ReadFailure, font.program->path + ": the font file changed while it was read"};
      file_.write(std::string_view(buffer.data(), n));
      done += n;
    }
  }
  file_.write(pdfStreamTail);
}

void PdfFonts::noteSubstitute(int font, const std::string& why) {
  const std::string name(fontEntry(font).name);
  if (notes_ != nullptr && (reported_ == nullptr || reported_->insert(name).second))
    notes_->report(name + ": " + why + "; PDF viewers will substitute a font for it");
}

}  // namespace kvl
