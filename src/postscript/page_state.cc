#include "postscript/page_state.h"

#include "control/session.h"

namespace kvl {

void writeFontSwitch(Session& s, int font) {
  s.out.writeLine(font == s.settings.normalFont ? "normalfont" : "boldfont");
}

void startNewPage(Session& s) {
  s.out.writeLine(" showpage");
  s.out.writeLine("saveobj2 restore");
  s.out.writeLine("/saveobj2 save def");
  writeFontSwitch(s, s.settings.normalFont);
  s.page.lineOnPage = 1;
  ++s.page.pageNumber;
}

void showProgressPage(Session& s) {
  s.console.goTo(1, s.settings.promptRow + 2);
  s.console.clearToEndOfLine();
  s.console.write("Page " + std::to_string(s.page.pageNumber) + " ");
  s.console.flush();  // the screen shows progress page by page, not per 16 KB of dots
}

}  // namespace kvl
