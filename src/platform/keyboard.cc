#include "platform/keyboard.h"

#include "platform/key_decoder.h"
#include "platform/number_text.h"

namespace kvl {

int readKey(Keyboard& keyboard) {
  std::string pending(1, static_cast<char>(*keyboard.readByte(-1)));
  for (;;) {
    const DecodedKey decoded = decodeKey(pending);
    if (decoded.status == DecodedKey::Status::Key) return decoded.key;
    const auto next = keyboard.readByte(EscapeWaitMs);
    if (!next) return decodeAtTimeout(pending).key;
    pending.push_back(static_cast<char>(*next));
  }
}

std::string readTextLine(Keyboard& keyboard, std::size_t capacity) {
  std::string line = keyboard.readLine();
  if (line.size() > capacity) line.resize(capacity);
  return line;
}

std::optional<std::int16_t> readInteger(Keyboard& keyboard) {
  auto isBlank = [](char c) { return c == ' ' || c == '\t'; };
  for (;;) {
    const std::string line = keyboard.readLine();
    std::size_t start = 0;
    while (start < line.size() && isBlank(line[start])) ++start;
    if (start == line.size()) continue;  // an empty answer waits for another line
    std::size_t end = start;
    while (end < line.size() && !isBlank(line[end])) ++end;
    return convertAnswer(std::string_view(line).substr(start, end - start));
  }
}

}  // namespace kvl
