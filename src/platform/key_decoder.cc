#include "platform/key_decoder.h"

#include "platform/keyboard.h"

namespace kvl {

namespace {
constexpr unsigned char Esc = 27;

DecodedKey key(int k, std::size_t length) { return {DecodedKey::Status::Key, k, length}; }
DecodedKey incomplete() { return {DecodedKey::Status::Incomplete, 0, 0}; }

// CSI: ESC [ parameters (0x30-0x3F) intermediates (0x20-0x2F) final (0x40-0x7E).
// The Linux console's F1-F5 add a second "[" and one more byte.
DecodedKey decodeCsi(std::string_view p) {
  std::size_t i = 2;
  if (p.size() > 2 && p[2] == '[') return p.size() > 3 ? key(NotACommand, 4) : incomplete();
  while (i < p.size()) {
    const auto c = static_cast<unsigned char>(p[i]);
    if (c >= 0x40 && c <= 0x7E) return key(NotACommand, i + 1);
    if (c < 0x20 || c > 0x3F) return key(NotACommand, i + 1);  // malformed: swallow up to here
    ++i;
  }
  return incomplete();
}
}  // namespace

DecodedKey decodeKey(std::string_view p) {
  const auto first = static_cast<unsigned char>(p[0]);
  if (first != Esc) return key(first, 1);
  if (p.size() < 2) return incomplete();
  if (p[1] == '[') return decodeCsi(p);
  if (p[1] == 'O') return p.size() >= 3 ? key(NotACommand, 3) : incomplete();
  return key(NotACommand, 2);  // Alt and a key
}

DecodedKey decodeAtTimeout(std::string_view p) {
  return p.size() == 1 ? key(EscapeKey, 1) : key(NotACommand, p.size());
}

}  // namespace kvl
