#include "support/listings.h"

#include "postscript/document.h"
#include "postscript/progress.h"
#include "support/fakes.h"

namespace kvl::testing {

ListedDocument listAlone(const ListingSettings& set, InputEncoding encoding, ListingPaths paths, InputReading reading,
                         DocumentFrame frame) {
  auto prepared = prepareListing(set, encoding, std::nullopt, ListingOrigin::Batch, reading);
  if (std::holds_alternative<Refusal>(prepared)) return {"", 0, true};
  MemoryTargets targets;
  FixedClock clock;
  Document doc(targets, clock);
  doc.useFrame(frame);
  doc.start(set);
  NoProgress progress;
  const ListingResult result = runListing(std::get<PreparedListing>(prepared), doc, progress, paths);
  doc.finish(set);
  return {targets.disk, result.cutLines, false};
}

std::vector<std::string> plainLines(const std::string& content, InputEncoding encoding, std::size_t capacity) {
  std::vector<std::string> raw;
  std::string line;
  for (std::size_t i = 0;;) {
    if (i == content.size() || content[i] == '\x1a') {
      raw.push_back(line);
      break;
    }
    const char c = content[i++];
    if (c != '\r' && c != '\n') {
      line += c;
      continue;
    }
    if (c == '\r' && i < content.size() && content[i] == '\n') ++i;
    raw.push_back(line);
    line.clear();
    if (i == content.size() || content[i] == '\x1a') break;
  }
  std::vector<std::string> lines;
  for (std::string& text : raw) {
    if (encoding == InputEncoding::Utf8) {
      if (lines.empty() && text.starts_with(Utf8ByteOrderMark)) text.erase(0, Utf8ByteOrderMark.size());
      std::string decoded;
      latin1FromUtf8(text, &decoded, capacity);
      text = decoded;
    } else if (isSingleByte(encoding)) {
      decodeSingleByte(text, encoding);
    }
    lines.push_back(text.substr(0, capacity));
  }
  return lines;
}

std::string generatedText(std::mt19937& random, std::size_t size) {
  static const char* const Pieces[] = {
      "\r\n", "\n", "\r", "\n\r", "\f", "\x1bG", "\x1bH", "\x1b", "\t", "\t\t", "  ", "    x", "\\", "(", ")", "a", "word ",
      "The quick brown fox. ", "\xC3\xA9", "\xC2\x93", "\xE2\x80\x9C", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\xC3", "\xE2\x80",
      "\x80", "\xFF", "\x01", "\xEF\xBB\xBF"};
  std::string text;
  if (random() % 8 == 0) text += Utf8ByteOrderMark;
  while (text.size() < size) {
    switch (random() % 12) {
      case 0: text += std::string(100 + random() % 200, static_cast<char>('a' + random() % 26)); break;
      case 1: text += static_cast<char>(random()); break;
      default: text += Pieces[random() % std::size(Pieces)];
    }
  }
  if (random() % 16 == 0) text += "\x1a" "after the end\n";
  return text;
}

std::vector<std::string> readLines(InputFile& input, std::size_t capacity) {
  std::vector<std::string> lines;
  do {
    lines.emplace_back();
    input.readLine(lines.back(), capacity);
  } while (!input.atEnd());
  return lines;
}

}  // namespace kvl::testing
