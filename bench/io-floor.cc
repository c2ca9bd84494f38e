// The unavoidable I/O of a listing and nothing else: reads INPUT in 64 KB
// blocks, as kvl does, and writes BYTES bytes to OUTPUT (created or
// emptied) in 128 KB writes, as kvl's output buffer does, spread over the
// reading in proportion so that both go on side by side.
//   io-floor INPUT OUTPUT BYTES
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {
constexpr long long ReadBlock = 1 << 16;
constexpr long long WriteBlock = 1 << 17;

[[noreturn]] void fail(const char* name) {
  std::fprintf(stderr, "io-floor: %s: %s\n", name, std::strerror(errno));
  std::exit(1);
}

void writeAll(int fd, const char* data, long long n, const char* name) {
  while (n > 0) {
    const ssize_t k = ::write(fd, data, static_cast<size_t>(n));
    if (k < 0 && errno == EINTR) continue;
    if (k <= 0) fail(name);
    data += k;
    n -= k;
  }
}
}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: io-floor INPUT OUTPUT BYTES\n");
    return 2;
  }
  const long long total = std::atoll(argv[3]);
  const int in = ::open(argv[1], O_RDONLY | O_CLOEXEC);
  if (in < 0) fail(argv[1]);
  const off_t inputSize = ::lseek(in, 0, SEEK_END);
  if (inputSize < 0 || ::lseek(in, 0, SEEK_SET) != 0) fail(argv[1]);
  const int out = ::open(argv[2], O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (out < 0) fail(argv[2]);
  static char block[ReadBlock];
  static char pending[WriteBlock];
  std::memset(pending, ' ', sizeof pending);
  long long read = 0, written = 0;
  for (;;) {
    const ssize_t n = ::read(in, block, sizeof block);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) fail(argv[1]);
    if (n == 0) break;
    read += n;
    // Full writes while the output is behind the share of input read so far.
    const long long due = inputSize > 0 ? total * read / inputSize : total;  // below 2^63 for inputs under 1 GB
    while (due - written >= WriteBlock) {
      writeAll(out, pending, WriteBlock, argv[2]);
      written += WriteBlock;
    }
  }
  while (written < total) {
    const long long n = total - written < WriteBlock ? total - written : WriteBlock;
    writeAll(out, pending, n, argv[2]);
    written += n;
  }
  if (::close(out) != 0) fail(argv[2]);
  ::close(in);
  return 0;
}
