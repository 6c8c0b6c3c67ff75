#pragma once
// Reading a TOML document the way toml::parse does, a long one on several threads.
//
// The game scene is some hundred kilobytes, most of it `[[object]]` entries, and the parser reads
// it one character at a time: a few milliseconds at every start. A long document is cut before
// top-level `[[name]]` headers, the pieces are parsed side by side (each padded with the lines
// before it, so every position is the whole file's) and their arrays joined in file order. When a
// piece fails, or the pieces hold anything a join could get wrong, the whole text is parsed in
// one go instead: the result, and every error with its place, are always toml::parse's own.

#include <toml++/toml.h>

#include <cstddef>
#include <string_view>

namespace village {

struct TomlSplit {
    std::size_t minPieceBytes = 16 * 1024; // shorter documents are parsed in one go
    unsigned maxPieces = 6;                // the calling thread parses the first
};

// Throws toml::parse_error as toml::parse(text, path) does.
toml::table parseToml(std::string_view text, std::string_view path, const TomlSplit& split = {});

} // namespace village
