#include "os/input_file.h"

#include "fonts/fallback_pages.h"
#include "fonts/glyph_pages.h"

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <csignal>
#include <pthread.h>
#include <thread>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "os/fd_io.h"
#include "text/byte_scan.h"
#include "os/signals.h"
#include "os/program_exit.h"
#include "os/scoped_fd.h"

namespace kvl {

namespace {
// $TMPDIR when set and not empty, else /tmp.
std::string temporaryFolder() {
  const char* folder = std::getenv("TMPDIR");
  return folder != nullptr && *folder != '\0' ? folder : "/tmp";
}

// A temporary file without a name, for reading and writing; -1 and errno
// when none can be made.
int openTemporaryFile(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0) return fd;
  // A file system without O_TMPFILE: a named file, unlinked at once.
  std::string path = folder + "/kvl-XXXXXX";
  const int named = mkostemp(path.data(), O_CLOEXEC);
  if (named >= 0) unlink(path.c_str());
  return named;
}
}  // namespace

InputFile::InputFile(std::size_t blockSize, ScanMethod method)
    : TextSource(ByteMarks(0, resolvedMethod(method))), blockSize_(blockSize), method_(resolvedMethod(method)) {}

bool InputFile::isTerminal() const { return fd_.get() >= 0 && isatty(fd_.get()) == 1; }

int InputFile::open(const std::string& name, FifoWait fifoWait) {
  close();
  // c_str() would end the name at the NUL and open another file.
  if (name.find('\0') != std::string::npos) return ENOENT;
  const bool wait = fifoWait == FifoWait::ForWriter;
  const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | (wait ? 0 : O_NONBLOCK));
  if (fd < 0) return errno;
  // Opened without waiting, then read as ever: the reads wait for the text
  // of a writer that has come, and find the end when none has.
  if (!wait) {
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) < 0) {
      const int error = errno;
      ::close(fd);
      return error;
    }
  }
  return adopt(fd, name);
}

int InputFile::openStandardInput() {
  close();
  const int fd = ::fcntl(0, F_DUPFD_CLOEXEC, 0);
  if (fd < 0) return errno;
  return adopt(fd, "standard input");
}

int InputFile::adopt(int fd, std::string name) {
  struct stat st {};
  const bool known = fstat(fd, &st) == 0;
  if (known && S_ISDIR(st.st_mode)) {
    ::close(fd);
    return EISDIR;
  }
  fd_.reset(fd);
  name_ = std::move(name);
  if (known) file_ = identityOf(st);
  if (known) modifiedAt_ = static_cast<long long>(st.st_mtim.tv_sec);
  regular_ = known && S_ISREG(st.st_mode);
  readOnce_ = !regular_;
  const off_t at = regular_ ? lseek(fd, 0, SEEK_CUR) : 0;
  start_ = at > 0 ? at : 0;
  buffer_.resize(Front + blockSize_ + ScanSlack);
  marks_ = ByteMarks(blockSize_ + Front, method_);
  startReading();
  return 0;
}

void InputFile::close() {
  fd_.reset(-1);
  file_.reset();
  modifiedAt_.reset();
  releaseBlocks();
}

void InputFile::releaseBlocks() {
  std::vector<char>().swap(buffer_);
  std::vector<char>().swap(decoded_);
  std::vector<std::uint8_t>().swap(pageBuffer_);
  std::vector<std::uint8_t>().swap(carryPages_);
  std::string().swap(carry_);
  carryMarks_.reset();
  carryCapacity_ = 0;
  marks_ = ByteMarks(0, method_);
  startReading();
}

void InputFile::startReading() {
  text_ = buffer_.empty() ? nullptr : buffer_.data() + Front;
  pages_ = nullptr;
  pos_ = len_ = held_ = 0;
  physicalEnd_ = ended_ = lfMayFollow_ = false;
  atStart_ = true;
  lineEnds_ = 0;
  missing_ = MissingGlyphs();
  composing_ = false;
}

void InputFile::makeRereadable() {
  if (fd_.get() < 0 || regular_) return;
  const std::string folder = temporaryFolder();
  const auto fail = [&](int err) {
    throw ProgramExit{exitcode::ReadFailure, name_ + ": copy in " + folder + ": " + std::strerror(err)};
  };
  ScopedFd copy(openTemporaryFile(folder));
  if (copy.get() < 0) fail(errno);
  char* const block = buffer_.data() + Front;
  while (const std::size_t n = readBlock(block)) {
    if (const int err = writeAll(copy.get(), std::string_view(block, n), AfterSignal::Finish, true)) fail(err);
  }
  if (lseek(copy.get(), 0, SEEK_SET) != 0) fail(errno);
  fd_ = std::move(copy);
  regular_ = true;
  start_ = 0;
  startReading();
}

void InputFile::rewind() {
  if (fd_.get() < 0) return;
  if (lseek(fd_.get(), start_, SEEK_SET) != start_) failWith(exitcode::ReadFailure, name_, errno);
  startReading();
}

void InputFile::setAside() {
  rewind();  // the offset as it was found, for another reader of it
  releaseBlocks();
}

std::size_t InputFile::readBlock(char* into) {
  checkInterrupt();
  for (;;) {
    const ssize_t n = ::read(fd_.get(), into, blockSize_);
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno != EINTR) failWith(exitcode::ReadFailure, name_, errno);
    checkInterrupt();
  }
}

std::size_t InputFile::decodeUtf8(const char* raw, std::size_t n, bool final) {
  if (atStart_) {
    // The byte order mark is no text; wait for its three bytes.
    const std::string_view start(raw, n);
    if (!final && n < Utf8ByteOrderMark.size() && Utf8ByteOrderMark.starts_with(start)) {
      held_ = n;
      std::memcpy(heldBytes_, raw, n);
      return 0;
    }
    atStart_ = false;
    if (start.starts_with(Utf8ByteOrderMark)) {
      raw += Utf8ByteOrderMark.size();
      n -= Utf8ByteOrderMark.size();
    }
  }
  // A letter that ends a block waits for the next, which may open with a
  // combining mark that composes with it.
  const auto waitsForItsMark = [&](std::size_t taken) {
    const auto last = static_cast<unsigned char>(raw[taken - 1]);
    return !final && ((last | 0x20) >= 'a' && (last | 0x20) <= 'z');
  };
  pages_ = nullptr;
  if (!holdsHighByte(raw, n)) {
    // ASCII is its own Latin-1: the block is listed as bytes are.
    text_ = raw;
    if (n > 0 && waitsForItsMark(n)) {
      held_ = 1;
      heldBytes_[0] = raw[n - 1];
      return n - 1;
    }
    return n;
  }
  if (decoded_.empty()) decoded_.resize(Front + blockSize_ + 16 + ScanSlack);
  if (paged_ != nullptr && pageBuffer_.size() < decoded_.size()) pageBuffer_.resize(decoded_.size());
  Utf8Step step{0, 0};
  bool again = composing_;
  if (!composing_) {
    // A character printed as "?" that was none in the file may be a
    // combining mark that composes with the letter before it, a letter of
    // a glyph page, or one without a glyph: such a block is decoded
    // again, and so are those after it while they hold such characters.
    // Most text holds no "?" at all: one quick look settles it.
    step = latin1FromUtf8Block(raw, n, decoded_.data(), final, method_);
    const char* const made = decoded_.data();
    again = std::memchr(made, '?', step.made) != nullptr &&
            countByte(made, step.made, '?') > countByte(raw, step.taken, '?');
  }
  if (again) {
    MissingGlyphs found;
    const ComposedStep composed =
        composedLatin1FromUtf8(std::string_view(raw, n), decoded_.data(), found, paged_, pageBuffer_.data(), final,
                               placer_);
    step = {composed.made, composed.taken};
    composing_ = composed.needed;
    if (composed.paged) pages_ = pageBuffer_.data();
    // The text ends at the first Ctrl-Z: a block read after it, only to
    // look for text there, counts nothing (nor does the rest of its own
    // block, which the decoding leaves uncounted).
    if (!ended_) {
      missing_.count += found.count;
      for (const char32_t c : found.first)
        if (!missing_.more && std::find(missing_.first.begin(), missing_.first.end(), c) == missing_.first.end()) {
          if (missing_.first.size() < MissingGlyphs::Listed) missing_.first.push_back(c);
          else missing_.more = true;
        }
      missing_.more = missing_.more || found.more;
    }
  }
  if (step.taken > 0 && waitsForItsMark(step.taken)) {
    // An ASCII letter is its own one character, the last made; with the
    // bytes of a character cut short after it, at most MaxUtf8Bytes wait.
    --step.taken;
    --step.made;
  }
  held_ = n - step.taken;
  std::memcpy(heldBytes_, raw + step.taken, held_);
  text_ = decoded_.data();
  return step.made;
}

void InputFile::readText() {
  if (buffer_.empty()) {  // set aside: read from the start again, wherever another reader left the offset
    buffer_.resize(Front + blockSize_ + ScanSlack);
    marks_ = ByteMarks(blockSize_ + Front, method_);
    rewind();
  }
  char* const block = buffer_.data() + Front;
  // A UTF-8 character cut by the last read goes before the new block.
  char* const raw = block - held_;
  std::memcpy(raw, heldBytes_, held_);
  const std::size_t n = readBlock(block);
  physicalEnd_ = n == 0;
  text_ = raw;
  pos_ = 0;
  len_ = held_ + n;
  held_ = 0;
  pages_ = nullptr;
  if (encoding_ == InputEncoding::Utf8) len_ = decodeUtf8(raw, len_, physicalEnd_);
  else if (isSingleByte(encoding_)) decodeSingleByte(raw, len_, encoding_);
  std::memset(const_cast<char*>(text_) + len_, ' ', ScanSlack);
  marks_.mark(text_, len_);
  if (lfMayFollow_ && len_ > 0) {
    lfMayFollow_ = false;
    if (text_[0] == '\n') pos_ = 1;
  }
}

bool InputFile::fill() {
  while (pos_ >= len_) {
    if (physicalEnd_ || fd_.get() < 0) return false;
    readText();
  }
  return true;
}

bool InputFile::atEndOfBlock() {
  if (ended_) return true;
  if (!fill()) return true;
  if (text_[pos_] == CtrlZ) ended_ = true;
  return ended_;
}

namespace {
// The line ends of fd's bytes [from, to), counted alone (as if no CR came
// before them), read into chunk; 0 or the errno of a failed read.
int countRange(int fd, long long from, long long to, std::vector<char>& chunk, LineEndCount& count) {
  for (long long at = from; at < to && !count.stopped;) {
    const std::size_t want = static_cast<std::size_t>(std::min<long long>(to - at, static_cast<long long>(chunk.size())));
    const ssize_t n = ::pread(fd, chunk.data(), want, static_cast<off_t>(at));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) break;
    countLineEnds(chunk.data(), static_cast<std::size_t>(n), count);
    at += n;
  }
  return 0;
}

// Pieces of a large file are counted side by side: the pass costs the time
// of one piece.
constexpr long long CountPiece = 8 << 20;
constexpr int CountThreads = 4;
}  // namespace

void InputFile::noteBlockPagesAhead() {
  if (pages_ == nullptr || text_ == nullptr) return;
  const bool escapes = std::memchr(text_, 0x1B, len_) != nullptr;
  const std::size_t count = std::min<std::size_t>(glyphPages().size(), 32);
  for (std::size_t i = 0; i < len_; ++i)
    if (const std::uint8_t page = pages_[i]; page >= 1 && page <= count)
      glyphPagesAhead_ |= (escapes ? std::uint64_t{3} : std::uint64_t{1}) << (2 * (page - 1));
}

void InputFile::placeAhead() {
  if (paged_ == nullptr || encoding_ != InputEncoding::Utf8 || fd_.get() < 0) return;
  // Its own reads, of the usual block whatever the reading's: what the
  // first one finds decides alike.
  std::vector<char> raw(BlockSize + MaxUtf8Bytes);
  const auto firstPlaced = static_cast<std::uint8_t>(FallbackPages::firstPage());
  std::uint64_t carriedPages = 0;  // the glyph pages printers' fonts lack
  for (std::size_t k = 0; k < glyphPages().size() && k < 64; ++k)
    if (glyphPages()[k].carried) carriedPages |= std::uint64_t{1} << k;
  std::uint64_t pages = 0;
  bool escapes = false;
  // Each page's bit doubled, its bold one beside it where an escape may draw it.
  const auto noteFound = [&] {
    glyphPagesAhead_ = 0;
    for (std::size_t k = 0; k < 32; ++k)
      if (pages >> k & 1) glyphPagesAhead_ |= (escapes ? std::uint64_t{3} : std::uint64_t{1}) << (2 * k);
  };
  std::size_t carried = 0;  // bytes of a character the last read cut short
  for (long long at = start_;;) {
    checkInterrupt();
    const ssize_t n = ::pread(fd_.get(), raw.data() + carried, BlockSize, at);
    if (n < 0) {
      if (errno == EINTR) continue;
      failWith(exitcode::ReadFailure, name_, errno);
    }
    const bool final = n == 0;
    const std::size_t size = carried + static_cast<std::size_t>(n);
    // The byte order mark is no text.
    std::size_t from = 0;
    if (at == start_ && std::string_view(raw.data(), size).starts_with(Utf8ByteOrderMark)) from = Utf8ByteOrderMark.size();
    const PlacedStep step = kvl::placeAhead(std::string_view(raw.data() + from, size - from), paged_, placer_, final, firstPlaced);
    pages |= step.pages;
    escapes = escapes || std::memchr(raw.data() + from, '\x1b', size - from) != nullptr;
    noteFound();
    // Text whose first block draws with no fallback or carried page is not read twice.
    if (final || (at == start_ && !step.placedBeyond && !(step.pages & carriedPages))) return;
    carried = size - from - step.taken;
    std::memmove(raw.data(), raw.data() + from + step.taken, carried);
    at += n;
  }
}

std::int64_t InputFile::countLines() {
  // Line ends are the same bytes in every encoding kvl reads: the raw
  // bytes are counted, in large reads that leave the offset alone.
  checkInterrupt();
  struct stat st {};
  const long long end = fstat(fd_.get(), &st) == 0 ? static_cast<long long>(st.st_size) : start_;
  const long long size = std::max(end - start_, 0LL);
  const int pieces = static_cast<int>(std::clamp<long long>(size / CountPiece, 1, CountThreads));
  std::vector<LineEndCount> counts(static_cast<std::size_t>(pieces));
  std::vector<int> errors(static_cast<std::size_t>(pieces), 0);
  // Each piece's buffer is made here: a helper thread allocates nothing.
  std::vector<std::vector<char>> chunks(static_cast<std::size_t>(pieces), std::vector<char>(256 << 10));
  const auto bound = [&](int k) { return start_ + size * k / pieces; };
  {
    std::vector<std::thread> helpers;
    // The helpers take no signal: the handlers run on this thread.
    sigset_t all, before;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &before);
    try {
      for (int k = 1; k < pieces; ++k)
        helpers.emplace_back([&, k] { errors[k] = countRange(fd_.get(), bound(k), bound(k + 1), chunks[k], counts[k]); });
    } catch (const std::system_error&) {
      // No more threads: this one counts what is left.
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    const int started = static_cast<int>(helpers.size()) + 1;
    errors[0] = countRange(fd_.get(), bound(0), bound(1), chunks[0], counts[0]);
    for (int k = started; k < pieces; ++k) errors[k] = countRange(fd_.get(), bound(k), bound(k + 1), chunks[k], counts[k]);
    for (std::thread& helper : helpers) helper.join();
  }
  // The pieces in order: a CR LF across two is one line end, and the text
  // ends at the first Ctrl-Z.
  LineEndCount whole;
  for (int k = 0; k < pieces; ++k) {
    if (errors[k] != 0) failWith(exitcode::ReadFailure, name_, errors[k]);
    if (whole.stopped) break;
    const LineEndCount& piece = counts[k];
    if (piece.ends == 0 && !piece.textAfter && !piece.stopped && !piece.afterCr) continue;  // nothing in it
    whole.ends += piece.ends;
    if (whole.afterCr && piece.startsWithLf) --whole.ends;
    if (piece.ends > 0 || piece.textAfter || piece.afterCr) {
      whole.textAfter = piece.textAfter;
      whole.afterCr = piece.afterCr;
    }
    whole.stopped = piece.stopped;
  }
  checkInterrupt();
  return whole.lines();
}

std::size_t InputFile::longestLine(std::size_t capacity, std::size_t enough) {
  std::size_t longest = 0;
  std::size_t before = 0;  // characters of the line being read in earlier blocks
  while (!ended_ && fill()) {
    std::size_t start = pos_;  // of the line being read, in this block
    for (std::size_t at = pos_; at < len_; at += ByteMarks::WindowLength) {
      for (std::uint64_t ends = marks_.window(ByteKind::LineEnd, at) & ByteMarks::WindowBits; ends != 0; ends &= ends - 1) {
        const std::size_t end = at + static_cast<std::size_t>(__builtin_ctzll(ends));
        // The LF of a CR LF ends an empty line here: no longer than any.
        longest = std::max(longest, before + end - start);
        before = 0;
        start = end + 1;
        if (text_[end] == CtrlZ) {
          pos_ = end;
          ended_ = true;
          return std::min(longest, capacity);
        }
        if (longest >= enough) {
          pos_ = start;
          return std::min(longest, capacity);
        }
      }
    }
    before += len_ - start;
    pos_ = len_;
  }
  return std::min(std::max(longest, before), capacity);
}

std::optional<CtrlZStop> InputFile::textAfterCtrlZ() {
  if (!ended_ || pos_ >= len_ || text_[pos_] != CtrlZ) return std::nullopt;
  const std::int64_t line = lineEnds_ + 1;
  bool text = false;
  bool afterCr = false;
  bool firstSegment = true;  // the rest of the Ctrl-Z's own line
  std::size_t segment = 0;   // characters of the line being counted
  std::int64_t lines = 0;
  std::size_t at = pos_ + 1;
  for (;;) {
    for (; at < len_; ++at) {
      const char c = text_[at];
      if (c == '\n' && afterCr) {
        afterCr = false;
        continue;
      }
      afterCr = c == '\r';
      if (c == '\r' || c == '\n') {
        if (!firstSegment || segment > 0) ++lines;
        firstSegment = false;
        segment = 0;
        continue;
      }
      ++segment;
      text = text || c != CtrlZ;
    }
    pos_ = len_;
    if (!regular_ || !fill()) break;
    at = pos_;
  }
  if (segment > 0) ++lines;
  if (!text) return std::nullopt;
  CtrlZStop stop{line, std::nullopt};
  if (regular_) stop.linesAfter = lines;
  return stop;
}

InputLine InputFile::lineAcrossBlocks(std::size_t capacity) {
  carry_.clear();
  carryPages_.clear();
  bool paged = false;
  while (!ended_ && fill()) {
    const std::size_t end = marks_.next(ByteKind::LineEnd, pos_, len_);
    if (carry_.size() < capacity) {
      const std::size_t n = std::min(end - pos_, capacity - carry_.size());
      // The pages go beside the characters once any block of the line has them.
      if (pages_ != nullptr && !paged) {
        carryPages_.assign(carry_.size(), 0);
        paged = true;
      }
      if (paged) {
        if (pages_ != nullptr) carryPages_.insert(carryPages_.end(), pages_ + pos_, pages_ + pos_ + n);
        else carryPages_.resize(carryPages_.size() + n, 0);
      }
      carry_.append(text_ + pos_, n);
    }
    pos_ = end;
    if (end == len_) continue;  // the line goes on in the next block
    passLineEnd(end);
    break;
  }
  const std::size_t length = carry_.size();
  carry_.append(ScanSlack, ' ');
  if (!carryMarks_ || carryCapacity_ < length) {
    carryCapacity_ = std::max<std::size_t>(length, 256);
    carryMarks_.emplace(carryCapacity_, method_);
  }
  carryMarks_->mark(carry_.data(), length);
  return {std::string_view(carry_.data(), length), &*carryMarks_, 0, paged ? carryPages_.data() : nullptr};
}

}  // namespace kvl
