#include "postscript/document.h"


namespace kvl {

namespace {
constexpr const char* DayNames[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char* MonthNames[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

std::string twoDigits(int v, char fill) {
  std::string text = std::to_string(v);
  if (v >= 0 && v < 10) text.insert(text.begin(), fill);
  return text;
}
}  // namespace

std::string makeDateStamp(const DateTime& t) {
  std::string stamp = DayNames[((t.weekday % 7) + 7) % 7];
  stamp += ' ';
  stamp += twoDigits(t.day, ' ');
  stamp += ' ';
  stamp += MonthNames[((t.month - 1) % 12 + 12) % 12];
  stamp += ' ';
  stamp += std::to_string(t.year);
  stamp += "   ";
  stamp += twoDigits(t.hour, '0');
  stamp += ':';
  stamp += twoDigits(t.minute, '0');
  stamp += ':';
  stamp += twoDigits(t.second, '0');
  stamp.resize(26, ' ');
  return stamp;
}

namespace {
bool isEmptyPrintJob(const Document& doc) { return doc.out.target() == OutputTarget::Printer && !doc.listed; }
}  // namespace

void startDocument(Document& doc, const ListingSettings& set) {
  doc.used = UsedResources{};
  doc.listed = false;
  OutputChannel& out = doc.out;
  out.open(set.outputTarget);
  out.writeLine("%!PS-Adobe-2.0 EPSF-1.2");
  out.writeLine("%%BeginDocument: KVL ASCII-to-Postscript Conversion");
  out.writeLine("%%Title: KVL generated file");
  out.writeLine("%%Creator: KVL version 2.13");
  out.writeLine("%%BoundingBox: (atend)");
  out.writeLine("%%DocumentFonts: (atend)");
  out.writeLine("%%CreationDate: " + makeDateStamp(doc.clock.now()));
  out.writeLine("%%Pages: " + std::to_string(set.copies));
  out.writeLine("%%EndComments");
  out.writeLine("%%EndProlog");
  out.writeLine(std::string("% ") + MakerNotice);
}

void reopenOutput(Document& doc, const ListingSettings& set) {
  finishDocument(doc, set);
  startDocument(doc, set);
}

void abandonDocument(Document& doc) {
  if (isEmptyPrintJob(doc)) doc.out.discard();
  else doc.out.close();
}

void finishDocument(Document& doc, const ListingSettings& set) {
  if (!doc.out.isOpen()) return;
  if (isEmptyPrintJob(doc)) {
    doc.out.discard();
    return;
  }
  OutputChannel& out = doc.out;
  out.writeLine("%%Trailer");
  if (doc.used.orientationsUsed[1] && doc.used.orientationsUsed[2]) {
    out.writeLine("%%BoundingBox: 0 0 792 792");
  } else if (set.pageFormat == PageFormat::Portrait) {
    out.writeLine("%%BoundingBox: 0 0 612 792");
  } else {
    out.writeLine("%%BoundingBox:0 0 792 612");
  }
  out.writeLine("%%DocumentFonts:");
  for (int font = 1; font <= FontCount; ++font) {
    if (doc.used.fontsUsed[font]) out.writeLine(std::string("%%+ ") + std::string(fontEntry(font).name));
  }
  out.writeLine("%%EOF");
  out.writeLine("%%EndDocument");
  out.writeLine("\x04");
  out.close();
}

}  // namespace kvl
