#pragma once
// What the TOML library can take safely. It parses dotted keys and nested values by recursion,
// so a key of tens of thousands of parts overflows the stack before it can say anything: such
// input is refused before it reaches the parser. So is a character beyond ASCII between the
// tokens, where TOML allows none and the library's check for one is not safe.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace village {

struct TomlLimits {
    std::size_t maxBytes = 16u << 20; // a scene file is a few hundred kilobytes
    std::size_t maxDotsPerLine = 128; // parts of a dotted key, dots of numbers included
    std::size_t maxNesting = 32;      // arrays and inline tables inside each other
};

struct TomlRefusal {
    std::size_t line; // 1-based
    std::string what;
};

// Looks over `text` outside strings and comments; nullopt when the parser may have it.
std::optional<TomlRefusal> checkTomlLimits(std::string_view text, const TomlLimits& limits = {});

} // namespace village
