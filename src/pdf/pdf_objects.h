// The objects of a PDF file on their way into it: numbered, compressed,
// written in order, and found again through the cross-reference table.
#pragma once

#include <array>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace kvl {

class ByteChannel;

constexpr const char* PdfThreadsVariable = "KVL_PDF_THREADS";
// The threads that compress beside the one laying out the pages: the value
// of KVL_PDF_THREADS (0 to 64), or when it is unset or empty one less than
// the processors (those kvl may run on), at most 8; nullopt for any other
// value.
std::optional<int> parsePdfThreads(const char* value, int processors);
// The one-line complaint about a value parsePdfThreads refused.
std::string badPdfThreadsMessage(std::string_view value);

// How content streams are compressed.
struct PdfOptions {
  // Threads that compress besides the one that lays out the pages; 0
  // compresses on that one. The file is the same byte for byte whatever
  // the number.
  int threads = 0;
  // false: content streams are written as they are, without a filter (a
  // document a person can read, for tests).
  bool compress = true;
};

// The PDF file as written so far: the byte position, where each object
// starts, and a hash of every byte for the document's identifier.
class PdfFile {
 public:
  explicit PdfFile(ByteChannel& out) : out_(out) {}
  void write(std::string_view bytes);
  std::uint64_t position() const { return position_; }
  // Object number starts at offset, or here. REQUIRES: number was reserved.
  void placeObject(int number, std::uint64_t offset) { offsets_.at(static_cast<std::size_t>(number)) = offset; }
  void startObject(int number) { placeObject(number, position_); }
  // A new object number; the object must be written before the end.
  int reserve() {
    offsets_.push_back(Unwritten);
    return static_cast<int>(offsets_.size() - 1);
  }
  int objectCount() const { return static_cast<int>(offsets_.size()); }
  // "xref" and its table of every object; the trailer dictionary's /ID.
  // REQUIRES: every reserved object is written.
  void writeCrossReferences();
  std::string identifier() const;
  // Offset of the cross-reference table, for startxref; 0 before it.
  std::uint64_t crossReferences() const { return xref_; }

 private:
  static constexpr std::uint64_t Unwritten = ~std::uint64_t{0};
  ByteChannel& out_;
  std::uint64_t position_ = 0;
  std::uint64_t xref_ = 0;
  std::vector<std::uint64_t> offsets_{0};  // by object number; object 0 is the free list's head
  std::uint32_t crc_ = 0;
  std::uint32_t adler_ = 1;
};

// The one frame of every object: "n 0 obj\r\n", body, "\r\nendobj\r\n".
std::string pdfObject(int number, std::string_view body);
// A stream object up to its data: the frame's head and the stream's
// dictionary, "<< /Length length", entries (each after a blank), " >>",
// "\r\nstream\r\n"; pdfStreamTail follows its data.
std::string pdfStreamHead(int number, std::size_t length, std::string_view entries = {});
constexpr std::string_view pdfStreamTail = "\r\nendstream\r\nendobj\r\n";

// Content streams and the small objects between them, added in file order.
// Streams are compressed a batch at a time (on the worker threads when
// there are any) while the next pages are laid out; the batches are
// written in the order added, by the thread that adds them, which is also
// the one a failed write ends.
class PdfObjects {
 public:
  // watched: a text whose presence in a listing's streams is noted (the
  // selection of its bold font).
  PdfObjects(PdfFile& file, const PdfOptions& options, std::string_view watched = {});
  ~PdfObjects();
  PdfObjects(const PdfObjects&) = delete;
  PdfObjects& operator=(const PdfObjects&) = delete;

  // Object number as a stream of content, Flate-compressed unless the
  // options say otherwise; of the listing numbered listing (from 0), or of
  // none.
  void addStream(int number, std::string_view content, int listing = -1);
  // Object number, its body as it is.
  void addObject(int number, std::string_view body);
  // Every object added is written to the file.
  void writeOut();
  // From now on the bytes of the streams are noted, for the fonts that
  // embed only the glyphs drawn (every byte a page shows stands in its
  // stream, among the bytes of the operators).
  void noteBytes() { batch_->noting = noting_ = true; }
  // The bytes noted in the streams written so far.
  const std::array<bool, 256>& bytesNoted() const { return noted_; }
  // Whether a stream of listing written so far holds the watched text.
  bool watchedIn(int listing) const {
    return listing >= 0 && static_cast<std::size_t>(listing) < watchedIn_.size() && watchedIn_[static_cast<std::size_t>(listing)];
  }
  // Stops the workers; what was not written is dropped.
  void stop();

 private:
  struct Part {
    int number;
    bool stream;
    std::size_t begin, end;  // in the batch's input
    int listing = -1;
  };
  struct Batch {
    std::string input;
    std::vector<Part> parts;
    std::string output;
    std::vector<std::pair<int, std::size_t>> starts;  // object number, offset in output
    bool done = false;
    std::exception_ptr failure;
    bool noting = false;  // its streams' bytes are noted
    std::array<bool, 256> bytes{};
    std::vector<int> watchedIn;  // listings whose streams here hold the watched text
    // Empty again, its room kept for the next batch.
    void clear();
  };
  // A batch to fill: one written before, or a new one.
  std::unique_ptr<Batch> freshBatch();
  class Compressor;
  static void process(Batch& batch, Compressor* compressor, std::string_view watched);
  void submit();
  // Writes the compressed batches at the head of those in flight: Head
  // waits for the first, All for every one.
  enum class Wait { None, Head, All };
  void writeFinished(Wait wait);
  void write(Batch& batch);
  // A submitted batch compressed on the thread that writes.
  void processHere(Batch& batch);
  void work();

  PdfFile& file_;
  const bool compress_;
  const std::string watched_;
  std::vector<bool> watchedIn_;  // by listing
  std::unique_ptr<Compressor> compressor_;  // of the thread that writes
  std::unique_ptr<Batch> batch_;            // being filled
  std::size_t maxInFlight_ = 0;
  std::mutex mutex_;
  std::condition_variable work_;      // a batch to compress, or stop
  std::condition_variable finished_;  // a batch was compressed
  std::deque<std::unique_ptr<Batch>> inFlight_;  // submitted, in file order
  std::deque<Batch*> waiting_;                    // submitted, not yet taken
  // Written batches kept for their room: a new one's would be fresh pages
  // of memory, each a fault to map on the thread that lays out.
  std::vector<std::unique_ptr<Batch>> spare_;
  bool stopping_ = false;
  std::vector<std::thread> workers_;
  bool noting_ = false;
  std::array<bool, 256> noted_{};
};

}  // namespace kvl
