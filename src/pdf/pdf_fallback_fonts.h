// The fallback pages of a PDF: each a Type 0 font whose CIDFontType 2
// descendant is the subset of the TrueType face that draws the page, its
// codes the two-byte glyph ids (Identity-H) of the page's codes, written
// with the other fonts at the end, when the pages are whole.
#pragma once

#include <map>
#include <string>

#include "os/fallback_placer.h"
#include "pdf/pdf_objects.h"

namespace kvl {

class PdfFallbackFonts {
 public:
  // fallback: null for none.
  PdfFallbackFonts(PdfFile& file, FallbackPlacers* fallback) : file_(file), fallback_(fallback) {}

  bool any() const { return fallback_ != nullptr; }
  const FallbackPages* pages() const { return fallback_ != nullptr ? &fallback_->pages() : nullptr; }
  // The object of the font of a page, written at its first call. REQUIRES:
  // the page is a fallback page.
  int object(int page);

 private:
  int write(int page);

  PdfFile& file_;
  FallbackPlacers* fallback_;
  std::map<int, int> objects_;           // by page
};

}  // namespace kvl
