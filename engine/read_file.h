#pragma once
// A whole file as bytes, for the text formats the game reads (scenes, scenarios, sound data).

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

namespace village {

// nullopt when the file cannot be opened or read.
inline std::optional<std::string> readWholeFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream s;
    s << in.rdbuf();
    if (in.bad()) return std::nullopt;
    return std::move(s).str();
}

} // namespace village
