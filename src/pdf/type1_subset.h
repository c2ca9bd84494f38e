// A Type 1 font program cut down to the glyphs a document draws, so that a
// PDF embeds kilobytes of a font rather than the whole of it.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kvl {

// The eexec cipher of a Type 1 program's private part (key 55665) and of
// its charstrings (key 4330): bytes as they are stored, and their plain
// text.
std::string eexecDecrypt(std::string_view cipher, std::uint16_t key);
std::string eexecEncrypt(std::string_view plain, std::uint16_t key);

// The glyphs a charstring builds on: the base and accent codes (in
// StandardEncoding) of its seac, when it has one. charstring: plain text,
// without its lenIV leading bytes.
std::optional<std::pair<int, int>> seacCodes(std::string_view charstring);

struct Type1Subset {
  std::string encrypted;            // the private part, encrypted again
  std::vector<std::string> glyphs;  // those kept, in the program's order
};

// The encrypted private part of a Type 1 program with the charstrings of
// only the glyphs wanted says, .notdef and what their accented forms are
// built of; the rest (subroutines, hints) as it was. nullopt when it is
// not laid out as Type 1 programs are (then it is embedded whole).
std::optional<Type1Subset> subsetType1(std::string_view encrypted, const std::function<bool(std::string_view)>& wanted,
                                       std::span<const std::string_view, 256> standardEncoding);

// The six capital letters a PDF puts before a subset font's name, from its
// glyphs: the same glyphs, the same tag.
std::string subsetTag(const std::vector<std::string>& glyphs);

}  // namespace kvl
