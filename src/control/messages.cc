#include "control/messages.h"

#include <cstring>

#include "os/console.h"
#include "os/output_targets.h"
#include "os/services.h"
#include "settings/screen_layout.h"

namespace kvl {

namespace {
// "   -- Error! --   file NAME" and after, the name cut so that the message
// fits its row: a longer one would scroll the screen.
std::string fileMessage(const Console& console, const std::string& fileName, std::string_view after) {
  constexpr std::string_view Before = "   -- Error! --   file ";
  const std::size_t room = ScreenColumns - (Before.size() + after.size());
  return std::string(Before) + console.shown(fileName, room) + std::string(after);
}
}  // namespace

void warningTone(Tone& tone) {
  tone.sound(1000);
  tone.delay(500);
  tone.silence();
}

std::string refusalOnScreen(const Refusal& refusal, const ListingSettings& set, const Console& console) {
  switch (refusal.reason) {
    case Refusal::Reason::NotFound:
      return fileMessage(console, std::string(listedName(set)), " not found");
    case Refusal::Reason::OutputDocument: {
      constexpr std::string_view Before = "   -- Error! --   ";
      const std::string after = outputDocumentMessage("");
      const std::size_t room = ScreenColumns - (Before.size() + after.size());
      return std::string(Before) + console.shown(outputName(set.outputFile), room) + after;
    }
    case Refusal::Reason::Terminal:
      return fileMessage(console, std::string(listedName(set)), " is a terminal");
    case Refusal::Reason::NoRoom:
      break;
  }
  return "ERROR...Illegal margin size";
}

std::string refusalLine(const Refusal& refusal, const ListingSettings& set) {
  const std::string name(listedName(set));
  switch (refusal.reason) {
    case Refusal::Reason::NotFound:
      return name + ": " + std::strerror(refusal.error);
    case Refusal::Reason::OutputDocument:
      return outputDocumentMessage(outputName(set.outputFile));
    case Refusal::Reason::Terminal:
      return name + ": is a terminal";
    case Refusal::Reason::NoRoom:
      break;
  }
  return "ERROR...Illegal margin size";
}

std::string cutLinesNote(const std::string& fileName, std::int64_t cutLines) {
  const bool one = cutLines == 1;
  return fileName + ": " + std::to_string(cutLines) + (one ? " line" : " lines") + " longer than " +
         std::to_string(ListedCharacters) + " characters " + (one ? "was" : "were") + " cut";
}

}  // namespace kvl
