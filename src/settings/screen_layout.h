// The text screen the menu is drawn on, positions 1-based.
#pragma once

#include <cstddef>

namespace kvl {

constexpr int ScreenColumns = 80;
constexpr int ScreenRows = 25;

// Every value of the menu starts at this column; keys are awaited with the
// cursor one column before it, on the prompt row.
constexpr int ValueColumn = 36;
constexpr int WaitColumn = ValueColumn - 1;
// The columns from the value column to the end of a row.
constexpr std::size_t ValueColumns = ScreenColumns - ValueColumn + 1;

// The row of the menu's prompt, below its option rows.
constexpr int PromptRow = 23;

// The progress line of a running listing, and the notes after it, are this
// many rows below the prompt row: the bottom row.
constexpr int ProgressRowsBelowPrompt = 2;
constexpr int ProgressRow = PromptRow + ProgressRowsBelowPrompt;

}  // namespace kvl
