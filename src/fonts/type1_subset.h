// A Type 1 font program cut down to the glyphs a document draws, so that a
// PDF embeds and a PostScript document carries kilobytes of a font rather
// than the whole of it; its parts read from a font file, and written out
// again as PostScript defines a font.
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

// A Type 1 program in its three parts: the clear text up to "eexec" and
// the line end after it, the encrypted part (binary), and what closes it
// (the zeros and "cleartomark").
struct Type1Program {
  std::string clear, encrypted, closing;
};

// The program in a font file's bytes: PFB segments (each "\x80", its
// type, its length in four bytes, low first) or one text file with a
// binary encrypted part (the .t1 of fonts-urw-base35); nullopt for
// anything else.
std::optional<Type1Program> type1Program(std::string_view file);

// The clear text of a program made another font's: its FontName name, its
// encoding the glyph of each code, no UniqueID or XUID (a font cut down is
// none of those it was cut from) nor %% comments, its lines ended in CR LF.
std::string renamedClearText(std::string_view clear, std::string_view name,
                             std::span<const std::string_view, 256> encoding);

// The program as a PostScript document carries it (PFA): the clear text,
// the encrypted part in lines of hex digits, 512 zeros and cleartomark,
// each line ended in CR LF and well below 255 characters. REQUIRES: the
// clear text's lines end in CR LF.
std::string type1Pfa(const Type1Program& program);

// The six capital letters a PDF puts before a subset font's name, from its
// glyphs: the same glyphs, the same tag.
std::string subsetTag(const std::vector<std::string>& glyphs);

}  // namespace kvl
