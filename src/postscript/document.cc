#include "postscript/document.h"

#include "settings/version.h"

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

void Document::start(const ListingSettings& set) {
  used_ = UsedResources{};
  listed_ = false;
  out_.open(set.outputTarget);
  out_.writeLine("%!PS-Adobe-2.0 EPSF-1.2");
  out_.writeLine("%%BeginDocument: KVL ASCII-to-Postscript Conversion");
  out_.writeLine("%%Title: KVL generated file");
  out_.writeLine("%%Creator: KVL version " + std::string(Version));
  out_.writeLine("%%BoundingBox: (atend)");
  out_.writeLine("%%DocumentFonts: (atend)");
  out_.writeLine("%%CreationDate: " + dateStamp());
  out_.writeLine("%%Pages: " + std::to_string(set.copies));
  out_.writeLine("%%EndComments");
  out_.writeLine("%%EndProlog");
  out_.writeLine(std::string("% ") + MakerNotice);
}

void Document::reopen(const ListingSettings& set) {
  finish(set);
  start(set);
}

void Document::abandon() {
  if (isEmptyPrintJob()) out_.discard();
  else out_.close();
}

std::optional<FileIdentity> Document::file(const ListingSettings& set) const {
  if (out_.isOpen()) return out_.file();
  return set.outputTarget == OutputTarget::Disk ? out_.diskFile() : std::nullopt;
}

OutputChannel& Document::beginListing(const ListingSettings& set) {
  listed_ = true;
  used_.formats[set.pageFormat == PageFormat::Landscape ? 2 : 1] = true;
  used_.fonts[effectiveFont(set.normalFont)] = true;
  used_.fonts[effectiveFont(set.boldFont)] = true;
  return out_;
}

void Document::finish(const ListingSettings& set) {
  if (!out_.isOpen()) return;
  if (isEmptyPrintJob()) {
    out_.discard();
    return;
  }
  OutputChannel& out = out_;
  out.writeLine("%%Trailer");
  const std::string width = std::to_string(paperOf(set.paper).width), height = std::to_string(paperOf(set.paper).height);
  if (used_.formats[1] && used_.formats[2]) {
    out.writeLine("%%BoundingBox: 0 0 " + height + " " + height);
  } else if (set.pageFormat == PageFormat::Portrait) {
    out.writeLine("%%BoundingBox: 0 0 " + width + " " + height);
  } else {
    out.writeLine("%%BoundingBox:0 0 " + height + " " + width);
  }
  out.writeLine("%%DocumentFonts:");
  for (int font = 1; font <= FontCount; ++font) {
    if (used_.fonts[font]) out.writeLine(std::string("%%+ ") + std::string(fontEntry(font).name));
  }
  out.writeLine("%%EOF");
  out.writeLine("%%EndDocument");
  out.writeLine("\x04");
  out.close();
}

}  // namespace kvl
