// PDF documents in tests: made in memory, read back as a person reads them,
// rendered and read by poppler, Ghostscript and qpdf.
#pragma once

#include <string>
#include <vector>

#include "pdf/pdf_objects.h"
#include "support/harness.h"

namespace kvl::testing {

// The whole PDF of "kvl --pdf OPTIONS -G NAME" on a file holding content,
// written with options (by default compressed on kvl's own thread).
std::string pdfListing(const std::string& content, std::vector<std::string> options = {},
                       const std::string& name = "NOTES.TXT", const PdfOptions& pdf = {});

// A kvl PDF with every Flate-compressed stream inflated (its /Filter gone,
// its /Length that of the text), the cross-reference table and startxref
// worked out again and the /ID emptied: the same text for a document
// written compressed or not. "" when it is not laid out as kvl writes it.
std::string readablePdf(const std::string& pdf);

// The content streams of a kvl PDF, inflated, in file order.
std::vector<std::string> contentStreams(const std::string& pdf);

// A grey image, one byte a pixel, 0 black.
struct GreyImage {
  int width = 0;
  int height = 0;
  std::string pixels;
};
// The pages of a PDF as pdftoppm renders them (grey, dpi); errors: what it
// said when it failed.
std::vector<GreyImage> renderPdf(const std::string& pdf, int dpi, std::string* errors = nullptr);
// The pages of a PostScript document as Ghostscript renders them on Letter
// paper (grey, anti-aliased, dpi).
std::vector<GreyImage> renderPostScript(const std::string& document, int dpi, std::string* errors = nullptr);
// The image turned a quarter to the left: a landscape page a viewer turned
// upright, back as it lies on the paper.
GreyImage turnedLeft(const GreyImage& image);
// The share of pixels (0 to 1) of a that differ from b: each taken as the
// mean of the 3 by 3 pixels around it, by more than 80 of the 255 greys.
// The edges of glyphs as two renderers smooth them do not differ; text
// moved by a character does. Images of different sizes differ wholly.
double differingShare(const GreyImage& a, const GreyImage& b);

// The words pdftotext reads from a PDF, in the order its pages draw them.
std::vector<std::string> pdfWords(const std::string& pdf);
// What ps2pdf makes of a PostScript document, on Letter paper.
std::string ps2pdf(const std::string& document);

// A whole PDF of objects, numbered from 1 (the first is the catalog), with
// its cross-reference table: the smallest file viewers take, for tests that
// build their own.
std::string assembledPdf(const std::vector<std::string>& objects);

// A tool's verdict on a PDF in a file of its own: "qpdf --check", "pdfinfo".
ShellRun onPdfFile(const std::string& command, const std::string& pdf);

}  // namespace kvl::testing
