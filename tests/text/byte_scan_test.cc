// The marks of every scan method against a byte-by-byte reading, at every
// length and offset a line can take in a block.
#include "text/byte_scan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <random>
#include <string>

#include "support/scan_methods.h"

namespace kvl {
namespace {

// The kinds overlap: 10, 13 and 26 are both LineEnd and Control, being below 32, so one byte may
// have to be marked under two kinds. The high bytes 128 to 255 are of no kind, which holds because
// b is unsigned.
bool isKind(ByteKind kind, unsigned char b) {
  switch (kind) {
    case ByteKind::LineEnd: return b == '\r' || b == '\n' || b == 26;
    case ByteKind::Control: return b < 32;
    case ByteKind::Special: return b == '\\' || b == '(' || b == ')';
  }
  return false;
}

// Bytes that are every kind, and plain ones around them.
std::string sample(std::size_t n, unsigned seed) {
  // The length 18 takes in the literal's closing NUL after its 17 written characters, so byte 0, a
  // Control, is drawn too.
  static const std::string Alphabet = std::string("ab \t\f\x1b\r\n\x1a\x01()\\\x80\xff\xc3\xa9", 18);
  std::mt19937 random(seed);
  std::string text(n, ' ');
  // About one byte in three comes from Alphabet; the others take the low eight bits of the
  // generator, so any value can turn up between them.
  for (char& c : text) c = random() % 3 == 0 ? Alphabet[random() % Alphabet.size()] : static_cast<char>(random());
  return text;
}

class ByteMarksWith : public testing::EveryScanMethod {};
KVL_EVERY_SCAN_METHOD(ByteMarksWith);

TEST_P(ByteMarksWith, EachMethodMarksWhatEachByteIs) {
  const ScanMethod method = GetParam();
  // Nothing, a single byte, and the lengths just below, at and above 16, 32 and 64, where a step
  // of that width ends or leaves a tail.
  for (std::size_t n : {0u, 1u, 15u, 16u, 17u, 31u, 32u, 33u, 63u, 64u, 65u, 200u, 1000u}) {
    SCOPED_TRACE(n);
    // The seed is the length, so a failing length gives the same text on the next run.
    std::string text = sample(n, static_cast<unsigned>(n));
    // The slack after the text holds every kind: none of it may be marked.
    text += std::string(ScanSlack, '\n');
    ByteMarks marks(1000, method);
    marks.mark(text.data(), n);
    for (ByteKind kind : {ByteKind::LineEnd, ByteKind::Control, ByteKind::Special}) {
      // from may equal n: an empty range, for which next must answer n.
      for (std::size_t from = 0; from <= n; ++from) {
        // The answer by the plain reading: the first byte of this kind at or after from, or n when
        // there is none.
        std::size_t expected = from;
        while (expected < n && !isKind(kind, static_cast<unsigned char>(text[expected]))) ++expected;
        ASSERT_EQ(marks.next(kind, from, n), expected) << "kind " << static_cast<int>(kind) << " from " << from;
        // The ends tried are the empty range, a single byte, spans of 56 to 58 bytes and the rest
        // of the text.
        for (std::size_t to : {from, from + 1, from + 56, from + 57, from + 58, n}) {
          if (to > n) continue;
          // to is exclusive. With the first mark at 12 and from at 10, any is false for [10, 11)
          // and would be false for [10, 12), but true for [10, 66).
          ASSERT_EQ(marks.any(kind, from, to), expected < to) << "kind " << static_cast<int>(kind) << " [" << from << ", " << to << ")";
        }
      }
    }
  }
}

TEST(ByteWeights, EveryMethodAddsUpAndWeighsAsThePlainRuleSays) {
  // Exact for the bytes 32..127, the heaviest other weight for the rest;
  // texts of every length up to 300 and a long one whose sums go round 16
  // bits, from random starts, with bytes of every value after them; each
  // text of up to 128 weighed whole too.
  std::mt19937 random(5);
  std::array<std::uint8_t, 256> weights;
  for (std::uint8_t& w : weights) w = static_cast<std::uint8_t>(random());
  std::uint32_t heaviestOther = 0;
  for (int b = 0; b < 256; ++b)
    if (b < 32 || b >= 128) heaviestOther = std::max<std::uint32_t>(heaviestOther, weights[b]);
  // The reference for one byte: 'A' (65) has its own weight, while '\n' (10) and 0xE9 both weigh
  // heaviestOther.
  auto weightOf = [&](char c) {
    const auto b = static_cast<unsigned char>(c);
    return b >= 32 && b < 128 ? weights[b] : heaviestOther;
  };
  using Method = ByteWeights::Method;
  for (Method method : {Method::Portable, Method::Ssse3, Method::Avx2, Method::Avx512}) {
    // A method that canUse refuses is passed over without a word, as all of them share this one
    // test.
    if (!ByteWeights::canUse(method)) continue;
    SCOPED_TRACE(static_cast<int>(method));
    const ByteWeights weighed(weights, method);
    for (int round = 0; round < 6; ++round) {
      std::string text(5000 + 64, ' ');
      // Even rounds draw only 32 to 127, where the weights are exact; odd rounds draw all values,
      // so the shared weight comes in.
      for (char& c : text) c = static_cast<char>(round % 2 == 0 ? 32 + random() % 96 : random());
      std::vector<std::size_t> lengths;
      for (std::size_t n = 0; n <= 300; ++n) lengths.push_back(n);
      lengths.push_back(5000);
      for (std::size_t n : lengths) {
        const auto start = static_cast<std::uint16_t>(random());
        // Only the first n sums are compared; the 63 entries behind them are room that addUp may
        // write over. The filler 12345 makes a sum left unwritten stand out.
        std::vector<std::uint16_t> sums(n + 63, 12345);
        const std::uint16_t last = weighed.addUp(text.data(), n, start, sums.data());
        std::uint16_t expected = start;
        for (std::size_t i = 0; i < n; ++i) {
          // The cast makes the sum go round at 65536 as the 16-bit sums do: 65500 plus a weight of
          // 100 gives 64.
          expected = static_cast<std::uint16_t>(expected + weightOf(text[i]));
          ASSERT_EQ(sums[i], expected) << "round " << round << ", length " << n << ", place " << i;
        }
        // The value returned is the last running sum, or start itself when the text is empty.
        EXPECT_EQ(last, expected) << "round " << round << ", length " << n;
        if (n <= ByteWeights::MaxWeighed) {
          // weigh has no start value, so this sum begins at 0 and is kept in 32 bits.
          std::uint32_t whole = 0;
          for (std::size_t i = 0; i < n; ++i) whole += weightOf(text[i]);
          EXPECT_EQ(weighed.weigh(text.data(), n), whole) << "round " << round << ", length " << n;
        }
      }
    }
  }
}

TEST(ByteMarks, WidestIsAlwaysThere) {
  EXPECT_TRUE(canScanWith(ScanMethod::Widest));
  EXPECT_TRUE(canScanWith(ScanMethod::Portable));
  // Widest is a request and not a method of its own: it must resolve to one of the others, and to
  // one that can run here.
  EXPECT_NE(resolvedMethod(ScanMethod::Widest), ScanMethod::Widest);
  EXPECT_TRUE(canScanWith(resolvedMethod(ScanMethod::Widest)));
}

#ifdef KVL_PORTABLE
TEST(ByteMarks, APortableBuildHasThePlainScanOnly) {
  EXPECT_EQ(resolvedMethod(ScanMethod::Widest), ScanMethod::Portable);
  for (ScanMethod method : {ScanMethod::Sse2, ScanMethod::Ssse3, ScanMethod::Avx2})
    EXPECT_FALSE(canScanWith(method)) << testing::scanMethodName(method);
}
#endif

TEST(ByteScan, HighBytesAndFirstOfThree) {
  for (std::size_t n : {0u, 1u, 16u, 63u, 64u, 65u, 130u}) {
    for (std::size_t at = 0; at < n; ++at) {
      SCOPED_TRACE(std::to_string(n) + " at " + std::to_string(at));
      std::string text(n, 'a');
      EXPECT_FALSE(holdsHighByte(text.data(), n));
      EXPECT_EQ(findFirstOf3(text.data(), 0, n, '(', ')', '\\'), n);
      // 0x80 is the lowest high byte: a check that misses the top bit alone fails here.
      text[at] = '\x80';
      EXPECT_TRUE(holdsHighByte(text.data(), n));
      // This overwrites the high byte at the same place, so the text is ASCII again with a single
      // match in it.
      text[at] = ')';
      EXPECT_EQ(findFirstOf3(text.data(), 0, n, '(', ')', '\\'), at);
      // A search from just past the match finds no other and gives n; when the match is the last
      // byte, the range is empty.
      EXPECT_EQ(findFirstOf3(text.data(), at + 1, n, '(', ')', '\\'), n);
    }
  }
}

}  // namespace
}  // namespace kvl
