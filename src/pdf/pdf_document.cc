#include "pdf/pdf_document.h"

#include <algorithm>
#include <charconv>

#include "fonts/glyph_pages.h"
#include "pdf/pdf_text.h"
#include "settings/version.h"

namespace kvl {

namespace {
// Pages under one node of the page tree, and nodes under the next one up.
constexpr std::size_t LeafPages = 64;

std::string reference(int number) { return std::to_string(number) + " 0 R"; }
void appendReference(std::string& text, int number) {
  char digits[16];
  text.append(digits, static_cast<std::size_t>(std::to_chars(digits, digits + sizeof digits, number).ptr - digits));
  text += " 0 R";
}

// "/F1 12 Tf": the listing's two fonts are /F1 and /F2 in every page's
// resources, at the size the PostScript prolog scales them to.
constexpr std::string_view BoldSelected = "/F2 ";
// The glyph pages of the fonts: page k of the normal font /Gk, of the bold
// one /Hk.
InkSyntax pdfInk(const std::string& size, bool latin1) {
  InkSyntax ink{InkText("1 0 0 1 "), InkText(" Tm ("), InkText(") Tj\r\n"), "/F1 " + size + " Tf\r\n",
                "/F2 " + size + " Tf\r\n", {}, {}, {}, {}};
  if (latin1)
    for (std::size_t k = 1; k <= glyphPages().size(); ++k)
      for (const char* name : {"/G", "/H"}) ink.pageFonts.push_back(name + std::to_string(k) + " " + size + " Tf\r\n");
  return ink;
}
}  // namespace

PdfDocument::PdfDocument(ByteChannel& file, const PdfSetup& setup)
    : file_(file), objects_(file_, setup.options, BoldSelected), content_(*this), setup_(setup),
      fonts_(file_, setup.fontFiles, setup.notes, setup.reported), fallbackFonts_(file_, setup.fallback) {}

void PdfDocument::startDocument() {
  // The second line's bytes above 127 tell file transfers that this is binary.
  file_.write("%PDF-1.7\r\n%\xE2\xE3\xCF\xD3\r\n");
}

ByteChannel& PdfDocument::beginListing(const ListingSettings& set, const PageGeometry& page, bool latin1,
                                       std::string_view name) {
  if (!titled_) {
    title_ = std::string(name);
    titled_ = true;
  }
  listingFonts_.push_back({fonts_.font(set.normalFont, latin1), fonts_.font(set.boldFont, latin1)});
  if (fonts_.embeds()) objects_.noteBytes();
  // Written at the end, naming only the fonts the listing drew with.
  const int resources = file_.reserve();
  listingResources_.push_back(resources);
  ink_ = pdfInk(page.sizeText, latin1);
  listingPages_.push_back({set.normalFont, set.boldFont, 0});
  listingFallbacks_.emplace_back();
  if (latin1 && fallbackFonts_.any()) {
    // "/K4 12 Tf": fallback page 4, its codes shown as two-byte CIDs.
    ink_.fallback.pages = fallbackFonts_.pages();
    ink_.fallback.fontBefore = "/K";
    ink_.fallback.fontAfter = " " + page.sizeText + " Tf\r\n";
    ink_.fallback.hex = true;
    ink_.fallback.setUp = [this](ByteChannel&, int number) { listingFallbacks_.back().set(static_cast<std::size_t>(number)); };
  }
  // The paper, portrait: a landscape page is the same paper with the
  // drawing turned, as the PostScript listing does it, with its scale.
  const Paper& paper = page.paper;
  const std::string scale(page.scale);
  const std::string turn = "0 1 -1 0 " + std::to_string(paper.width) + " 0 cm\r\n";
  twoUp_ = set.twoUp;
  bool turned = page.turned;
  if (twoUp_) {
    // A sheet of two pages, each in its place, scaled as the PostScript
    // sheet's pages are.
    const SheetLayout sheet = sheetLayout(page);
    turned = sheet.turned;
    pageStart_ = "q\r\n" + (turned ? turn : "");
    const std::string size = pointsText(sheet.scale);
    for (int slot = 0; slot < 2; ++slot)
      slotStart_[slot] = "q\r\n" + size + " 0 0 " + size + " " + pointsText(sheet.x[slot]) + " " +
                         pointsText(sheet.y[slot]) + " cm\r\n" + scale + " 0 0 " + scale + " 0 0 cm\r\nBT\r\n" +
                         ink_.normalFont;
  } else {
    const std::string scaled = scale + " 0 0 " + scale + " 0 0 cm\r\n";
    const std::string turnText = page.turned ? turn : "";
    pageStart_ = "q\r\n" + (page.turnedFirst ? turnText + scaled : scaled + turnText);
    pageStart_ += "BT\r\n" + ink_.normalFont;
  }
  pageEntries_ = " /MediaBox [0 0 " + std::to_string(paper.width) + " " + std::to_string(paper.height) +
                 "] /Resources " + reference(resources);
  // A viewer shows a landscape page turned upright, as the PostScript
  // page's orientation asks.
  if (turned) pageEntries_ += " /Rotate 90";
  listingStarts_.push_back(pages());
  copies_.push_back(set.copies);
  return content_;
}

void PdfDocument::beginPage(std::int64_t) {
  if (slot_ == 0) {
    pageContents_.clear();
    content_.write(pageStart_);
  }
  if (twoUp_) content_.write(slotStart_[slot_++]);
}

void PdfDocument::takeContent(std::string_view content) {
  const int number = file_.reserve();
  objects_.addStream(number, content, static_cast<int>(listingFonts_.size()) - 1);
  pageContents_.push_back(number);
}

void PdfDocument::endPage() {
  content_.write("ET\r\nQ\r\n");
  if (twoUp_ && slot_ < 2) return;
  endSheet();
}

// A listing's last sheet may hold one page; the next listing starts a
// sheet of its own.
void PdfDocument::endListing() {
  if (slot_ > 0) endSheet();
}

void PdfDocument::endSheet() {
  if (twoUp_) content_.write("Q\r\n");
  slot_ = 0;
  content_.flush();
  if (pages_.size() % LeafPages == 0) leaves_.push_back(file_.reserve());
  const int page = file_.reserve();
  // Built in one text kept from page to page: a listing has many pages.
  std::string& body = pageBody_;
  body.assign("<< /Type /Page /Parent ");
  appendReference(body, leaves_.back());
  body += pageEntries_;
  body += " /Contents ";
  if (pageContents_.size() == 1) {
    appendReference(body, pageContents_.front());
  } else {
    // A page too long for one stream (page breaks only at form feeds) has
    // several, which a viewer reads as one.
    body += "[";
    for (std::size_t i = 0; i < pageContents_.size(); ++i) {
      if (i > 0) body += ' ';
      appendReference(body, pageContents_[i]);
    }
    body += "]";
  }
  body += " >>";
  objects_.addObject(page, body);
  pages_.push_back(page);
}

void PdfDocument::writeOut() { objects_.writeOut(); }

void PdfDocument::stop() { objects_.stop(); }

void PdfDocument::writeObject(int number, std::string_view body) {
  file_.startObject(number);
  file_.write(pdfObject(number, body));
}

// The nodes of LeafPages pages each, then nodes of LeafPages nodes each up
// to the one root; a document without pages has an empty root.
int PdfDocument::writePageTree() {
  if (leaves_.empty()) {
    const int root = file_.reserve();
    writeObject(root, "<< /Type /Pages /Kids [] /Count 0 >>");
    return root;
  }
  struct Node {
    int number;
    std::vector<int> kids;
    std::int64_t count;
  };
  std::vector<Node> level;
  for (std::size_t i = 0; i < leaves_.size(); ++i) {
    Node leaf{leaves_[i], {}, 0};
    for (std::size_t p = i * LeafPages; p < std::min(pages_.size(), (i + 1) * LeafPages); ++p) leaf.kids.push_back(pages_[p]);
    leaf.count = static_cast<std::int64_t>(leaf.kids.size());
    level.push_back(std::move(leaf));
  }
  for (;;) {
    std::vector<Node> parents;
    if (level.size() > 1) {
      for (std::size_t i = 0; i < level.size(); i += LeafPages) {
        Node parent{file_.reserve(), {}, 0};
        for (std::size_t k = i; k < std::min(level.size(), i + LeafPages); ++k) {
          parent.kids.push_back(level[k].number);
          parent.count += level[k].count;
        }
        parents.push_back(std::move(parent));
      }
    }
    for (std::size_t i = 0; i < level.size(); ++i) {
      std::string body = "<< /Type /Pages";
      if (!parents.empty()) body += " /Parent " + reference(parents[i / LeafPages].number);
      body += " /Count " + std::to_string(level[i].count) + " /Kids [";
      for (std::size_t k = 0; k < level[i].kids.size(); ++k) {
        if (k > 0) body += ' ';
        body += reference(level[i].kids[k]);
      }
      body += "] >>";
      writeObject(level[i].number, body);
    }
    if (parents.empty()) return level.front().number;
    level = std::move(parents);
  }
}

std::string PdfDocument::catalog(int pageTree) const {
  std::string body = "<< /Type /Catalog /Pages " + reference(pageTree);
  // Each listing's pages are numbered from 1, as in the PostScript
  // document's page labels.
  if (listingStarts_.size() > 1) {
    body += " /PageLabels << /Nums [";
    std::int64_t last = -1;
    for (const std::int64_t start : listingStarts_) {
      if (start == last || start == pages()) continue;  // a listing without pages of its own
      if (last >= 0) body += ' ';
      body += std::to_string(start);
      body += " << /S /D >>";
      last = start;
    }
    body += "] >>";
  }
  // Copies the listings agree on are the number a print dialog offers.
  if (!copies_.empty() && copies_.front() > 1 &&
      std::all_of(copies_.begin(), copies_.end(), [&](int c) { return c == copies_.front(); }))
    body += " /ViewerPreferences << /NumCopies " + std::to_string(copies_.front()) + " >>";
  body += " >>";
  return body;
}

void PdfDocument::finishDocument(const ListingSettings&) {
  objects_.writeOut();
  // The fonts that drew: the normal font of every listing with a page (each
  // page starts in it), and its bold one where a page selected it.
  std::set<int> drawn;
  std::vector<std::pair<bool, bool>> listingDrew;
  for (std::size_t i = 0; i < listingFonts_.size(); ++i) {
    const std::int64_t end = i + 1 < listingStarts_.size() ? listingStarts_[i + 1] : pages();
    const bool normal = listingStarts_[i] < end, bold = objects_.watchedIn(static_cast<int>(i));
    if (normal) drawn.insert(listingFonts_[i].first);
    if (bold) drawn.insert(listingFonts_[i].second);
    listingDrew.emplace_back(normal, bold);
  }
  // The glyph pages each listing drew with.
  std::vector<std::vector<std::pair<std::string, int>>> pageFonts(listingPages_.size());
  for (std::size_t i = 0; i < listingPages_.size(); ++i) {
    const ListingPages& used = listingPages_[i];
    for (std::size_t k = 0; k < 2 * glyphPages().size(); ++k) {
      if (!(used.pages >> k & 1)) continue;
      const int page = static_cast<int>(k / 2) + 1;
      const int font = fonts_.font(k % 2 == 1 ? used.boldFont : used.normalFont, true, page);
      drawn.insert(font);
      pageFonts[i].emplace_back((k % 2 == 1 ? "/H" : "/G") + std::to_string(page), font);
    }
  }
  fonts_.write(objects_.bytesNoted(), drawn);
  for (std::size_t i = 0; i < listingResources_.size(); ++i) {
    std::string fonts;
    if (listingDrew[i].first) fonts += " /F1 " + reference(fonts_.object(listingFonts_[i].first));
    if (listingDrew[i].second) fonts += " /F2 " + reference(fonts_.object(listingFonts_[i].second));
    for (const auto& [name, font] : pageFonts[i]) fonts += " " + name + " " + reference(fonts_.object(font));
    for (int k = FallbackPages::firstPage(); k <= FallbackPages::LastPage; ++k)
      if (listingFallbacks_[i][static_cast<std::size_t>(k)])
        fonts += " /K" + std::to_string(k) + " " + reference(fallbackFonts_.object(k));
    writeObject(listingResources_[i], fonts.empty() ? "<< >>" : "<< /Font <<" + fonts + " >> >>");
  }
  const int pageTree = writePageTree();
  const int info = file_.reserve();
  const std::string maker = pdfLiteral("kvl " + std::string(Version));
  writeObject(info, "<< /Title " + pdfTextString(titled_ ? title_ : std::string(setup_.untitled)) + " /Creator " + maker + " /Producer " + maker +
                        " /CreationDate " + pdfLiteral(pdfDate(setup_.created)) +
                        " /ModDate " + pdfLiteral(pdfDate(setup_.created)) + " >>");
  const int root = file_.reserve();
  writeObject(root, catalog(pageTree));
  file_.writeCrossReferences();
  const std::string id = "<" + file_.identifier() + ">";
  file_.write("trailer\r\n<< /Size " + std::to_string(file_.objectCount()) + " /Root " + reference(root) + " /Info " +
              reference(info) + " /ID [" + id + " " + id + "] >>\r\nstartxref\r\n" +
              std::to_string(file_.crossReferences()) + "\r\n%%EOF\r\n");
}

}  // namespace kvl
