// The PostScript documents: the standard frame (DSC 3.0) and the classic
// one of kvl 2.13, as page writers; the drawing is the same in both.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "layout/page_writer.h"
#include "os/font_files.h"
#include "postscript/type1_pages.h"
#include "postscript/type42_pages.h"
#include "settings/settings.h"

namespace kvl {

// The frame around the drawing. Dsc: a document that follows the document
// structuring conventions 3.0, each page standing alone, so that spoolers
// and page tools can select, reorder and impose pages. Classic: the frame
// of kvl 2.13, byte for byte (an EPSF first line, one embedded document,
// listing-wide save levels, Ctrl-D at the end).
enum class DocumentFrame { Dsc, Classic };

constexpr const char* CompatVariable = "KVL_COMPAT";
// Unset or empty: Dsc; the version (Version, "2.13"): Classic; anything
// else: nullopt.
std::optional<DocumentFrame> parseCompat(const char* value);
// The one-line complaint about a value parseCompat refused.
std::string badCompatMessage(std::string_view value);

// "%%DocumentMedia: Letter 612 792 0 () ()": the paper (settings.h), no
// weight, colour or form.
std::string documentMediaLine(const Paper& paper);
// "%%BoundingBox: 0 0 612 792": the whole paper, portrait.
std::string boundingBoxLine(const Paper& paper);
// The setup's request for the paper, where DSC tools find it (or take it
// out): "%%BeginFeature: *PageSize Letter", "<< /PageSize [612 792] >>
// setpagedevice", "%%EndFeature", between "[{" and "} stopped
// cleartomark", each line ended.
std::string pageSizeFeature(const Paper& paper);

// The prolog's texts; each line ends in CR LF, a listing makes them once.

// "m" and "s", the procedures every drawn line calls.
std::string drawingProcedures();
// What a listing's pages draw with: the re-encoded copies of its fonts
// (when latin1; the re-encoding procedures must be defined), the normalfont
// and boldfont procedures at the page's size text, and the copies count.
std::string fontDefinitions(const ListingSettings& set, const PageGeometry& page, bool latin1);
// The page's scale, and its turn when turned.
std::string pageTransform(const PageGeometry& page);
// Two pages a sheet: the sheet's turn, and for each of its pages (slot 0
// or 1) the move and scale to its place, then the page's own scale.
std::string sheetTransform(const SheetLayout& sheet, const Paper& paper);
std::string slotTransform(const SheetLayout& sheet, const PageGeometry& page, int slot);
// The orientation a listing's sheets have: its pages', or with two pages
// a sheet the other one.
PageFormat sheetFormat(const ListingSettings& set);
// The name the prolog's font procedures find: the font table's name, or in
// a decoding mode that of its re-encoded copy.
std::string prologFontName(int fontNumber, bool latin1);
// The lines that define latin1encoding and latin1font, which makes a
// font's re-encoded copy.
std::string latin1Procedures();
// The lines that define the re-encoded copies of both fonts (one when they
// are the same). REQUIRES: the procedures are defined before them.
std::string latin1Fonts(int normalFont, int boldFont);

// "normalfont" and "boldfont", the prolog's procedures, as lines.
InkSyntax postScriptInk();
// postScriptInk with the glyph pages of a listing of set decoded (latin1):
// each page of its fonts a further re-encoding of the same resident font,
// defined in a page of the document before its first use there (the
// writers then make the carried ones Type 1 subsets, Type1Pages).
InkSyntax postScriptInk(const ListingSettings& set, const PageGeometry& page, bool latin1);

// What the listings of a PostScript document have used, for its trailer.
struct UsedResources {
  std::array<bool, FontCount + 1> fonts{};  // by font number 1..37
  std::array<bool, 3> formats{};            // by pageFormat 1 portrait, 2 landscape
  void note(const ListingSettings& set);
};

// What a PostScript document takes from the run.
struct PostScriptSetup {
  std::string created;  // "Tue  8 Mar 1988   09:05:03"
  Paper paper;          // the run's, for the media line and the bounding box
  std::int16_t copies = 1;  // at the start, for the classic header
  // Both sides of the paper, as IPP names them ("two-sided-long-edge",
  // "two-sided-short-edge"); empty for one.
  std::string sides;
  // The fallback faces of the text's characters the listing fonts lack;
  // null for none.
  FallbackPlacers* fallback = nullptr;
  // The font programs the carried glyph pages are cut from; null for none
  // (the resident fonts re-encoded draw them).
  FontFiles* fontFiles = nullptr;
  // Where a missing font program is said, once in the run; null for nowhere.
  Diagnostics* notes = nullptr;
  std::set<std::string>* reported = nullptr;
};

// The standard frame: the header waits for the first listing, which names
// the document and whose fonts its setup defines; every page sets up the
// rest alone, inside its own save.
// A page number as text, counted on in place when it follows the last
// one asked for, as page numbers do.
class PageNumberText {
 public:
  std::string_view of(std::int64_t value);

 private:
  std::int64_t value_ = 0;
  char text_[24] = {'0'};
  std::uint8_t length_ = 1;
};

class DscWriter final : public PageWriter {
 public:
  DscWriter(ByteChannel& out, PostScriptSetup setup, std::string_view untitled)
      : out_(out), setup_(std::move(setup)), untitled_(untitled) {}
  void startDocument() override {}
  ByteChannel& beginListing(const ListingSettings& set, const PageGeometry& page, bool latin1,
                            std::string_view title) override;
  const InkSyntax& ink() const override { return ink_; }
  void beginPage(std::int64_t label) override;
  void endPage() override;
  void endListing() override;
  void finishDocument(const ListingSettings& set) override;
  void glyphPagesAhead(std::uint64_t pages) override { type1_.noteAhead(pages); }
  void glyphPagesUsed(std::uint64_t pages) override { type1_.noteUsed(pages); }

 private:
  void writeHeader(std::string_view title, bool latin1, std::string fonts);
  void endSheet();
  ByteChannel& out_;
  const PostScriptSetup setup_;
  const std::string_view untitled_;
  InkSyntax ink_ = postScriptInk();  // its glyph pages the running listing's
  UsedResources used_;
  Type42Pages type42_{setup_.fallback};
  Type1Pages type1_{setup_.fontFiles, setup_.notes, setup_.reported};
  bool suppliesAtEnd_ = false;  // the header left the supplied resources to the trailer
  bool headerWritten_ = false;
  bool prologReencodes_ = false;  // the prolog defines the re-encoding procedures
  std::string documentFonts_;     // the fonts and copies the document's setup defines
  std::optional<PageFormat> documentFormat_;  // the first listing's orientation, the document's
  std::int64_t pages_ = 0;        // pages begun in the document
  std::string pageSetup_;         // the running listing's, after each %%Page: line
  PageNumberText labelText_, pageText_;
  // Two pages a sheet: what starts each of a sheet's pages, and how many
  // pages the open sheet holds (0: none is open).
  bool twoUp_ = false;
  std::string slotStart_[2];
  int slot_ = 0;
};

// The classic frame: its header at the start, a save level for each
// listing, in which each page saves and restores.
class ClassicWriter final : public PageWriter {
 public:
  ClassicWriter(ByteChannel& out, PostScriptSetup setup) : out_(out), setup_(std::move(setup)) {}
  void startDocument() override;
  ByteChannel& beginListing(const ListingSettings& set, const PageGeometry& page, bool latin1,
                            std::string_view title) override;
  const InkSyntax& ink() const override { return ink_; }
  void beginPage(std::int64_t label) override;
  void endPage() override;
  void endListing() override;
  void finishDocument(const ListingSettings& set) override;
  void glyphPagesAhead(std::uint64_t pages) override { type1_.noteAhead(pages); }

 private:
  void endSheet();
  ByteChannel& out_;
  const PostScriptSetup setup_;
  InkSyntax ink_ = postScriptInk();  // its glyph pages the running listing's
  UsedResources used_;
  Type42Pages type42_{setup_.fallback};
  Type1Pages type1_{setup_.fontFiles, setup_.notes, setup_.reported};
  bool twoUp_ = false;  // as the DSC writer's
  std::string slotStart_[2];
  int slot_ = 0;
};

}  // namespace kvl
