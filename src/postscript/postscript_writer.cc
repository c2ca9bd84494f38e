#include "postscript/postscript_writer.h"

#include <charconv>
#include <cstring>
#include <span>

#include "fonts/glyph_pages.h"
#include "layout/glyph_encodings.h"
#include "settings/version.h"

namespace kvl {

std::optional<DocumentFrame> parseCompat(const char* value) {
  if (value == nullptr || *value == '\0') return DocumentFrame::Dsc;
  if (std::string_view(value) == Version) return DocumentFrame::Classic;
  return std::nullopt;
}

std::string badCompatMessage(std::string_view value) {
  return std::string(CompatVariable) + ": \"" + std::string(value) + "\" is not " + std::string(Version) +
         ", the one earlier document frame kvl writes; leave it unset or empty for the standard one";
}

std::string documentMediaLine(const Paper& paper) {
  return "%%DocumentMedia: " + std::string(paper.name) + " " + std::to_string(paper.width) + " " +
         std::to_string(paper.height) + " 0 () ()";
}

// A landscape page is a turned page of the same paper: one box for both.
std::string boundingBoxLine(const Paper& paper) {
  return "%%BoundingBox: 0 0 " + std::to_string(paper.width) + " " + std::to_string(paper.height);
}

// Inside a stopped context, as spoolers put a feature's code: a printer
// that has no such feature, or no such paper, and says so still prints
// the pages.
std::string featureRequest(std::string_view feature, std::string_view code) {
  return "[{\r\n%%BeginFeature: " + std::string(feature) + "\r\n" + std::string(code) +
         "\r\n%%EndFeature\r\n} stopped cleartomark\r\n";
}

std::string pageSizeFeature(const Paper& paper) {
  return featureRequest("*PageSize " + std::string(paper.name),
                        "<< /PageSize [" + std::to_string(paper.width) + " " + std::to_string(paper.height) +
                            "] >> setpagedevice");
}

namespace {
constexpr const char* Latin1Suffix = "-ISOLatin1";

std::string orientationLine(std::string_view comment, PageFormat format) {
  return std::string(comment) + (format == PageFormat::Landscape ? "Landscape" : "Portrait");
}

// Puts the typographic glyphs into latin1encoding at their bytes.
void appendTypographicGlyphs(std::string& text) {
  const std::array<const char*, TypographicByteCount> glyphs = typographicGlyphs();
  // Two lines of 16 names stay well below 255 characters.
  text += "latin1encoding " + std::to_string(FirstTypographicByte) + " [";
  for (std::size_t i = 0; i < glyphs.size(); ++i) {
    if (i == glyphs.size() / 2) {
      text += "\r\n";
    } else if (i > 0) {
      text += " ";
    }
    text += "/";
    text += glyphs[i];
  }
  text += "] putinterval\r\n";
}
}  // namespace

std::string drawingProcedures() { return "/m {moveto} def\r\n/s {show} def\r\n"; }

std::string fontDefinitions(const ListingSettings& set, const PageGeometry& page, bool latin1) {
  std::string text = latin1 ? latin1Fonts(set.normalFont, set.boldFont) : "";
  for (auto [procedure, font] : {std::pair{"normalfont", set.normalFont}, std::pair{"boldfont", set.boldFont}})
    text += "/" + std::string(procedure) + " {/" + prologFontName(font, latin1) + " findfont " + page.sizeText +
            "  scalefont setfont} def\r\n";
  text += "/#copies " + std::to_string(set.copies) + " def\r\n";
  return text;
}

std::string pageTransform(const PageGeometry& page) {
  const std::string turn = page.turned ? std::to_string(page.paper.width) + " 0 translate 90 rotate\r\n" : "";
  const std::string scale = std::string(page.scale) + " " + std::string(page.scale) + " scale\r\n";
  return page.turnedFirst ? turn + scale : scale + turn;
}

std::string sheetTransform(const SheetLayout& sheet, const Paper& paper) {
  return sheet.turned ? std::to_string(paper.width) + " 0 translate 90 rotate\r\n" : "";
}

std::string slotTransform(const SheetLayout& sheet, const PageGeometry& page, int slot) {
  const std::string scale = pointsText(sheet.scale);
  return pointsText(sheet.x[slot]) + " " + pointsText(sheet.y[slot]) + " translate " + scale + " " + scale +
         " scale\r\n" + std::string(page.scale) + " " + std::string(page.scale) + " scale\r\n";
}

PageFormat sheetFormat(const ListingSettings& set) {
  if (!set.twoUp) return set.pageFormat;
  return set.pageFormat == PageFormat::Landscape ? PageFormat::Portrait : PageFormat::Landscape;
}

std::string prologFontName(int fontNumber, bool latin1) {
  std::string name(fontEntry(fontNumber).name);
  if (latin1) name += Latin1Suffix;
  return name;
}

std::string latin1Procedures() {
  std::string text = "/latin1encoding ISOLatin1Encoding 256 array copy";
  for (const EncodingChange& change : Latin1Changes) text += " dup " + std::to_string(change.byte) + " /" + change.glyph + " put";
  text += " def\r\n";
  appendTypographicGlyphs(text);
  text +=
      "/latin1font {findfont dup length dict begin {1 index /FID ne {def} {pop pop} ifelse} forall "
      "/Encoding latin1encoding def currentdict end definefont pop} def\r\n";
  return text;
}

std::string latin1Fonts(int normalFont, int boldFont) {
  std::string text;
  auto define = [&](int font) { text += "/" + prologFontName(font, true) + " /" + prologFontName(font, false) + " latin1font\r\n"; };
  define(normalFont);
  if (effectiveFont(boldFont) != effectiveFont(normalFont)) define(boldFont);
  return text;
}

// " 18.0 744 m (text) s ", with the prolog's procedures.
InkSyntax postScriptInk() {
  return {InkText(""), InkText(" m ("), InkText(") s \r\n"), "normalfont\r\n", "boldfont\r\n", {}, {}, {}, {}};
}

InkSyntax postScriptInk(const ListingSettings& set, const PageGeometry& page, bool latin1) {
  InkSyntax ink = postScriptInk();
  if (!latin1) return ink;
  const std::span<const GlyphPage> pages = glyphPages();
  for (std::size_t k = 0; k < pages.size(); ++k) {
    for (const int font : {set.normalFont, set.boldFont}) {
      const std::string base = prologFontName(font, false);
      const std::string name = base + "-Page" + std::to_string(k + 1);
      const bool bold = ink.pageFonts.size() % 2 == 1;  // [2 (page - 1) + bold]
      const std::string procedure = (bold ? "boldfont" : "normalfont") + std::to_string(k + 1);
      ink.pageFonts.push_back(procedure + "\r\n");
      // The encoding in lines of 16 names, well below 255 characters.
      std::string setup = "/" + base + " findfont dup length dict begin {1 index /FID ne {def} {pop pop} ifelse} forall\r\n/Encoding [";
      for (std::size_t code = 0; code < 256; ++code) {
        setup += code % 16 == 0 ? "\r\n/" : " /";
        setup += pages[k].glyphs[code];
      }
      setup += "] def currentdict end /" + name + " exch definefont pop\r\n";
      setup += "/" + procedure + " {/" + name + " findfont " + page.sizeText + "  scalefont setfont} def\r\n";
      ink.pageFontSetups.push_back(std::move(setup));
    }
  }
  return ink;
}

void UsedResources::note(const ListingSettings& set) {
  formats[set.pageFormat == PageFormat::Landscape ? 2 : 1] = true;
  fonts[effectiveFont(set.normalFont)] = true;
  fonts[effectiveFont(set.boldFont)] = true;
}

// Every (atend) is answered by the trailer; the prolog holds what every
// page uses and nothing that draws; the setup asks for the paper, which
// the header's box and media name too, so that a printer, a converter or
// a spooler fitting pages to another paper knows it, and for both sides
// when they were asked for, and defines the first listing's fonts and
// copies, which its pages then leave out.
void DscWriter::writeHeader(std::string_view title, bool latin1, std::string fonts) {
  headerWritten_ = true;
  prologReencodes_ = latin1;
  documentFonts_ = std::move(fonts);
  out_.writeLine("%!PS-Adobe-3.0");
  out_.writeLine("%%Title: " + std::string(title));
  out_.writeLine("%%Creator: kvl " + std::string(Version));
  out_.writeLine("%%CreationDate: " + setup_.created);
  out_.writeLine(boundingBoxLine(setup_.paper));
  out_.writeLine(documentMediaLine(setup_.paper));
  out_.writeLine("%%Orientation: (atend)");
  out_.writeLine("%%DocumentNeededResources: (atend)");
  // Fonts for what the listing fonts lack come with the pages that draw
  // them. Whether the document will need any is known where the listing's
  // first block (read before the header) already did, and text of the
  // listing fonts alone keeps its header as it was.
  suppliesAtEnd_ = latin1 && (type42_.placedAny() || type1_.definesAhead());
  if (suppliesAtEnd_) out_.writeLine("%%DocumentSuppliedResources: (atend)");
  out_.writeLine("%%Pages: (atend)");
  out_.writeLine("%%EndComments");
  out_.writeLine("%%BeginProlog");
  out_.write(drawingProcedures());
  if (latin1) out_.write(latin1Procedures());
  out_.writeLine("%%EndProlog");
  out_.writeLine("%%BeginSetup");
  out_.write(pageSizeFeature(setup_.paper));
  if (!setup_.sides.empty()) {
    // Tumble: the back turned on the short edge.
    const bool tumble = setup_.sides == "two-sided-short-edge";
    out_.write(featureRequest(tumble ? "*Duplex DuplexTumble" : "*Duplex DuplexNoTumble",
                              tumble ? "<< /Duplex true /Tumble true >> setpagedevice"
                                     : "<< /Duplex true /Tumble false >> setpagedevice"));
  }
  out_.write(documentFonts_);
  // The fallback fonts the first listing draws with, where it placed them ahead.
  if (latin1) type42_.defineAhead(out_);
  if (latin1) type1_.defineAhead(out_);
  out_.writeLine("%%EndSetup");
}

ByteChannel& DscWriter::beginListing(const ListingSettings& set, const PageGeometry& page, bool latin1,
                                     std::string_view title) {
  type1_.beginListing(set);
  std::string fonts = fontDefinitions(set, page, latin1);
  if (!headerWritten_) writeHeader(title, latin1, fonts);
  ListingSettings shown = set;
  shown.pageFormat = sheetFormat(set);
  used_.note(shown);
  if (!documentFormat_) documentFormat_ = shown.pageFormat;
  ink_ = postScriptInk(set, page, latin1);
  if (latin1) type42_.addTo(ink_, page.sizeText);
  if (latin1) type1_.addTo(ink_, page.sizeText);
  // Every page of the listing sets itself up alike; with two pages a
  // sheet, every sheet, and each page in its place inside it. A listing
  // whose fonts or copies are not the document's defines its own on each
  // page, inside the page's save, so that any page stands alone, and one
  // in the other orientation says so on each page.
  pageSetup_ = shown.pageFormat != *documentFormat_ ? orientationLine("%%PageOrientation: ", shown.pageFormat) + "\r\n" : "";
  pageSetup_ += "%%BeginPageSetup\r\n/pagesave save def\r\n";
  // Only a document whose first listing read bytes lacks them.
  if (latin1 && !prologReencodes_) pageSetup_ += latin1Procedures();
  if (fonts != documentFonts_) pageSetup_ += fonts;
  twoUp_ = set.twoUp;
  if (twoUp_) {
    const SheetLayout sheet = sheetLayout(page);
    pageSetup_ += sheetTransform(sheet, page.paper) + "%%EndPageSetup\r\n";
    for (int slot = 0; slot < 2; ++slot) slotStart_[slot] = "gsave\r\n" + slotTransform(sheet, page, slot) + ink_.normalFont;
  } else {
    pageSetup_ += pageTransform(page) + ink_.normalFont + "%%EndPageSetup\r\n";
  }
  return out_;
}

std::string_view PageNumberText::of(std::int64_t value) {
  if (value == value_ + 1 && value > 1) {
    // Counting on: the last digits that are 9 turn to 0 and the one before
    // goes up, or a 1 is put in front.
    int at = length_ - 1;
    while (at >= 0 && text_[at] == '9') text_[at--] = '0';
    if (at >= 0) {
      ++text_[at];
    } else {
      text_[length_++] = '0';
      text_[at + 1] = '1';
    }
  } else if (value != value_) {
    length_ = static_cast<std::uint8_t>(std::to_chars(text_, text_ + sizeof text_, value).ptr - text_);
  }
  value_ = value;
  return {text_, length_};
}

// A sheet of two pages is labelled with the first. The page line and the
// listing's setup go out in one copy: with a page on every line (a form
// feed each) they are most of what the document holds.
void DscWriter::beginPage(std::int64_t label) {
  if (slot_ == 0) {
    ++pages_;
    const std::string_view labelText = labelText_.of(label), pageText = pageText_.of(pages_);
    constexpr std::string_view lead = "%%Page: ";
    char* const start = out_.room(lead.size() + labelText.size() + pageText.size() + 3 + pageSetup_.size());
    char* p = start;
    std::memcpy(p, lead.data(), lead.size());
    p += lead.size();
    std::memcpy(p, labelText.data(), labelText.size());
    p += labelText.size();
    *p++ = ' ';
    std::memcpy(p, pageText.data(), pageText.size());
    p += pageText.size();
    *p++ = '\r';
    *p++ = '\n';
    std::memcpy(p, pageSetup_.data(), pageSetup_.size());
    p += pageSetup_.size();
    out_.advance(static_cast<std::size_t>(p - start));
  }
  if (twoUp_) out_.write(slotStart_[slot_++]);
  out_.flushWhenFull();
}

void DscWriter::endPage() {
  if (twoUp_) {
    out_.write("grestore\r\n");
    if (slot_ < 2) return;
  }
  endSheet();
}

void DscWriter::endSheet() {
  slot_ = 0;
  out_.write(" showpage\r\npagesave restore\r\n%%PageTrailer\r\n");
  out_.flushWhenFull();
}

// A listing's last sheet may hold one page; the next listing starts a
// sheet of its own.
void DscWriter::endListing() {
  if (slot_ > 0) endSheet();
}

void DscWriter::finishDocument(const ListingSettings& set) {
  if (!headerWritten_) writeHeader(untitled_, false, "");
  ByteChannel& out = out_;
  out.writeLine("%%Trailer");
  out.writeLine("%%Pages: " + std::to_string(pages_));
  // The first listing's orientation, which the pages of another tell
  // themselves; without a listing, the format in force.
  out.writeLine(orientationLine("%%Orientation: ", documentFormat_.value_or(set.pageFormat)));
  const char* lead = "%%DocumentNeededResources: font ";
  for (int font = 1; font <= FontCount; ++font) {
    if (!used_.fonts[font]) continue;
    out.write(lead);
    out.writeLine(fontEntry(font).name);
    lead = "%%+ font ";
  }
  if (suppliesAtEnd_ || !type42_.supplied().empty() || !type1_.supplied().empty()) {
    out.write("%%DocumentSuppliedResources:");
    lead = " font ";
    for (const std::vector<std::string>* names : {&type42_.supplied(), &type1_.supplied()}) {
      for (const std::string& name : *names) {
        out.write(lead);
        out.write(name);
        lead = "\r\n%%+ font ";
      }
    }
    out.write("\r\n");
  }
  out.writeLine("%%EOF");
}

void ClassicWriter::startDocument() {
  out_.writeLine("%!PS-Adobe-2.0 EPSF-1.2");
  out_.writeLine("%%BeginDocument: KVL ASCII-to-Postscript Conversion");
  out_.writeLine("%%Title: KVL generated file");
  out_.writeLine("%%Creator: KVL version " + std::string(Version));
  out_.writeLine("%%BoundingBox: (atend)");
  out_.writeLine("%%DocumentFonts: (atend)");
  out_.writeLine("%%CreationDate: " + setup_.created);
  out_.writeLine("%%Pages: " + std::to_string(setup_.copies));
  out_.writeLine("%%EndComments");
  out_.writeLine("%%EndProlog");
  out_.writeLine(std::string("% ") + MakerNotice);
}

// The listing's own save level, in which each page saves and restores.
ByteChannel& ClassicWriter::beginListing(const ListingSettings& set, const PageGeometry& page, bool latin1,
                                         std::string_view) {
  type1_.beginListing(set);
  ListingSettings shown = set;
  shown.pageFormat = sheetFormat(set);
  used_.note(shown);
  ink_ = postScriptInk(set, page, latin1);
  if (latin1) type42_.addTo(ink_, page.sizeText);
  out_.writeLine("save mark");
  out_.write(drawingProcedures());
  if (latin1) out_.write(latin1Procedures());
  out_.write(fontDefinitions(set, page, latin1));
  if (latin1) type42_.defineAhead(out_);
  if (latin1) type1_.defineAhead(out_);
  if (latin1) type1_.addTo(ink_, page.sizeText);
  out_.writeLine("clippath pathbbox");
  twoUp_ = set.twoUp;
  if (twoUp_) {
    const SheetLayout sheet = sheetLayout(page);
    out_.write(sheetTransform(sheet, page.paper));
    for (int slot = 0; slot < 2; ++slot) slotStart_[slot] = "gsave\r\n" + slotTransform(sheet, page, slot) + ink_.normalFont;
  } else {
    out_.write(pageTransform(page));
  }
  return out_;
}

void ClassicWriter::beginPage(std::int64_t) {
  if (slot_ == 0) out_.writeLine("/saveobj2 save def");
  if (twoUp_) out_.write(slotStart_[slot_++]);
  else out_.write(ink_.normalFont);
  out_.flushWhenFull();
}

void ClassicWriter::endPage() {
  if (twoUp_) {
    out_.writeLine("grestore");
    if (slot_ < 2) return;
  }
  endSheet();
}

void ClassicWriter::endSheet() {
  slot_ = 0;
  out_.writeLine(" showpage");
  out_.writeLine("saveobj2 restore");
}

void ClassicWriter::endListing() {
  if (slot_ > 0) endSheet();
  out_.writeLine(" 1.02040816326531E+0000  1.02040816326531E+0000 scale");
  out_.writeLine("cleartomark restore");
}

void ClassicWriter::finishDocument(const ListingSettings& set) {
  ByteChannel& out = out_;
  out.writeLine("%%Trailer");
  const Paper& paper = paperOf(set.paper);
  const std::string width = std::to_string(paper.width), height = std::to_string(paper.height);
  if (used_.formats[1] && used_.formats[2]) {
    out.writeLine("%%BoundingBox: 0 0 " + height + " " + height);
  } else if (set.pageFormat == PageFormat::Portrait) {
    out.writeLine("%%BoundingBox: 0 0 " + width + " " + height);
  } else {
    out.writeLine("%%BoundingBox:0 0 " + height + " " + width);
  }
  out.writeLine("%%DocumentFonts:");
  for (int font = 1; font <= FontCount; ++font) {
    if (used_.fonts[font]) out.writeLine(std::string("%%+ ") + std::string(fontEntry(font).name));
  }
  out.writeLine("%%EOF");
  out.writeLine("%%EndDocument");
  out.writeLine("\x04");
}

}  // namespace kvl
