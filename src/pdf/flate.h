// Flate (zlib format) compression of a PDF's streams, and the checksums
// its file identifier is made of. One of two libraries does the work,
// chosen when kvl is built: libdeflate where it is found, zlib otherwise.
// Both write valid zlib streams, but not the same bytes: a PDF made by one
// build differs from another's in its streams, never within a build.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace kvl {

// The library's name, for the build and the notes on it.
std::string_view flateLibrary();

// One compressor, for one thread at a time; its scratch is reused.
class FlateCompressor {
 public:
  FlateCompressor();
  ~FlateCompressor();
  FlateCompressor(const FlateCompressor&) = delete;
  FlateCompressor& operator=(const FlateCompressor&) = delete;
  // content in the zlib format, which /FlateDecode reads; valid until the
  // next call.
  std::string_view compress(std::string_view content);

 private:
  struct State;
  std::unique_ptr<State> state_;
  std::string scratch_;
};

// A zlib stream inflated; none when it is no valid one.
bool flateInflate(std::string_view data, std::string& out);

// The running CRC-32 and Adler-32 of bytes, from crc 0 and adler 1.
std::uint32_t crc32Of(std::uint32_t crc, std::string_view bytes);
std::uint32_t adler32Of(std::uint32_t adler, std::string_view bytes);

}  // namespace kvl
