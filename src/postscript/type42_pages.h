// The fallback pages of a PostScript document: each a Type 42 subset of
// the TrueType face that draws it, a resource defined on every page that
// draws with it (inside the page's save), so that the pages stand alone.
// A page's subset holds what the page held when it was defined, which is
// what the text read so far placed there: never less than the page draws.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "layout/page_writer.h"
#include "os/fallback_placer.h"

namespace kvl {

class Type42Pages {
 public:
  // fallback: null for none.
  explicit Type42Pages(FallbackPlacers* fallback) : fallback_(fallback) {}
  Type42Pages(const Type42Pages&) = delete;
  Type42Pages& operator=(const Type42Pages&) = delete;

  // Whether any character of the run has been placed on a fallback page.
  bool placedAny() const { return fallback_ != nullptr && fallback_->pages().pageCount() > 0; }
  // Gives ink the fallback pages, selected at size (the listing's size
  // text, as scalefont takes it).
  void addTo(InkSyntax& ink, const std::string& size);
  // Defines every fallback page placed so far, for the pages after it to
  // draw with while their page holds no more than it did then.
  void defineAhead(ByteChannel& out);
  // The names of the fonts the document has supplied, in the order first
  // defined.
  const std::vector<std::string>& supplied() const { return supplied_; }

 private:
  struct Made {
    int filled = -1;    // the characters the page held when its text was made
    std::string name;   // of the font, the face's PostScript name and the page
    std::string text;   // the resource and the selecting procedure's definition's start
  };
  void setUp(ByteChannel& out, int page, const std::string& size);
  const Made& made(int page);

  FallbackPlacers* fallback_;
  std::vector<Made> made_;               // by page, from the first fallback page
  std::vector<int> ahead_;               // by page: the characters it held when defined ahead; -1: it was not
  std::vector<std::string> supplied_;
};

}  // namespace kvl
