// The keys the decoder answers with besides plain characters.
#pragma once

namespace kvl {

// A decoded key: a plain character 0..255, NotACommand for cursor and
// function keys, Alt combinations and other escape sequences, or RedrawKey
// for Ctrl-L and for a request to draw the screen again.
constexpr int NotACommand = -1;
constexpr int RedrawKey = -2;
constexpr int PasteStart = -3;  // the markers around pasted text
constexpr int PasteEnd = -4;
constexpr int EscapeKey = 27;

// How long a lone ESC waits for the rest of an escape sequence.
constexpr int EscapeWaitMs = 40;

}  // namespace kvl
