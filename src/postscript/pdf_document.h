// A PDF document written as its listings run: each page's content stream
// is compressed and written once the page is drawn, and what only the end
// knows (the fonts, the page tree, the document's information, the
// cross-reference table) follows the last page. Memory holds a few pages,
// never the document.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "os/font_files.h"
#include "os/services.h"
#include "postscript/ink_syntax.h"
#include "postscript/output_channel.h"
#include "postscript/pdf_fonts.h"
#include "postscript/pdf_objects.h"
#include "settings/settings.h"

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
};

class PdfDocument {
 public:
  // Writes the file's header into file. REQUIRES: file is open; it stays
  // open until finish or stop.
  PdfDocument(OutputChannel& file, OutputTargets& targets, const PdfSetup& setup);

  // A listing begins: its fonts are found, and its pages are drawn into the
  // channel returned, spelled as ink() says, between beginPage and endPage.
  // name: what it lists, the document's title when it is the first.
  OutputChannel& beginListing(const ListingSettings& set, bool latin1, std::string_view name);
  const InkSyntax& ink() const { return ink_; }
  // REQUIRES: a listing has begun, no page is open.
  void beginPage();
  void endPage();
  // Every page finished so far is in the file's channel.
  void writeOut();
  // The fonts, the page tree, the information, the cross-reference table
  // and the trailer: a whole PDF file.
  void finish();
  // Nothing more is written; the workers stop.
  void stop();

  std::int64_t pages() const { return static_cast<std::int64_t>(pages_.size()); }

 private:
  class ContentSink;
  // A content stream of the open page (the page's drawing so far).
  void takeContent(std::string_view content);
  void writeObject(int number, std::string_view body);
  int writePageTree();
  std::string catalog(int pageTree) const;

  PdfFile file_;
  PdfObjects objects_;
  OutputChannel content_;  // the open page's drawing, handed over in streams
  PdfSetup setup_;
  PdfFonts fonts_;
  InkSyntax ink_;
  std::string title_;
  bool titled_ = false;
  // The running listing: its resources, how each of its pages starts and
  // what each page object says besides its parent and contents.
  std::string pageStart_;
  std::string pageEntries_;
  std::vector<int> pageContents_;  // the open page's content streams
  std::vector<int> pages_;         // every page object, in order
  std::vector<int> leaves_;        // the page tree's nodes of pages, LeafPages pages each
  std::vector<std::int64_t> listingStarts_;  // index of each listing's first page
  std::vector<int> copies_;        // of each listing
  std::vector<std::pair<int, int>> listingFonts_;  // of each listing: its normal and bold fonts (PdfFonts::font)
  std::vector<int> listingResources_;              // of each listing: its resources' object
};

}  // namespace kvl
