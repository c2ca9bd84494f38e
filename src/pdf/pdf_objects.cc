/*
 * Objects are gathered into batches, framed and compressed, and appended to the file in the order
 * they were added. addStream and addObject fill batch_; submit processes it at once when there are
 * no workers, else queues it in waiting_ for whoever compresses it and in inFlight_ for its place
 * in the file. Workers only turn a batch's input into output, and the adding thread alone touches
 * PdfFile and the notes on bytes and watched text. mutex_ guards both queues, done and stopping_.
 * What was noted is complete only after writeOut, which must also come before stop.
 */
#include "pdf/pdf_objects.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <new>
#include <pthread.h>
#include <stdexcept>

#include "pdf/flate.h"
#include "text/byte_channel.h"

namespace kvl {

namespace {
// A batch goes to be compressed once its content reaches this size: some
// sixty pages of a listing, so that waking a worker for it (a system call
// and a switch on the thread that lays out) is rare beside the pages' cost.
constexpr std::size_t BatchBytes = 256 * 1024;
}  // namespace

std::optional<int> parsePdfThreads(const char* value, int processors) {
  // Compression is most of a PDF's cost: from some eight workers on, the
  // thread that lays out the pages is what a listing waits for.
  constexpr int Most = 64, Default = 8;
  // One processor gives 0 threads, four give 3, sixteen give 8.
  if (value == nullptr || *value == '\0') return std::clamp(processors - 1, 0, Default);
  int threads = 0;
  for (const char* p = value; *p != '\0'; ++p) {
    if (*p < '0' || *p > '9') return std::nullopt;
    threads = threads * 10 + (*p - '0');
    // Tested after each digit, so threads never passes 649 and a long row of digits cannot
    // overflow.
    if (threads > Most) return std::nullopt;
  }
  return threads;
}

std::string badPdfThreadsMessage(std::string_view value) {
  return std::string(PdfThreadsVariable) + ": \"" + std::string(value) +
         "\" is not a number of threads from 0 to 64 (0: the pages are compressed on kvl's own thread)";
}

// Position and both hashes advance together here, so every byte of the file has to pass through
// this method for object offsets to hold.
void PdfFile::write(std::string_view bytes) {
  out_.write(bytes);
  out_.flushWhenFull();
  position_ += bytes.size();
  crc_ = crc32Of(crc_, bytes);
  adler_ = adler32Of(adler_, bytes);
}

void PdfFile::writeCrossReferences() {
  // Taken before the table's own bytes move position_: it must point at the word xref.
  xref_ = position_;
  std::string text = "xref\r\n0 " + std::to_string(offsets_.size()) + "\r\n0000000000 65535 f\r\n";
  // Each entry is exactly 20 bytes, its line end included: the offset in
  // ten digits.
  char entry[] = "0000000000 00000 n\r\n";
  for (std::size_t number = 1; number < offsets_.size(); ++number) {
    if (offsets_[number] == Unwritten) throw std::logic_error("PDF object " + std::to_string(number) + " not written");
    std::uint64_t offset = offsets_[number];
    if (offset < 10'000'000'000ULL) {
      // Filled from the right, all ten digits each time, so entry can be reused: offset 1234
      // becomes 0000001234.
      for (int digit = 9; digit >= 0; --digit, offset /= 10) entry[digit] = static_cast<char>('0' + offset % 10);
      text.append(entry, 20);
    } else {
      text += std::to_string(offset) + " 00000 n\r\n";  // past what ten digits hold
    }
    if (text.size() >= BatchBytes) {
      write(text);
      text.clear();
    }
  }
  write(text);
}

// Two hashes of 8 digits and the position in 16 make 32 hexadecimal digits. The result depends on
// what has been written up to the call.
std::string PdfFile::identifier() const {
  char hex[40];
  std::snprintf(hex, sizeof hex, "%08X%08X%016llX", static_cast<unsigned>(crc_), static_cast<unsigned>(adler_),
                static_cast<unsigned long long>(position_));
  return hex;
}

namespace {
constexpr std::string_view ObjectTail = "\r\nendobj\r\n";
void appendObjectHead(std::string& out, int number) {
  out += std::to_string(number);
  out += " 0 obj\r\n";
}
}  // namespace

std::string pdfObject(int number, std::string_view body) {
  std::string text;
  appendObjectHead(text, number);
  text += body;
  text += ObjectTail;
  return text;
}

std::string pdfStreamHead(int number, std::size_t length, std::string_view entries) {
  std::string text;
  appendObjectHead(text, number);
  text += "<< /Length ";
  text += std::to_string(length);
  text += entries;
  text += " >>\r\nstream\r\n";
  return text;
}

class PdfObjects::Compressor : public FlateCompressor {};

PdfObjects::PdfObjects(PdfFile& file, const PdfOptions& options, std::string_view watched)
    : file_(file), compress_(options.compress), watched_(watched), batch_(std::make_unique<Batch>()) {
  if (options.threads > 0) {
    // The workers take no signal: the handlers run on the thread that
    // writes, which looks at what they noted.
    sigset_t all, before;
    sigfillset(&all);
    // A new thread inherits its creator's mask, so signals are blocked before the first worker
    // starts and the old mask returns after the last.
    pthread_sigmask(SIG_BLOCK, &all, &before);
    try {
      for (int i = 0; i < options.threads; ++i) workers_.emplace_back([this] { work(); });
    } catch (const std::system_error&) {
      // Fewer threads than asked for (a limit on them): those started do it.
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
  }
  // With workers, this thread's compressor is made only if processHere comes to need it.
  if (workers_.empty() && compress_) compressor_ = std::make_unique<Compressor>();
  // A batch for each worker and a few waiting, so that none waits for the
  // head to be written; memory stays flat.
  maxInFlight_ = workers_.size() + 4;
}

PdfObjects::~PdfObjects() { stop(); }

void PdfObjects::stop() {
  {
    std::lock_guard lock(mutex_);
    // Set under the lock, so that a worker about to sleep cannot miss the wake-up. A worker
    // finishes the batch in hand first, and all are joined before the queues go, because they hold
    // plain pointers to batches inFlight_ owns. A second call finds nothing to join.
    stopping_ = true;
  }
  work_.notify_all();
  for (std::thread& worker : workers_) worker.join();
  workers_.clear();
  waiting_.clear();
  inFlight_.clear();
  spare_.clear();
  batch_ = std::make_unique<Batch>();
}

void PdfObjects::addStream(int number, std::string_view content, int listing) {
  Batch& b = *batch_;
  // Parts are kept as offsets, since input may move in memory as it grows. A stream is never
  // split: a large one just makes its batch larger.
  b.parts.push_back({number, true, b.input.size(), b.input.size() + content.size(), listing});
  b.input += content;
  if (b.input.size() >= BatchBytes) submit();
}

void PdfObjects::addObject(int number, std::string_view body) {
  Batch& b = *batch_;
  b.parts.push_back({number, false, b.input.size(), b.input.size() + body.size()});
  b.input += body;
  if (b.input.size() >= BatchBytes) submit();
}

void PdfObjects::writeOut() {
  submit();
  writeFinished(Wait::All);
}

// Runs without the lock, on a worker or on the writing thread, so it may touch only the batch and
// the compressor it is given.
void PdfObjects::process(Batch& batch, Compressor* compressor, std::string_view watched) {
  std::string& out = batch.output;
  out.reserve(batch.input.size() / 2 + 64 * batch.parts.size());
  for (const Part& part : batch.parts) {
    const std::string_view input = std::string_view(batch.input).substr(part.begin, part.end - part.begin);
    // The offset counts from the start of this batch's output; the file position is not known
    // until the batches before it are written.
    batch.starts.emplace_back(part.number, out.size());
    if (!part.stream) {
      appendObjectHead(out, part.number);
      out += input;
      out += ObjectTail;
    } else {
      if (batch.noting)
        for (const char c : input) batch.bytes[static_cast<unsigned char>(c)] = true;
      // Searched in the plain content, before compression hides the text.
      if (part.listing >= 0 && !watched.empty() && input.find(watched) != std::string_view::npos)
        batch.watchedIn.push_back(part.listing);
      // Compressed before the head is written, because /Length must give the size of the data as
      // stored.
      const std::string_view data = compressor != nullptr ? compressor->compress(input) : input;
      out += pdfStreamHead(part.number, data.size(), compressor != nullptr ? " /Filter /FlateDecode" : "");
      out += data;
      out += pdfStreamTail;
    }
  }
}

void PdfObjects::Batch::clear() {
  input.clear();
  parts.clear();
  output.clear();
  starts.clear();
  done = false;
  failure = nullptr;
  noting = false;
  bytes.fill(false);
  watchedIn.clear();
}

std::unique_ptr<PdfObjects::Batch> PdfObjects::freshBatch() {
  if (spare_.empty()) {
    auto batch = std::make_unique<Batch>();
    // A batch below the threshold can take another 64 KB without reallocating.
    batch->input.reserve(BatchBytes + BatchBytes / 4);
    return batch;
  }
  std::unique_ptr<Batch> batch = std::move(spare_.back());
  spare_.pop_back();
  return batch;
}

void PdfObjects::submit() {
  if (batch_->parts.empty()) return;
  std::unique_ptr<Batch> batch = std::move(batch_);
  batch_ = freshBatch();
  // clear has reset the flag in a reused batch, so it is set again from the current state.
  batch_->noting = noting_;
  if (workers_.empty()) {
    process(*batch, compressor_.get(), watched_);
    write(*batch);
    batch->clear();
    spare_.push_back(std::move(batch));
    return;
  }
  {
    std::lock_guard lock(mutex_);
    // waiting_ borrows the pointer while inFlight_ owns the batch; moving the unique_ptr leaves
    // the batch where it is.
    waiting_.push_back(batch.get());
    inFlight_.push_back(std::move(batch));
  }
  work_.notify_one();
  // Only this thread changes inFlight_, so its size is read without the lock. With 8 workers the
  // limit is 12: the thirteenth batch makes this thread see the head written.
  writeFinished(inFlight_.size() > maxInFlight_ ? Wait::Head : Wait::None);
}

// None writes the finished batches at the head and stops at the first unfinished one; Head insists
// on one batch and then goes on as None; All runs until nothing is in flight.
void PdfObjects::writeFinished(Wait wait) {
  for (;;) {
    std::unique_ptr<Batch> head;
    {
      std::unique_lock lock(mutex_);
      if (inFlight_.empty()) return;
      if (!inFlight_.front()->done) {
        if (wait == Wait::None) return;
        if (!waiting_.empty()) {
          // Rather than wait, this thread compresses the oldest batch no
          // worker has taken: on few processors it shares their work.
          Batch* batch = waiting_.front();
          waiting_.pop_front();
          lock.unlock();
          processHere(*batch);
          continue;
        }
        // With waiting_ empty, a worker already holds the head, so its done is sure to come.
        finished_.wait(lock, [this] { return inFlight_.front()->done; });
      }
      head = std::move(inFlight_.front());
      inFlight_.pop_front();
    }
    write(*head);
    head->clear();
    spare_.push_back(std::move(head));
    if (wait == Wait::Head) wait = Wait::None;
  }
}

void PdfObjects::write(Batch& batch) {
  // A failure on any thread surfaces here, on the writing thread, at the batch's turn in file
  // order and before any of its output is written.
  if (batch.failure) std::rethrow_exception(batch.failure);
  for (std::size_t b = 0; b < 256; ++b) noted_[b] = noted_[b] || batch.bytes[b];
  for (const int listing : batch.watchedIn) {
    if (watchedIn_.size() <= static_cast<std::size_t>(listing)) watchedIn_.resize(static_cast<std::size_t>(listing) + 1);
    watchedIn_[static_cast<std::size_t>(listing)] = true;
  }
  const std::uint64_t base = file_.position();
  // An object 200 bytes into a batch that lands at position 1000 starts at 1200.
  for (const auto& [number, offset] : batch.starts) file_.placeObject(number, base + offset);
  file_.write(batch.output);
}

void PdfObjects::processHere(Batch& batch) {
  try {
    if (compress_ && !compressor_) compressor_ = std::make_unique<Compressor>();
    process(batch, compressor_.get(), watched_);
  } catch (...) {
    // Kept rather than thrown, since this may not be the head: the batches before it are still
    // written first.
    batch.failure = std::current_exception();
  }
  std::lock_guard lock(mutex_);
  batch.done = true;
}

void PdfObjects::work() {
  std::unique_ptr<Compressor> compressor;
  for (;;) {
    Batch* batch = nullptr;
    {
      std::unique_lock lock(mutex_);
      work_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
      // Tested before the queue, so batches not yet taken are abandoned on stop.
      if (stopping_) return;
      batch = waiting_.front();
      waiting_.pop_front();
    }
    try {
      // Made inside the try, so that failing to make one is recorded in the batch instead of
      // ending the process. Each worker keeps its own for all its batches.
      if (compress_ && !compressor) compressor = std::make_unique<Compressor>();
      process(*batch, compressor.get(), watched_);
    } catch (...) {
      batch->failure = std::current_exception();
    }
    {
      std::lock_guard lock(mutex_);
      batch->done = true;
    }
    finished_.notify_all();
  }
}

}  // namespace kvl
