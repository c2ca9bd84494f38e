// Any bytes as keys, in a UTF-8 and an 8-bit terminal: read at the menu,
// where they must all be taken, and typed at a prompt, where the echo must
// keep to its row and its room, as a screen that plays it back shows.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "os/keyboard.h"
#include "os/program_exit.h"
#include "support/fakes.h"

namespace {

void endOfInputOnly(const kvl::ProgramExit& end) {
  if (end.code != kvl::exitcode::EndOfInput) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  // The first byte cuts the rest into two bursts, as two reads would.
  const std::size_t cut = size == 0 ? 0 : data[0] % (size + 1);
  for (kvl::TerminalCharset charset : {kvl::TerminalCharset::Utf8, kvl::TerminalCharset::EightBit}) {
    kvl::testing::MemoryScreen menu;
    menu.screenCharset = charset;
    kvl::testing::ScriptedKeyboard menuKeys(menu);
    menuKeys.press(text.substr(0, cut)).press(text.substr(cut));
    try {
      for (;;) kvl::readMenuKey(menuKeys);
    } catch (const kvl::ProgramExit& end) {
      endOfInputOnly(end);
    }
    if (!menuKeys.exhausted()) std::abort();

    // Typed at a prompt that ends in column 10, in a room of 40 columns.
    constexpr int PromptEnd = 10;
    constexpr std::size_t Room = 40;
    kvl::testing::MemoryScreen prompt;
    prompt.screenCharset = charset;
    kvl::testing::ScriptedKeyboard typed(prompt);
    typed.press(text.substr(0, cut)).press(text.substr(cut)).press("\r");
    prompt.write(std::string(PromptEnd, '>'));
    try {
      const std::optional<std::string> answer = kvl::editLine(typed, prompt, {Room, {}});
      if (answer && answer->size() > kvl::AnswerLimit) std::abort();
    } catch (const kvl::ProgramExit& end) {
      endOfInputOnly(end);
    }
    kvl::testing::MemoryScreen replay;
    replay.screenCharset = charset;
    replay.write(std::string(PromptEnd, '>'));
    for (char c : prompt.transcript().substr(PromptEnd)) {
      if (c == '\n') break;
      replay.write(std::string_view(&c, 1));
      const int column = replay.cursorColumn();
      if (replay.cursorRow() != 1 || column <= PromptEnd || column > PromptEnd + 1 + static_cast<int>(Room)) std::abort();
    }
    if (replay.row(1).substr(0, PromptEnd) != std::string(PromptEnd, '>')) std::abort();
  }
  return 0;
}
