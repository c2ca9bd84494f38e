// The full-screen option menu and its key loop.
#pragma once

#include <string>

namespace kvl {

class Console;
struct App;
struct ListingSettings;
struct MenuRows;
struct RowMessage;
struct WindowSize;

// The keys the key loop accepts: ESC, "0" to "9", F G L N P Q R Z.
bool isCommandKey(int key);


// The rows of the menu in a window of that size: 24 rows are the fewest.
MenuRows menuRowsFor(WindowSize window);

// rows: as menuRowsFor gives them; the whole 25 by default.
void drawMenu(Console& console, const ListingSettings& set, const MenuRows& rows);
void drawMenu(Console& console, const ListingSettings& set);
void drawOptionPrompt(Console& console, const MenuRows& rows);
// Shows message on the bottom row until the next key, which the key loop
// then hands on as usual.
void showMessage(App& app, RowMessage message);
// The message shown, written again after the whole screen was drawn.
void drawMessage(App& app);

// key: one of the command keys, letters in upper case.
void handleMenuKey(App& app, int key);
[[noreturn]] void keyLoop(App& app);

// Writes the document's trailer, clears the screen and ends the program.
[[noreturn]] void quit(App& app);

}  // namespace kvl
