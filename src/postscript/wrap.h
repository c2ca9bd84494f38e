// Cutting input lines into printed pieces, and the margins around them.
#pragma once

#include <cstdint>
#include <functional>

namespace kvl {

struct Session;

using EmitLine = std::function<void(Session&)>;

// Cuts s.currentLine (at most its first 127 characters are listed) into
// pieces; each in turn becomes s.currentLine and goes to emit before the next
// is cut. An empty line goes to emit once. Every piece takes at least one
// character off the line, whatever the settings.
void wrapLine(Session& s, const EmitLine& emit);

// Trunc(count * widthFactor of the normal font), exactly.
std::int64_t truncatedWidth(int count, int normalFont);

// Reads the whole input once and centres its longest line: leftMargin from
// the longest line, rightMargin 0, rightPad empty. Keeps the user's margins.
void scanAutoMargins(Session& s);
void restoreMargins(Session& s);

}  // namespace kvl
