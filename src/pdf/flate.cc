/*
 * Compresses and inflates zlib streams and keeps running checksums, through libdeflate or zlib as
 * KVL_WITH_LIBDEFLATE selects at build time. Both branches define the same functions, so a change
 * to one's behaviour usually needs its match in the other. Compression returns a view into a
 * reused scratch string, while inflating fills the caller's string and leaves it empty when the
 * stream is bad.
 */
#include "pdf/flate.h"

#include <algorithm>
#include <new>
#include <stdexcept>

#ifdef KVL_WITH_LIBDEFLATE
#include <libdeflate.h>
#else
#include <climits>
#include <zlib.h>
#endif

namespace kvl {

namespace {
// The fastest level: text pages gain little from the slower ones.
constexpr int CompressionLevel = 1;
}  // namespace

FlateCompressor::~FlateCompressor() = default;

#ifdef KVL_WITH_LIBDEFLATE

std::string_view flateLibrary() { return "libdeflate"; }

struct FlateCompressor::State {
  libdeflate_compressor* c = libdeflate_alloc_compressor(CompressionLevel);
  ~State() { libdeflate_free_compressor(c); }
};

FlateCompressor::FlateCompressor() : state_(std::make_unique<State>()) {
  // The state already exists here, so the throw destroys it; libdeflate accepts a null compressor
  // when freeing.
  if (state_->c == nullptr) throw std::bad_alloc();
}

std::string_view FlateCompressor::compress(std::string_view content) {
  // The bound covers the worst case for this size, so the result fits even when the content does
  // not shrink.
  scratch_.resize(libdeflate_zlib_compress_bound(state_->c, content.size()));
  const std::size_t n =
      libdeflate_zlib_compress(state_->c, content.data(), content.size(), scratch_.data(), scratch_.size());
  if (n == 0) throw std::runtime_error("compression failed");
  return std::string_view(scratch_.data(), n);
}

bool flateInflate(std::string_view data, std::string& out) {
  libdeflate_decompressor* d = libdeflate_alloc_decompressor();
  if (d == nullptr) throw std::bad_alloc();
  // A first guess at the inflated size, doubled until it fits: 100 bytes of data start with 1424,
  // then try 2848 and 5696. Each retry inflates from the beginning, as libdeflate needs the whole
  // output in one buffer.
  out.assign(data.size() * 4 + 1024, '\0');
  for (;;) {
    std::size_t made = 0;
    const libdeflate_result r = libdeflate_zlib_decompress(d, data.data(), data.size(), out.data(), out.size(), &made);
    if (r == LIBDEFLATE_INSUFFICIENT_SPACE) {
      out.resize(out.size() * 2);
      continue;
    }
    libdeflate_free_decompressor(d);
    out.resize(r == LIBDEFLATE_SUCCESS ? made : 0);
    return r == LIBDEFLATE_SUCCESS;
  }
}

std::uint32_t crc32Of(std::uint32_t crc, std::string_view bytes) {
  return libdeflate_crc32(crc, bytes.data(), bytes.size());
}
std::uint32_t adler32Of(std::uint32_t adler, std::string_view bytes) {
  return libdeflate_adler32(adler, bytes.data(), bytes.size());
}

#else

std::string_view flateLibrary() { return "zlib"; }

struct FlateCompressor::State {};

FlateCompressor::FlateCompressor() : state_(std::make_unique<State>()) {}

std::string_view FlateCompressor::compress(std::string_view content) {
  // Goes into compress2 as the room available and comes out as the bytes written, which is the
  // length of the view returned.
  uLongf n = compressBound(static_cast<uLong>(content.size()));
  scratch_.resize(n);
  if (compress2(reinterpret_cast<Bytef*>(scratch_.data()), &n, reinterpret_cast<const Bytef*>(content.data()),
                static_cast<uLong>(content.size()), CompressionLevel) != Z_OK)
    throw std::runtime_error("compression failed");
  return std::string_view(scratch_.data(), n);
}

bool flateInflate(std::string_view data, std::string& out) {
  z_stream z{};
  if (inflateInit(&z) != Z_OK) throw std::bad_alloc();
  out.clear();
  char chunk[1 << 16];
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  int r = Z_OK;
  // Z_OK means there may be more to come. The end of the stream, damaged data or input that stops
  // too early gives another code and ends the loop.
  while (r == Z_OK) {
    z.next_out = reinterpret_cast<Bytef*>(chunk);
    z.avail_out = sizeof chunk;
    r = inflate(&z, Z_NO_FLUSH);
    // What the call left unused of the chunk is not output: 150000 bytes arrive as 65536, 65536
    // and 18928.
    out.append(chunk, sizeof chunk - z.avail_out);
    if (r == Z_BUF_ERROR && z.avail_in == 0) break;
  }
  inflateEnd(&z);
  // Text inflated before an error is dropped, so the caller gets the whole content or nothing.
  if (r != Z_STREAM_END) out.clear();
  return r == Z_STREAM_END;
}

// zlib's sums take at most UINT_MAX bytes a call.
std::uint32_t crc32Of(std::uint32_t crc, std::string_view bytes) {
  uLong sum = crc;
  // Each call continues from the previous sum, so the split does not change the result: 5000000000
  // bytes go as 4294967295 and then 705032705.
  for (std::size_t at = 0; at < bytes.size(); at += UINT_MAX)
    sum = ::crc32(sum, reinterpret_cast<const Bytef*>(bytes.data() + at),
                  static_cast<uInt>(std::min<std::size_t>(bytes.size() - at, UINT_MAX)));
  return static_cast<std::uint32_t>(sum);
}
std::uint32_t adler32Of(std::uint32_t adler, std::string_view bytes) {
  uLong sum = adler;
  for (std::size_t at = 0; at < bytes.size(); at += UINT_MAX)
    sum = ::adler32(sum, reinterpret_cast<const Bytef*>(bytes.data() + at),
                    static_cast<uInt>(std::min<std::size_t>(bytes.size() - at, UINT_MAX)));
  return static_cast<std::uint32_t>(sum);
}

#endif

}  // namespace kvl
