// The texts a PDF file spells: strings, text strings and dates.
#pragma once

#include <string>
#include <string_view>

#include "os/services.h"

namespace kvl {

// A literal string: "(", text with a backslash before each \, ( and ), and
// every byte outside printable ASCII as a three-digit octal escape, ")".
std::string pdfLiteral(std::string_view text);

// A text string (what a viewer shows, as the title) of UTF-8 text: a
// literal string when it is printable ASCII, else UTF-16BE after its byte
// order mark, in hexadecimal. A byte that starts no well-formed UTF-8
// character is taken as the Latin-1 character of its value.
std::string pdfTextString(std::string_view utf8);

// "D:19900312090530Z", or with the local time's offset from UTC
// ("+01'00'").
std::string pdfDate(const DateTime& t);

}  // namespace kvl
