// The full-screen option menu and its key loop.
#pragma once

#include <string>

namespace kvl {

struct Session;

// The 19 keys the key loop accepts: ESC, "0" to "9", F G L N P Q R Z.
bool isCommandKey(int key);

// Row 2 of the menu: the maker's notice between runs of underscores.
std::string noticeRow();

void drawMenu(Session& s);
void drawOptionPrompt(Session& s);
// key: one of the command keys, letters in upper case.
void handleMenuKey(Session& s, int key);
[[noreturn]] void keyLoop(Session& s);

// Writes the document's trailer, clears the screen and ends the program.
[[noreturn]] void quit(Session& s);

}  // namespace kvl
