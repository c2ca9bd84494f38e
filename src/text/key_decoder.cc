#include "text/key_decoder.h"

#include "text/keys.h"

namespace kvl {

namespace {
constexpr unsigned char Esc = 27;
constexpr unsigned char Bel = 7;
constexpr unsigned char CtrlL = 12;

DecodedKey key(int k, std::size_t length) { return {DecodedKey::Status::Key, k, length}; }
DecodedKey incomplete() { return {DecodedKey::Status::Incomplete, 0, 0}; }

// CSI: ESC [ parameters (0x30-0x3F) intermediates (0x20-0x2F) final (0x40-0x7E).
// The Linux console's F1-F5 add a second "[" and one more byte; an X10 mouse
// report is ESC [ M and three bytes of button and position.
DecodedKey decodeCsi(std::string_view p) {
  if (p.size() < 3) return incomplete();
  if (p[2] == '[') return p.size() > 3 ? key(NotACommand, 4) : incomplete();
  if (p[2] == 'M') return p.size() >= 6 ? key(NotACommand, 6) : incomplete();
  for (std::size_t i = 2; i < p.size(); ++i) {
    const auto c = static_cast<unsigned char>(p[i]);
    if (c >= 0x40 && c <= 0x7E) {
      const std::string_view whole = p.substr(0, i + 1);
      if (whole == "\x1b[200~") return key(PasteStart, i + 1);
      if (whole == "\x1b[201~") return key(PasteEnd, i + 1);
      return key(NotACommand, i + 1);
    }
    if (c < 0x20 || c > 0x3F) return key(NotACommand, i + 1);  // malformed: swallow up to here
  }
  return incomplete();
}

// OSC, DCS, APC and PM: a string up to BEL or ST (ESC \). Whatever else it
// holds is swallowed with it, so that no byte of it can count as a key; one
// that never ends is cut when no byte comes in time (decodeAtTimeout).
DecodedKey decodeControlString(std::string_view p) {
  for (std::size_t i = 2; i < p.size(); ++i) {
    const auto c = static_cast<unsigned char>(p[i]);
    if (c == Bel) return key(NotACommand, i + 1);
    if (c == Esc && i + 1 < p.size() && p[i + 1] == '\\') return key(NotACommand, i + 2);
  }
  return incomplete();
}

bool startsControlString(char c) { return c == ']' || c == 'P' || c == '_' || c == '^'; }

DecodedKey decodeSequence(std::string_view p) {
  if (p.size() < 2) return incomplete();
  if (p[1] == '[') return decodeCsi(p);
  if (p[1] == 'O') return p.size() >= 3 ? key(NotACommand, 3) : incomplete();
  if (startsControlString(p[1])) return decodeControlString(p);
  return key(NotACommand, 2);  // Alt and a key
}
}  // namespace

DecodedKey decodeKey(std::string_view p) {
  const auto first = static_cast<unsigned char>(p[0]);
  if (first == CtrlL) return key(RedrawKey, 1);
  if (first != Esc) return key(first, 1);
  const DecodedKey d = decodeSequence(p);
  if (d.status == DecodedKey::Status::Incomplete && p.size() >= LongestSequence) return key(NotACommand, p.size());
  return d;
}

DecodedKey decodeAtTimeout(std::string_view p) {
  return p.size() == 1 ? key(EscapeKey, 1) : key(NotACommand, p.size());
}

}  // namespace kvl
