// What the layout engine tells the writer of a document format: the
// listings and pages it lays out, and the ink in them. The engine never
// knows which format it feeds.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "fonts/fallback_pages.h"
#include "layout/page_geometry.h"
#include "settings/settings.h"
#include "text/byte_channel.h"

namespace kvl {

// A text of at most 8 bytes, kept in 8 so that it is copied in one step.
struct InkText {
  char text[8] = {};
  std::uint8_t length = 0;

  InkText() = default;
  explicit InkText(std::string_view from) : length(static_cast<std::uint8_t>(from.size() < 8 ? from.size() : 8)) {
    std::memcpy(text, from.data(), length);
  }
  std::string_view view() const { return {text, length}; }
  // Copies the text to p and returns its end. REQUIRES: 8 bytes of room.
  char* copyTo(char* p) const {
    std::memcpy(p, text, sizeof text);
    return p + length;
  }
};

// How a writer spells runs of ink and font switches: the few fixed texts
// the line renderer puts around the pen positions and strings it works
// out, straight into the writer's channel. PostScript and a PDF content
// stream take the same structure (a move, a string, a show that advances
// the pen, font switches between), so one renderer writes both.
//
// A run with a move is moveBefore, the pen x, " ", y, moveAfter (which
// opens the string), the escaped run and showEnd; a run without a move
// "(", the escaped run and showEnd. A font switch is a whole line.
struct InkSyntax {
  InkText moveBefore;
  InkText moveAfter;
  InkText showEnd;
  std::string normalFont;  // selects the normal font, a line
  std::string boldFont;    // selects the bold font, a line
  // [2 (page - 1) + bold]: selects that glyph page of the normal (bold)
  // font, a line; and what a page of the document writes before it first
  // selects it, which may be nothing.
  std::vector<std::string> pageFonts;
  std::vector<std::string> pageFontSetups;
  // Where given, writes what a page writes before it first selects glyph
  // page [index] in place of pageFontSetups[index], made at its first use.
  std::function<void(ByteChannel&, std::size_t index)> setUpPage;
  // The fallback pages (FallbackPages::firstPage() on), as the text's
  // reader fills them: their widths (pages null: none); what selects one
  // (before, its number, after: a line), for both fonts; what each page of
  // the document that draws with one writes before it first selects it;
  // and whether their codes are shown as two-byte glyph ids in hex.
  struct Fallback {
    const FallbackPages* pages = nullptr;
    std::string fontBefore;
    std::string fontAfter;
    std::function<void(ByteChannel&, int page)> setUp;
    bool hex = false;
  };
  Fallback fallback;

  // The line that selects font (the normal font's number: the normal font;
  // any other: the bold one).
  std::string_view fontSwitch(const ListingSettings& set, int font) const {
    return font == set.normalFont ? normalFont : boldFont;
  }
};

// A document's writer, as the listings in it run. Calls come in this
// order: startDocument; for each listing beginListing, then pages
// (beginPage, ink, endPage) and endListing; finishDocument. Each page
// begins in the listing's normal font.
class PageWriter {
 public:
  virtual ~PageWriter() = default;
  // The document's target has opened.
  virtual void startDocument() = 0;
  // A listing begins, laid out on page; its ink goes into the channel
  // returned, spelled as ink() says, until it ends. latin1: its text is
  // decoded, drawn in the fonts' re-encoded copies; title: what it lists,
  // cut for a title. REQUIRES: no listing is running.
  virtual ByteChannel& beginListing(const ListingSettings& set, const PageGeometry& page, bool latin1,
                                    std::string_view title) = 0;
  // How the running listing's ink is spelled.
  virtual const InkSyntax& ink() const = 0;
  // label: the page's number in its listing, from 1.
  virtual void beginPage(std::int64_t label) = 0;
  virtual void endPage() = 0;
  virtual void endListing() = 0;
  // What only the end knows (set: the settings in force, for a document
  // without listings).
  virtual void finishDocument(const ListingSettings& set) = 0;
  // Writes out what is finished so far, so that the file holds every
  // listing.
  virtual void writeOut() {}
  // The next listing's text, read ahead, draws with these glyph pages (bit
  // 2 (page - 1) + bold), told before its beginListing.
  virtual void glyphPagesAhead(std::uint64_t) {}
  // The listing running drew with these glyph pages (bit 2 (page - 1) +
  // bold), told before its endListing.
  virtual void glyphPagesUsed(std::uint64_t) {}
  // The document is cut short: nothing more is written.
  virtual void stop() {}
};

}  // namespace kvl
