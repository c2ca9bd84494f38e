// How the bytes of an input file become characters: passed through as they
// are, or decoded from UTF-8 into ISO 8859-1, one byte per character.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kvl {

enum class InputEncoding { Bytes, Utf8 };

// The environment variable that chooses the encoding.
constexpr const char* InputEncodingVariable = "KVL_INPUT_ENCODING";

// Unset, empty or "bytes": Bytes; "UTF-8" or "utf8": Utf8; any case.
// Anything else: nullopt.
std::optional<InputEncoding> parseInputEncoding(const char* value);

// The one-line complaint about a value parseInputEncoding refused.
std::string badInputEncodingMessage(std::string_view value);

// A UTF-8 character can take up to this many bytes.
constexpr std::size_t MaxUtf8Bytes = 4;

// Decodes UTF-8 into Latin-1, one output byte per character, keeping at most
// capacity characters (into out when it is not null); returns how many were
// kept. Characters above U+00FF become their plain form from a short table,
// or "?"; a byte that starts no valid sequence stands for itself.
std::size_t latin1FromUtf8(std::string_view utf8, std::string* out, std::size_t capacity);

}  // namespace kvl
