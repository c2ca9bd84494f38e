// Listing helpers that the tests and the fuzzers share: a listing made
// alone in memory, and the plain reading of lines that the fast ways are
// held to. No test framework in here.
#pragma once

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "os/input_file.h"
#include "control/prepared_listing.h"
#include "settings/settings.h"

namespace kvl::testing {

struct ListedDocument {
  std::string document;  // the whole document, header to trailer
  std::int64_t cutLines = 0;
  bool refused = false;  // the listing could not start: document is empty
};

// The document of one listing of set.fileName with set (as a batch run
// lists it: prepared, then run), in memory with the fixed clock.
// fallback: what the document's writer draws fallback pages from (the
// reading's placers, for the characters to draw).
ListedDocument listAlone(const ListingSettings& set, ListingPaths paths = ListingPaths::Fast,
                         InputReading reading = {}, DocumentFrame frame = DocumentFrame::Dsc,
                         std::optional<LayoutRules> rules = std::nullopt, FallbackPlacers* fallback = nullptr);

// The lines a listing reads from content, split and decoded the plain way:
// split at CR LF, LF and CR up to a Ctrl-Z, each line decoded on its own
// (the byte order mark off the first in UTF-8), cut to capacity characters.
// A last line without its end counts; after a last line end only a Ctrl-Z
// adds an empty line.
std::vector<std::string> plainLines(const std::string& content, InputEncoding encoding = InputEncoding::Bytes,
                                    std::size_t capacity = TextCapacity);

// Text of about size bytes with every byte that matters to a listing: line
// ends of each kind, form feeds, ESC G / ESC H, tabs, PostScript's special
// characters, runs longer than a listed line, UTF-8 characters of every
// length, valid and not, a byte order mark, Ctrl-Z.
std::string generatedText(std::mt19937& random, std::size_t size);

// UTF-8 decoded into the fonts' encoding a second way, byte by byte from
// the encoding's own rules: each well-formed sequence (shortest form, no
// surrogate, at most U+10FFFF) is one character, mapped as latin1FromUtf8
// maps it alone; every other byte is a character of its own, read as
// Windows-1252 reads it.
std::string secondUtf8Reading(std::string_view utf8);

// utf8 decoded by latin1FromUtf8Block in blocks of block bytes as the input
// file reads them: what a call leaves undecoded goes before the next block.
// Where the decoder breaks its contract (holds back more than the start of
// a character, or leaves bytes at the end) the text says so.
std::string decodedInBlocks(const std::string& utf8, ScanMethod method, std::size_t block);

// The lines of a document that put ink on a page, in order: the drawn
// lines, the font switches and every showpage. Both frames give the same.
std::vector<std::string> inkLines(const std::string& document);

// Every line of input as the listing reads them: read, then test for the end.
std::vector<std::string> readLines(InputFile& input, std::size_t capacity = TextCapacity);

}  // namespace kvl::testing
