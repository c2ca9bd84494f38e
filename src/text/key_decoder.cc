#include "text/key_decoder.h"

#include "text/keys.h"

namespace kvl {

namespace {
constexpr unsigned char Esc = 27;
constexpr unsigned char Bel = 7;
constexpr unsigned char CtrlL = 12;
constexpr unsigned char FirstC1 = 0x80, LastC1 = 0x9F;
constexpr unsigned char StringTerminator = 0x9C;  // ST, the 8-bit ESC \ .

DecodedKey key(int k, std::size_t length) { return {DecodedKey::Status::Key, k, length}; }
DecodedKey incomplete() { return {DecodedKey::Status::Incomplete, 0, 0}; }

bool isC1(unsigned char c, TerminalCharset charset) {
  return charset == TerminalCharset::EightBit && c >= FirstC1 && c <= LastC1;
}

// An escape sequence: ESC and its introducer, or the C1 control that stands
// for both. introducer is the 7-bit one ('[' for CSI); the sequence's
// further bytes start at body.
struct Sequence {
  std::string_view p;
  char introducer;
  std::size_t body;
  TerminalCharset charset;
};

// CSI: introducer, parameters (0x30-0x3F), intermediates (0x20-0x2F), final
// (0x40-0x7E). The Linux console's F1-F5 add a second "[" and one more byte;
// an X10 mouse report is CSI M and three bytes of button and position.
DecodedKey decodeCsi(const Sequence& s) {
  const std::string_view p = s.p;
  const std::size_t b = s.body;
  if (p.size() <= b) return incomplete();
  if (p[b] == '[') return p.size() > b + 1 ? key(NotACommand, b + 2) : incomplete();
  if (p[b] == 'M') return p.size() >= b + 4 ? key(NotACommand, b + 4) : incomplete();
  for (std::size_t i = b; i < p.size(); ++i) {
    const auto c = static_cast<unsigned char>(p[i]);
    if (c >= 0x40 && c <= 0x7E) {
      const std::string_view rest = p.substr(b, i + 1 - b);
      if (rest == "200~") return key(PasteStart, i + 1);
      if (rest == "201~") return key(PasteEnd, i + 1);
      return key(NotACommand, i + 1);
    }
    if (c < 0x20 || c > 0x3F) return key(NotACommand, i + 1);  // malformed: swallow up to here
  }
  return incomplete();
}

// OSC, DCS, SOS, APC and PM: a string up to BEL or ST (ESC \, or the byte ST
// in an 8-bit terminal). Whatever else it holds is swallowed with it, so
// that no byte of it can count as a key; one that never ends is cut when no
// byte comes in time (decodeAtTimeout).
DecodedKey decodeControlString(const Sequence& s) {
  const std::string_view p = s.p;
  for (std::size_t i = s.body; i < p.size(); ++i) {
    const auto c = static_cast<unsigned char>(p[i]);
    if (c == Bel) return key(NotACommand, i + 1);
    if (c == StringTerminator && s.charset == TerminalCharset::EightBit) return key(NotACommand, i + 1);
    if (c == Esc && i + 1 < p.size() && p[i + 1] == '\\') return key(NotACommand, i + 2);
  }
  return incomplete();
}

bool startsControlString(char c) { return c == ']' || c == 'P' || c == 'X' || c == '_' || c == '^'; }

DecodedKey decodeSequence(const Sequence& s) {
  if (s.introducer == '[') return decodeCsi(s);
  if (s.introducer == 'O') return s.p.size() > s.body ? key(NotACommand, s.body + 1) : incomplete();
  if (startsControlString(s.introducer)) return decodeControlString(s);
  return key(NotACommand, s.body);  // Alt and a key, or a C1 control that starts nothing
}

// ESC before another ESC or a C1 control: Alt with a CSI or SS3 key, or
// else an ESC key of its own, the escape after it being the next key. A
// paste marker after it stays a marker.
DecodedKey decodeEscBeforeEscape(std::string_view p, TerminalCharset charset) {
  const std::string_view inner = p.substr(1);
  bool altKey;
  if (inner[0] == static_cast<char>(Esc)) {
    if (inner.size() < 2) return incomplete();
    altKey = inner[1] == '[' || inner[1] == 'O';
  } else {
    const auto c1 = static_cast<unsigned char>(inner[0]);
    altKey = c1 == 0x9B || c1 == 0x8F;  // CSI, SS3
  }
  if (!altKey) return key(EscapeKey, 1);
  const DecodedKey d = decodeKey(inner, charset);
  if (d.status == DecodedKey::Status::Incomplete) return d;
  if (d.key == PasteStart || d.key == PasteEnd) return key(EscapeKey, 1);
  return key(NotACommand, d.length + 1);
}
}  // namespace

DecodedKey decodeKey(std::string_view p, TerminalCharset charset) {
  const auto first = static_cast<unsigned char>(p[0]);
  if (first == CtrlL) return key(RedrawKey, 1);
  DecodedKey d;
  if (isC1(first, charset)) {
    d = decodeSequence({p, static_cast<char>(first - 0x40), 1, charset});
  } else if (first != Esc) {
    return key(first, 1);
  } else if (p.size() < 2) {
    d = incomplete();
  } else if (p[1] == static_cast<char>(Esc) || isC1(static_cast<unsigned char>(p[1]), charset)) {
    d = decodeEscBeforeEscape(p, charset);
  } else {
    d = decodeSequence({p, p[1], 2, charset});
  }
  if (d.status == DecodedKey::Status::Incomplete && p.size() >= LongestSequence) return key(NotACommand, p.size());
  return d;
}

DecodedKey decodeAtTimeout(std::string_view p) {
  if (p.size() == 1) return key(p[0] == static_cast<char>(Esc) ? EscapeKey : NotACommand, 1);
  if (p == "\x1b\x1b") return key(EscapeKey, 1);
  return key(NotACommand, p.size());
}

PasteEndMatch matchPasteEnd(std::string_view bytes, TerminalCharset charset) {
  constexpr std::string_view SevenBit = "\x1b[201~";
  constexpr std::string_view EightBit = "\x9b" "201~";
  for (std::string_view end : {SevenBit, EightBit}) {
    if (end == EightBit && charset != TerminalCharset::EightBit) continue;
    if (bytes == end) return PasteEndMatch::Whole;
    if (bytes.size() < end.size() && end.starts_with(bytes)) return PasteEndMatch::SoFar;
  }
  return PasteEndMatch::No;
}

}  // namespace kvl
