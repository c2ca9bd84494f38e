/*
 * Makes PDFs in memory, takes kvl's own PDFs apart by byte position, and passes documents to
 * outside tools. objectsOf finds where each object and its stream lie; readablePdf and
 * contentStreams build on those positions and inflate what is compressed. The rendering helpers
 * write the document into a temporary directory, run a tool there and read its PGM pages back as
 * grey images, which turnedLeft and differingShare then work on. The commands use bare file names,
 * so they must run with that directory as the working directory.
 */
#include "support/pdf.h"

#include "pdf/flate.h"

#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <sstream>

namespace kvl::testing {

std::string pdfListing(const std::string& content, std::vector<std::string> options, const std::string& name,
                       const PdfOptions& pdf) {
  ScopedTempDir dir;
  dir.write(name, content);
  Kvl kvl;
  kvl.app.document.usePdfOptions(pdf);
  kvl.app.commandLineRules = CommandLineRules::Classic;  // every setting the menu can set, as listing() does
  // The order is --pdf, the caller's options, -G, then the file name. options is a copy, so the
  // caller's vector stays as it was.
  options.insert(options.begin(), "--pdf");
  options.push_back("-G");
  options.push_back(name);
  const ProgramExit end = kvl.run(options);
  // EXPECT_EQ does not stop the function: after a failed run the caller still gets whatever was
  // written.
  EXPECT_EQ(end.code, 0) << end.message;
  return kvl.targets.disk;
}

namespace {
std::string inflate(std::string_view data) {
  std::string out;
  // The marker text makes a broken stream show up in a comparison, where an empty string could
  // pass for an empty stream.
  if (!flateInflate(data, out)) return "<not a zlib stream>";
  return out;
}

// One object of a kvl PDF: where it starts and ends, and its stream.
struct PdfObjectText {
  int number = 0;
  // Positions are bytes in the whole PDF; end lies just past the line end after endobj, where the
  // next object begins.
  std::size_t begin = 0, end = 0;
  bool stream = false;
  // Set for stream objects alone: the dictionary starts right after "obj" and its line end, the
  // data right after "stream" and its line end.
  std::size_t dictionaryBegin = 0, dataBegin = 0, dataLength = 0;
};

// The objects from the header to "xref"; empty when the layout differs.
std::vector<PdfObjectText> objectsOf(const std::string& pdf, std::size_t& xref) {
  std::vector<PdfObjectText> objects;
  std::size_t p = pdf.find("\r\n", pdf.find("\r\n") + 2) + 2;  // past the header's two lines
  while (p < pdf.size() && pdf.compare(p, 6, "xref\r\n") != 0) {
    PdfObjectText o;
    o.begin = p;
    const std::size_t head = pdf.find(" 0 obj\r\n", p);
    if (head == std::string::npos) return {};
    o.number = std::stoi(pdf.substr(p, head - p));
    // 8 is the length of " 0 obj\r\n"; the 12 and 10 below are those of the stream and endobj
    // markers.
    const std::size_t body = head + 8;
    const std::size_t stream = pdf.find(">>\r\nstream\r\n", body), plainEnd = pdf.find("\r\nendobj\r\n", body);
    if (plainEnd == std::string::npos) return {};
    // A stream marker found after the first endobj belongs to a later object. When there is none,
    // npos is the largest value and the test fails too.
    if (stream < plainEnd) {
      o.stream = true;
      o.dictionaryBegin = body;
      const std::size_t length = pdf.find("/Length ", body);
      o.dataLength = std::stoul(pdf.substr(length + 8));
      o.dataBegin = stream + 12;
      // The search starts behind the data, whose length /Length gives, because compressed bytes
      // may happen to contain the endobj marker.
      o.end = pdf.find("\r\nendobj\r\n", o.dataBegin + o.dataLength) + 10;
    } else {
      o.end = plainEnd + 10;
    }
    objects.push_back(o);
    p = o.end;
  }
  xref = p;
  return objects;
}
}  // namespace

std::string readablePdf(const std::string& pdf) {
  std::size_t xref = 0;
  const std::vector<PdfObjectText> objects = objectsOf(pdf, xref);
  if (objects.empty()) return "";
  std::string out = pdf.substr(0, objects.front().begin);
  std::vector<std::size_t> offsets;
  for (const PdfObjectText& o : objects) {
    // Offsets are indexed by object number, not by place in the file, so objects may come in any
    // order.
    if (static_cast<std::size_t>(o.number) >= offsets.size()) offsets.resize(static_cast<std::size_t>(o.number) + 1);
    offsets[static_cast<std::size_t>(o.number)] = out.size();
    if (!o.stream) {
      out += pdf.substr(o.begin, o.end - o.begin);
      continue;
    }
    // The 12 bytes of ">>\r\nstream\r\n" are left off here and put back when the object is written
    // out.
    std::string dictionary = pdf.substr(o.dictionaryBegin, o.dataBegin - 12 - o.dictionaryBegin);
    std::string data = pdf.substr(o.dataBegin, o.dataLength);
    if (const std::size_t filter = dictionary.find(" /Filter /FlateDecode"); filter != std::string::npos) {
      dictionary.erase(filter, 21);
      data = inflate(data);
      // Looked up after the filter is erased, since that may move it. With "<< /Length 120" left,
      // no space follows the number, so the replacement runs to the end of the string.
      const std::size_t length = dictionary.find("/Length ") + 8;
      dictionary.replace(length, dictionary.find(' ', length) - length, std::to_string(data.size()));
    }
    out += pdf.substr(o.begin, o.dictionaryBegin - o.begin) + dictionary + ">>\r\nstream\r\n" + data;
    out += pdf.substr(o.dataBegin + o.dataLength, o.end - o.dataBegin - o.dataLength);
  }
  const std::size_t newXref = out.size();
  out += "xref\r\n0 " + std::to_string(offsets.size()) + "\r\n0000000000 65535 f\r\n";
  char entry[32];
  for (std::size_t n = 1; n < offsets.size(); ++n) {
    // Each entry is exactly 20 bytes with its CR LF, as the PDF format requires; readers find
    // entry n by multiplying.
    std::snprintf(entry, sizeof entry, "%010zu 00000 n\r\n", offsets[n]);
    out += entry;
  }
  // Searching from the old table on keeps the word trailer inside a stream from matching.
  std::string trailer = pdf.substr(pdf.find("trailer\r\n", xref));
  const std::size_t id = trailer.find("/ID [");
  if (id != std::string::npos) trailer.replace(id, trailer.find(']', id) + 1 - id, "/ID [<> <>]");
  // Found after the /ID is replaced, because that changes the length of the text before it.
  const std::size_t start = trailer.find("startxref\r\n") + 11;
  trailer.replace(start, trailer.find("\r\n", start) - start, std::to_string(newXref));
  return out + trailer;
}

std::vector<std::string> contentStreams(const std::string& pdf) {
  std::size_t xref = 0;
  std::vector<std::string> streams;
  for (const PdfObjectText& o : objectsOf(pdf, xref)) {
    if (!o.stream) continue;
    const std::string dictionary = pdf.substr(o.dictionaryBegin, o.dataBegin - o.dictionaryBegin);
    // /Length1 marks an embedded font program, and a stream with a /Subtype is not a page's
    // content either.
    if (dictionary.find("/Length1") != std::string::npos || dictionary.find("/Subtype") != std::string::npos) continue;
    const std::string data = pdf.substr(o.dataBegin, o.dataLength);
    if (data.starts_with("/CIDInit")) continue;  // a font's ToUnicode CMap
    streams.push_back(dictionary.find("/FlateDecode") != std::string::npos ? inflate(data) : data);
  }
  return streams;
}

namespace {
// A binary PGM (P5) image; width 0 when it is not one.
GreyImage readPgm(const std::string& bytes) {
  GreyImage image;
  std::istringstream in(bytes);
  std::string magic;
  int maxValue = 0;
  in >> magic;
  // PGM allows comment lines starting with # between header fields, so they are skipped before
  // each number.
  auto number = [&](int& value) {
    in >> std::ws;
    while (in.peek() == '#') {
      std::string comment;
      std::getline(in, comment);
      in >> std::ws;
    }
    in >> value;
  };
  if (magic != "P5") return image;
  number(image.width);
  number(image.height);
  number(maxValue);
  // Exactly one whitespace byte parts the header from the pixels. Skipping more would eat pixels
  // whose grey happens to be 10 or 32.
  in.get();
  image.pixels.resize(static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height));
  // If the file is short, the pixels not read stay 0, which is black.
  in.read(image.pixels.data(), static_cast<std::streamsize>(image.pixels.size()));
  return image;
}

// The files page-*.pgm (or the pattern's) in dir, in name order.
std::vector<GreyImage> readPages(const ScopedTempDir& dir, const std::string& prefix) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with(prefix) && name.ends_with(".pgm")) names.push_back(name);
  }
  // A directory is listed in no set order. Sorting by name gives page order because the tools pad
  // page numbers with zeros.
  std::sort(names.begin(), names.end());
  std::vector<GreyImage> pages;
  for (const std::string& name : names) pages.push_back(readPgm(dir.read(name)));
  return pages;
}
}  // namespace

std::vector<GreyImage> renderPdf(const std::string& pdf, int dpi, std::string* errors) {
  const ScopedTempDir dir;
  dir.write("doc.pdf", pdf);
  const ShellRun run = runShell("pdftoppm -gray -r " + std::to_string(dpi) + " doc.pdf page");
  // On success errors gets the tool's output too, so warnings can be seen. Pages written before a
  // failure are still returned.
  if (errors != nullptr) *errors = run.status == 0 ? run.output : "pdftoppm failed: " + run.output;
  return readPages(dir, "page");
}

namespace {
// Ghostscript's name of the paper a document names: Ghostscript reads no
// DSC media line.
std::string paperOf(const std::string& document) {
  // Any document without this exact A4 media line, its trailing space included, is taken as
  // Letter.
  return document.find("%%DocumentMedia: A4 ") != std::string::npos ? "a4" : "letter";
}
}  // namespace

std::vector<GreyImage> renderPostScript(const std::string& document, int dpi, std::string* errors) {
  const ScopedTempDir dir;
  dir.write("doc.ps", document);
  const std::string paper = paperOf(document);
  // FIXEDMEDIA holds the page to the size given here, whatever the document asks for. The %04d
  // puts page 10 after page 2 when readPages sorts the names.
  const ShellRun run = runShell("gs -q " + epsOff(document) + "-dSAFER -dBATCH -dNOPAUSE -sPAPERSIZE=" + paper +
                                " -dFIXEDMEDIA -dTextAlphaBits=4 "
                                "-dGraphicsAlphaBits=4 -sDEVICE=pgmraw -r" +
                                std::to_string(dpi) + " -sOutputFile=page-%04d.pgm doc.ps");
  if (errors != nullptr) *errors = run.status == 0 ? run.output : "gs failed: " + run.output;
  return readPages(dir, "page");
}

GreyImage turnedLeft(const GreyImage& image) {
  GreyImage turned{image.height, image.width, std::string(image.pixels.size(), '\0')};
  // A row of the turned image is h pixels long. In an image 3 wide and 2 high, the top right pixel
  // goes to index 0 and the top left one to index 4.
  const auto w = static_cast<std::size_t>(image.width), h = static_cast<std::size_t>(image.height);
  // The right column becomes the top row.
  for (std::size_t y = 0; y < h; ++y)
    for (std::size_t x = 0; x < w; ++x) turned.pixels[(w - 1 - x) * h + y] = image.pixels[y * w + x];
  return turned;
}

double differingShare(const GreyImage& a, const GreyImage& b) {
  // Empty images count as wholly different, so two failed renderings do not agree, and the
  // division at the end never meets a zero.
  if (a.width != b.width || a.height != b.height || a.pixels.empty()) return 1.0;
  // Each pixel as the mean of the 3 by 3 around it: the edges two
  // renderers smooth differently agree, a glyph in another place does not.
  auto smoothed = [](const GreyImage& image) {
    std::vector<int> mean(image.pixels.size());
    for (int y = 0; y < image.height; ++y)
      for (int x = 0; x < image.width; ++x) {
        // count is 9 inside the image, 6 along an edge and 4 in a corner, so borders are not
        // darkened. The cast to unsigned char matters where char is signed: grey 200 would
        // otherwise add -56.
        int sum = 0, count = 0;
        for (int yy = std::max(0, y - 1); yy <= std::min(image.height - 1, y + 1); ++yy)
          for (int xx = std::max(0, x - 1); xx <= std::min(image.width - 1, x + 1); ++xx, ++count)
            sum += static_cast<unsigned char>(image.pixels[static_cast<std::size_t>(yy * image.width + xx)]);
        mean[static_cast<std::size_t>(y * image.width + x)] = sum / count;
      }
    return mean;
  };
  constexpr int Apart = 80;  // of the 255 from black to white
  const std::vector<int> ma = smoothed(a), mb = smoothed(b);
  std::size_t differ = 0;
  // One black pixel on white gives a mean of 226, 29 away from 255, and does not count; three in
  // the same square give 170, 85 away, and do.
  for (std::size_t i = 0; i < ma.size(); ++i) differ += std::abs(ma[i] - mb[i]) > Apart;
  return static_cast<double>(differ) / static_cast<double>(ma.size());
}

std::vector<std::string> pdfWords(const std::string& pdf) {
  const ScopedTempDir dir;
  dir.write("doc.pdf", pdf);
  runShell("pdftotext -raw -enc UTF-8 doc.pdf doc.txt");
  std::istringstream text(dir.read("doc.txt"));
  std::vector<std::string> words;
  // Extraction splits at any whitespace, so the form feeds pdftotext puts between pages never end
  // up in a word.
  for (std::string word; text >> word;) words.push_back(word);
  return words;
}

std::string ps2pdf(const std::string& document) {
  const ScopedTempDir dir;
  dir.write("doc.ps", document);
  // The paper is given as in renderPostScript, so both ways of reading a document use the same
  // page size.
  runShell("ps2pdf -sPAPERSIZE=" + paperOf(document) + " doc.ps doc.pdf");
  return dir.read("doc.pdf");
}

ShellRun onPdfFile(const std::string& command, const std::string& pdf) {
  const ScopedTempDir dir;
  dir.write("doc.pdf", pdf);
  // The file name is added last, so command holds the tool and its options. The file is gone on
  // return, leaving the status and output for the caller to judge.
  return runShell(command + " doc.pdf");
}

std::string assembledPdf(const std::vector<std::string>& objects) {
  // The second line is a comment of four bytes above 127, the usual sign to tools that the file is
  // binary.
  std::string pdf = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
  std::vector<std::size_t> offsets;
  for (std::size_t i = 0; i < objects.size(); ++i) {
    // Taken before the object is added, so it points at the first digit of its number. Each string
    // in objects is the body alone, without obj and endobj.
    offsets.push_back(pdf.size());
    pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const std::size_t xref = pdf.size();
  pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (std::size_t offset : offsets) {
    char line[24];
    // The space before the line feed brings the entry to the required 20 bytes, and line has room
    // for them and the closing zero.
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
    pdf += line;
  }
  // /Size counts entry 0 as well: three objects give 4.
  pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
         std::to_string(xref) + "\n%%EOF\n";
  return pdf;
}

}  // namespace kvl::testing
