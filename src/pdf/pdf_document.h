// A PDF document written as its listings run: each page's content stream
// is compressed and written once the page is drawn, and what only the end
// knows (the fonts, the page tree, the document's information, the
// cross-reference table) follows the last page. Memory holds a few pages,
// never the document.
#pragma once

#include <bitset>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "layout/page_writer.h"
#include "os/font_files.h"
#include "os/services.h"
#include "pdf/pdf_fallback_fonts.h"
#include "pdf/pdf_fonts.h"
#include "pdf/pdf_objects.h"
#include "settings/settings.h"
#include "text/byte_channel.h"

namespace kvl {

// What a PDF document takes from the run.
struct PdfSetup {
  DateTime created;
  PdfOptions options;
  FontFiles& fontFiles;
  // Notes for standard error (a font that viewers will substitute), each
  // said once in the run: reported holds what was said.
  Diagnostics* notes = nullptr;
  std::set<std::string>* reported = nullptr;
  std::string_view untitled;  // the title of a document without listings
  // The fallback faces of the text's characters the listing fonts lack;
  // null for none.
  FallbackPlacers* fallback = nullptr;
};

class PdfDocument final : public PageWriter {
 public:
  // REQUIRES: file stays open until finishDocument or stop.
  PdfDocument(ByteChannel& file, const PdfSetup& setup);

  // The file's header.
  void startDocument() override;
  // A listing begins: its fonts are found, and its pages are drawn into the
  // channel returned, spelled as ink() says, between beginPage and endPage.
  // title: what it lists, the document's title when it is the first.
  ByteChannel& beginListing(const ListingSettings& set, const PageGeometry& page, bool latin1,
                            std::string_view title) override;
  const InkSyntax& ink() const override { return ink_; }
  void glyphPagesUsed(std::uint64_t pages) override { listingPages_.back().pages = pages; }
  // REQUIRES: a listing has begun, no page is open.
  void beginPage(std::int64_t label) override;
  void endPage() override;
  void endListing() override;
  // The fonts, the page tree, the information, the cross-reference table
  // and the trailer: a whole PDF file.
  void finishDocument(const ListingSettings& set) override;
  // Every page finished so far is in the file's channel.
  void writeOut() override;
  // Nothing more is written; the workers stop.
  void stop() override;

  std::int64_t pages() const { return static_cast<std::int64_t>(pages_.size()); }

 private:
  // The open page's drawing, handed over in content streams.
  class ContentChannel final : public ByteChannel {
   public:
    explicit ContentChannel(PdfDocument& doc) : doc_(doc) {}

   private:
    void drain(std::string_view bytes) override { doc_.takeContent(bytes); }
    PdfDocument& doc_;
  };
  // A content stream of the open page (the page's drawing so far).
  void takeContent(std::string_view content);
  void writeObject(int number, std::string_view body);
  void endSheet();  // the open page object, of one page or a sheet of two
  int writePageTree();
  std::string catalog(int pageTree) const;

  PdfFile file_;
  PdfObjects objects_;
  ContentChannel content_;
  PdfSetup setup_;
  PdfFonts fonts_;
  PdfFallbackFonts fallbackFonts_;
  InkSyntax ink_;
  std::string title_;
  bool titled_ = false;
  // The running listing: its resources, how each of its pages starts and
  // what each page object says besides its parent and contents.
  std::string pageStart_;
  std::string pageEntries_;
  std::string pageBody_;  // the page object being made
  // Two pages a sheet: what starts each of a sheet's pages, and how many
  // pages the open sheet holds (0: none is open).
  bool twoUp_ = false;
  std::string slotStart_[2];
  int slot_ = 0;
  std::vector<int> pageContents_;  // the open page's content streams
  std::vector<int> pages_;         // every page object, in order
  std::vector<int> leaves_;        // the page tree's nodes of pages, LeafPages pages each
  std::vector<std::int64_t> listingStarts_;  // index of each listing's first page
  std::vector<int> copies_;        // of each listing
  // Of each listing: its fonts' numbers and the glyph pages it drew with
  // (as PageWriter::glyphPagesUsed tells them).
  struct ListingPages {
    int normalFont;
    int boldFont;
    std::uint64_t pages;
  };
  std::vector<ListingPages> listingPages_;
  std::vector<std::bitset<FallbackPages::LastPage + 1>> listingFallbacks_;  // of each listing: the fallback pages it drew with
  std::vector<std::pair<int, int>> listingFonts_;  // of each listing: its normal and bold fonts (PdfFonts::font)
  std::vector<int> listingResources_;              // of each listing: its resources' object
};

}  // namespace kvl
