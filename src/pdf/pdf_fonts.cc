#include "pdf/pdf_fonts.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "os/program_exit.h"
#include "layout/font_metrics.h"
#include "layout/glyph_encodings.h"
#include "pdf/type1_subset.h"
#include "settings/settings.h"

namespace kvl {

namespace {
// A font program as a PDF embeds it: a Type 1 program in its three parts
// (clear text, the encrypted part, the zeros that close it), or an
// OpenType file whole, streamed from its file.
struct Program {
  bool openType = false;
  std::string clear, encrypted, closing;
};

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// No URW program comes near this: a file that does is taken for another.
constexpr std::uint64_t LargestType1 = 8 << 20;

// A Type 1 font in PFB segments (each "\x80", its type, its length in four
// bytes, low first), the segment heads left out.
std::optional<Program> pfbProgram(const ReadOnlyFile& file) {
  Program program;
  std::string* part = &program.clear;
  for (std::uint64_t at = 0;;) {
    unsigned char head[6];
    if (!file.readAt(at, reinterpret_cast<char*>(head), 2) || head[0] != 0x80) return std::nullopt;
    if (head[1] == 3) return program;
    if (!file.readAt(at, reinterpret_cast<char*>(head), 6) || (head[1] != 1 && head[1] != 2)) return std::nullopt;
    const std::uint64_t size = head[2] | head[3] << 8 | head[4] << 16 | static_cast<std::uint64_t>(head[5]) << 24;
    if (at + 6 + size > file.size()) return std::nullopt;
    if (head[1] == 2) part = &program.encrypted;
    else if (part == &program.encrypted) part = &program.closing;
    const std::size_t had = part->size();
    part->resize(had + static_cast<std::size_t>(size));
    if (!file.readAt(at + 6, part->data() + had, static_cast<std::size_t>(size))) return std::nullopt;
    at += 6 + size;
  }
}

// A Type 1 font as one file (the .t1 of fonts-urw-base35): clear text up
// to "eexec" and the line end after it, the encrypted part, then 512 zeros
// and "cleartomark".
std::optional<Program> type1Program(const ReadOnlyFile& file) {
  std::string whole(static_cast<std::size_t>(file.size()), '\0');
  if (!file.readAt(0, whole.data(), whole.size())) return std::nullopt;
  std::size_t clear = whole.find("eexec");
  if (!whole.starts_with("%!") || clear == std::string::npos) return std::nullopt;
  clear += 5;
  if (clear < whole.size() && whole[clear] == '\r') ++clear;
  if (clear < whole.size() && whole[clear] == '\n') ++clear;
  std::size_t closing = whole.size();
  if (const std::size_t mark = whole.rfind("cleartomark"); mark != std::string::npos && mark > clear) {
    std::size_t at = mark, zeros = 0;
    while (at > clear && zeros < 512 && (whole[at - 1] == '0' || isBlank(whole[at - 1]))) zeros += whole[--at] == '0';
    if (zeros == 512) closing = at;
  }
  Program program;
  program.clear = whole.substr(0, clear);
  program.encrypted = whole.substr(clear, closing - clear);
  program.closing = whole.substr(closing);
  return program;
}

std::optional<Program> programIn(const FontProgram& found, const ReadOnlyFile& file) {
  if (found.openType) {
    Program program;
    program.openType = true;
    return program;
  }
  char first = 0;
  if (file.size() > LargestType1 || !file.readAt(0, &first, 1)) return std::nullopt;
  return static_cast<unsigned char>(first) == 0x80 ? pfbProgram(file) : type1Program(file);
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

int PdfFonts::font(int fontNumber, bool latin1) {
  const int font = effectiveFont(fontNumber);
  const std::string_view program = programOf(font);
  // One object for the faces one program draws (Helvetica-Condensed and
  // Helvetica-Narrow), in each mode.
  const std::string key(program.empty() ? fontEntry(font).name : program);
  for (std::size_t i = 0; i < used_.size(); ++i) {
    if (used_[i].key == key && used_[i].latin1 == latin1) return static_cast<int>(i);
  }
  Used used{0, font, latin1, key, key, std::nullopt};
  if (!program.empty()) {
    // A face asked for in the other mode has been looked for already.
    const auto same = std::find_if(used_.begin(), used_.end(), [&](const Used& u) { return u.key == key; });
    used.program = same != used_.end() ? same->program : files_.find(program);
    // Named by the font table's name, which a viewer knows to substitute.
    if (!used.program) used.baseName = fontEntry(font).name;
  }
  used_.push_back(std::move(used));
  return static_cast<int>(used_.size() - 1);
}

void PdfFonts::write(const std::array<bool, 256>& drawn, const std::set<int>& drawnFonts) {
  for (std::size_t i = 0; i < used_.size(); ++i) {
    Used& font = used_[i];
    if (!drawnFonts.contains(static_cast<int>(i))) continue;
    font.object = file_.reserve();
    if (font.latin1 && encoding_ == 0) encoding_ = file_.reserve();
    if (!font.program && !programOf(font.font).empty())
      noteSubstitute(font.font, "no font program found (" + std::string(programOf(font.font)) + ", in fonts-urw-base35)");
    writeFont(font, drawn);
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
  const std::string widths = widthsEntry(font.font, font.latin1);
  const std::string encoding = font.latin1 ? " /Encoding " + std::to_string(encoding_) + " 0 R" : "";
  if (font.font <= StandardFonts) {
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
    const std::array<std::string_view, 256> glyphs = listingGlyphs(font.latin1);
    const auto wanted = [&](std::string_view glyph) {
      for (std::size_t byte = 0; byte < 256; ++byte)
        if (drawn[byte] && glyphs[byte] == glyph) return true;
      return false;
    };
    if (auto subset = subsetType1(program->encrypted, wanted, FontMetrics.standardEncoding)) {
      program->encrypted = std::move(subset->encrypted);
      baseName = subsetTag(subset->glyphs) + "+" + baseName;
    }
  }
  const int descriptor = file_.reserve();
  const int stream = program ? file_.reserve() : 0;
  file_.startObject(font.object);
  file_.write(pdfObject(font.object, "<< /Type /Font /Subtype /Type1 /BaseFont /" + baseName + widths + encoding +
                                         " /FontDescriptor " + std::to_string(descriptor) + " 0 R >>"));
  const FaceData& face = faceOf(font.font);
  const auto& box = face.boundingBox;
  std::string described = "<< /Type /FontDescriptor /FontName /" + baseName + " /Flags " +
                          std::to_string(flagsOf(face)) + " /FontBBox [" + std::to_string(box[0]) + " " +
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
