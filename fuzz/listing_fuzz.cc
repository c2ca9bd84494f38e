// Arbitrary file bytes listed under arbitrary settings and input encodings:
// every listing must end (libFuzzer's -timeout catches one that does not)
// with a whole document, or at the margin check before anything is written;
// and read in small blocks and drawn the fast way it must be what the plain
// way draws from whole blocks; in the classic frame it draws the same as
// the standard frame by the classic layout rules.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdlib.h>  // mkdtemp
#include <string>
#include <vector>

#include <fuzzer/FuzzedDataProvider.h>

#include "control/command_line.h"
#include "control/program.h"
#include "control/app.h"
#include "fuzz/null_platform.h"
#include "os/fallback_placer.h"
#include "support/fakes.h"
#include "support/fallback_fakes.h"
#include "support/listings.h"

namespace {

// The values that stress the arithmetic most, besides arbitrary ones.
constexpr std::int32_t Extremes[] = {0, 1, -1, 2, -2, 5, -5, 12, 36, 37, 38, 99, 127, 128, 255, 256,
                                     1000, 32767, -32768, -32767, 65535, 65536};

std::string numberText(FuzzedDataProvider& in) {
  switch (in.ConsumeIntegralInRange(0, 3)) {
    case 0: return std::to_string(Extremes[in.ConsumeIntegralInRange<std::size_t>(0, std::size(Extremes) - 1)]);
    case 1: return std::to_string(in.ConsumeIntegral<std::int16_t>());
    case 2: return "$" + std::to_string(in.ConsumeIntegral<std::uint16_t>());
    default: return in.ConsumeRandomLengthString(12);
  }
}

std::vector<std::string> options(FuzzedDataProvider& in) {
  static const char* const Values[] = {"-0=", "-1=", "-3=", "-4=", "-7=", "-8=", "-L=", "-R=", "-N="};
  static const char* const Switches[] = {"-2", "-5", "-9", "-P", "--paper=a4", "--paper=letter"};
  std::vector<std::string> args;
  const int count = in.ConsumeIntegralInRange(0, 8);
  for (int i = 0; i < count; ++i) {
    if (in.ConsumeBool()) args.push_back(Values[in.ConsumeIntegralInRange(0, 8)] + numberText(in));
    else args.push_back(Switches[in.ConsumeIntegralInRange<std::size_t>(0, std::size(Switches) - 1)]);
  }
  return args;
}

// The input is a real file, in one directory for the whole run. The working
// directory stays: libFuzzer reads corpus files by relative name later on.
const std::string& inputPath() {
  static const std::string path = [] {
    char pattern[] = "/tmp/kvl-fuzz-XXXXXX";
    if (mkdtemp(pattern) == nullptr) std::abort();
    return std::string(pattern) + "/in.txt";
  }();
  return path;
}

// The document of one listing of the input with the settings of args;
// fallback: the characters the listing fonts lack drawn from a face that
// has nearly all of them.
std::string listAlone(const std::vector<std::string>& args, kvl::InputEncoding encoding, kvl::ListingPaths paths,
                      std::size_t blockSize, kvl::ScanMethod method,
                      kvl::DocumentFrame frame = kvl::DocumentFrame::Dsc,
                      std::optional<kvl::LayoutRules> rules = std::nullopt, bool fallback = false, bool pdf = false) {
  kvl::ListingSettings set;
  kvl::applyDefaults(set);
  kvl::parseCommandLine(set, args, kvl::CommandLineRules::Classic);  // every setting the menu can reach
  set.inputEncoding = encoding;
  if (pdf) set.outputFormat = kvl::OutputFormat::Pdf;
  kvl::testing::EveryCharacterFonts fonts;
  kvl::FallbackPlacers placers(&fonts);
  kvl::InputReading reading{blockSize, method};
  if (fallback) reading.fallback = &placers;
  return kvl::testing::listAlone(set, paths, reading, frame, rules, fallback ? &placers : nullptr).document;
}

constexpr kvl::InputEncoding Encodings[] = {kvl::InputEncoding::Bytes, kvl::InputEncoding::Utf8, kvl::InputEncoding::Latin1,
                                            kvl::InputEncoding::Cp1252};
constexpr kvl::ScanMethod Methods[] = {kvl::ScanMethod::Portable, kvl::ScanMethod::Sse2, kvl::ScanMethod::Ssse3,
                                       kvl::ScanMethod::Avx2};
constexpr std::size_t BlockSizes[] = {1, 2, 3, 5, 16, 17, 64, 66, 100, 130, 4096};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  inputPath();  // made first, so it outlives the clean-up below
  std::atexit([] { std::filesystem::remove_all(std::filesystem::path(inputPath()).parent_path()); });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  std::vector<std::string> args = options(in);
  const kvl::InputEncoding encoding = Encodings[in.ConsumeIntegralInRange<std::size_t>(0, std::size(Encodings) - 1)];
  const std::size_t blockSize = BlockSizes[in.ConsumeIntegralInRange<std::size_t>(0, std::size(BlockSizes) - 1)];
  kvl::ScanMethod method = Methods[in.ConsumeIntegralInRange<std::size_t>(0, std::size(Methods) - 1)];
  if (!kvl::canScanWith(method)) method = kvl::ScanMethod::Portable;
  const std::string content = in.ConsumeRemainingBytesAsString();
  // The decoder against a second reading of UTF-8 and its stray bytes.
  if (kvl::testing::decodedInBlocks(content, method, blockSize) != kvl::testing::secondUtf8Reading(content)) std::abort();
  std::ofstream(inputPath(), std::ios::binary | std::ios::trunc) << content;
  args.push_back("-G");
  args.push_back(inputPath());

  kvl::fuzzing::NullKvl run;
  run.app.encodings.locale = encoding;
  run.app.commandLineRules = kvl::CommandLineRules::Classic;  // every setting the menu can reach, as listAlone
  const kvl::ProgramExit end = kvl::runKvl(run.app, args);

  const std::string& doc = run.targets.disk;
  if (end.signal != 0) std::abort();  // in memory nothing can fail
  // The margin check comes before the document is started.
  if (end.code == kvl::exitcode::NoRoom && run.targets.diskOpens == 0) return 0;
  if (end.code != 0) std::abort();
  if (!doc.starts_with("%!PS-Adobe-3.0\r\n")) std::abort();
  if (!doc.ends_with("\r\n%%EOF\r\n")) std::abort();
  std::vector<std::string> settings(args.begin(), args.end() - 2);  // without "-G"
  settings.push_back(inputPath());
  const std::string fast = listAlone(settings, encoding, kvl::ListingPaths::Fast, blockSize, method);
  if (fast != doc) std::abort();
  if (fast != listAlone(settings, encoding, kvl::ListingPaths::Plain, kvl::InputFile::BlockSize, kvl::ScanMethod::Portable))
    std::abort();
  // The classic frame draws as the standard one by the same (classic) layout rules.
  const std::string classic = listAlone(settings, encoding, kvl::ListingPaths::Fast, blockSize, method,
                                        kvl::DocumentFrame::Classic);
  if (!classic.ends_with("%%EndDocument\r\n\x04\r\n")) std::abort();
  const std::string classicRules = listAlone(settings, encoding, kvl::ListingPaths::Fast, blockSize, method,
                                             kvl::DocumentFrame::Dsc, kvl::LayoutRules::Classic);
  if (kvl::testing::inkLines(classic) != kvl::testing::inkLines(classicRules)) std::abort();
  // With fallback fonts every character draws: the document is whole, and
  // the fast way draws what the plain way does, in PostScript and PDF.
  if (encoding == kvl::InputEncoding::Utf8) {
    for (const bool pdf : {false, true}) {
      const std::string drawn = listAlone(settings, encoding, kvl::ListingPaths::Fast, blockSize, method,
                                          kvl::DocumentFrame::Dsc, std::nullopt, true, pdf);
      if (!drawn.ends_with(pdf ? "%%EOF\r\n" : "\r\n%%EOF\r\n")) std::abort();
      if (drawn != listAlone(settings, encoding, kvl::ListingPaths::Plain, kvl::InputFile::BlockSize,
                             kvl::ScanMethod::Portable, kvl::DocumentFrame::Dsc, std::nullopt, true, pdf))
        std::abort();
    }
  }
  return 0;
}
