// Splits keyboard bytes into keys. Pure: no I/O and no clock.
#pragma once

#include <cstddef>
#include <string_view>

#include "text/visible_text.h"

namespace kvl {

struct DecodedKey {
  enum class Status { Key, Incomplete } status;
  int key = 0;            // a plain character, EscapeKey, RedrawKey or NotACommand
  std::size_t length = 0; // bytes taken by the key; the rest of pending is the next key's
};

// Decodes the key at the start of pending (not empty). A lone ESC and an
// unfinished sequence are Incomplete: the caller waits a little for more
// bytes and, when none come, calls decodeAtTimeout.
//
// Each of these is one NotACommand key: CSI (ESC [ parameters final) and SS3
// (ESC O x) keys, the Linux console's ESC [ [ x, X10 mouse reports (ESC [ M
// and three bytes), SGR mouse reports (ESC [ < ... M or m), whole OSC, DCS,
// SOS, APC and PM strings (ESC ], ESC P, ESC X, ESC _, ESC ^ up to BEL or
// ESC \), Alt with a key, and Alt with a CSI or SS3 key (ESC ESC [ ... ).
// ESC ESC followed by anything else is two ESC keys: the first is taken
// alone. The bracketed paste markers ESC [ 200~ and ESC [ 201~ are
// PasteStart and PasteEnd; Ctrl-L is RedrawKey.
//
// In an 8-bit terminal (TerminalCharset::EightBit) the bytes 128 to 159 are
// C1 controls: each is read as ESC and its 7-bit form (CSI 155 as ESC [,
// SS3 143 as ESC O, DCS 144, SOS 152, OSC 157, PM 158, APC 159, and ST 156
// ends a string as ESC \ does), so none of them is ever a key. In UTF-8
// they only continue characters and are read as they are.
//
// A sequence still unfinished at LongestSequence bytes ends there, so that
// endless input cannot pile up.
constexpr std::size_t LongestSequence = 4096;
DecodedKey decodeKey(std::string_view pending, TerminalCharset charset);

// What pending (starting with ESC or a C1 control) means when no more bytes
// came in time: a lone ESC is the ESC key, and so is the first of two;
// anything longer is not a command.
DecodedKey decodeAtTimeout(std::string_view pending);

// Whether bytes are the marker that ends a bracketed paste (ESC [ 201~, or
// CSI 201~ in an 8-bit terminal), or so far only its start. Inside a paste
// nothing else is a key.
enum class PasteEndMatch { No, SoFar, Whole };
PasteEndMatch matchPasteEnd(std::string_view bytes, TerminalCharset charset);

}  // namespace kvl
