#include "engine/toml_parse.h"

#include <algorithm>
#include <atomic>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace village {
namespace {

bool bareKeyChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-';
}

// Where a line of the form `[[name]]` (a bare, undotted name; a comment may follow) starts.
struct Cut {
    std::size_t offset;
    std::size_t linesBefore;
};

bool arrayHeaderAt(std::string_view text, std::size_t at) {
    std::size_t i = at;
    if (text.compare(i, 2, "[[") != 0) return false;
    i += 2;
    const std::size_t name = i;
    while (i < text.size() && bareKeyChar(text[i])) ++i;
    if (i == name || text.compare(i, 2, "]]") != 0) return false;
    i += 2;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    return i == text.size() || text[i] == '\n' || text[i] == '#' ||
           (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n');
}

// The cuts nearest past each even share of the text.
std::vector<Cut> chooseCuts(std::string_view text, unsigned pieces) {
    std::vector<Cut> cuts;
    std::size_t line = 0, next = text.size() / pieces;
    for (std::size_t at = 0; at < text.size() && cuts.size() + 1 < pieces;) {
        if (at >= next && at > 0 && arrayHeaderAt(text, at)) {
            cuts.push_back({at, line});
            next = text.size() * (cuts.size() + 1) / pieces;
        }
        const std::size_t nl = text.find('\n', at);
        if (nl == std::string_view::npos) break;
        at = nl + 1;
        ++line;
    }
    return cuts;
}

// Joins a later piece into the root; false when that could differ from one parse of the whole:
// the piece may only hold arrays made by `[[name]]` headers, each new or continuing an array the
// root also made by headers (its tables are not inline).
bool join(toml::table& root, toml::table&& piece) {
    for (auto&& [key, node] : piece)
        if (!node.is_array_of_tables()) return false;
    for (auto&& [key, node] : piece) {
        if (toml::node* have = root.get(key.str())) {
            toml::array* into = have->as_array();
            if (!into || into->empty() || !into->front().is_table() ||
                into->front().as_table()->is_inline())
                return false;
        }
    }
    for (auto&& [key, node] : piece) {
        toml::array& from = *node.as_array();
        if (toml::node* have = root.get(key.str())) {
            toml::array& into = *have->as_array();
            for (toml::node& t : from) into.push_back(std::move(*t.as_table()));
        } else {
            root.insert(key, std::move(from));
        }
    }
    return true;
}

} // namespace

toml::table parseToml(std::string_view text, std::string_view path, const TomlSplit& split) {
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const std::size_t bySize = split.minPieceBytes ? text.size() / split.minPieceBytes : 1;
    const unsigned pieces =
        static_cast<unsigned>(std::min<std::size_t>({split.maxPieces, cores, bySize}));
    if (pieces < 2) return toml::parse(text, path);
    const std::vector<Cut> cuts = chooseCuts(text, pieces);
    if (cuts.empty()) return toml::parse(text, path);

    // Piece i + 1 runs from cuts[i] to the next cut, behind as many line ends as come before it.
    std::vector<std::optional<toml::table>> later(cuts.size());
    std::atomic<bool> failed = false;
    auto parsePiece = [&](std::size_t i) {
        const std::size_t end = i + 1 < cuts.size() ? cuts[i + 1].offset : text.size();
        std::string padded(cuts[i].linesBefore, '\n');
        padded.append(text.substr(cuts[i].offset, end - cuts[i].offset));
        try {
            later[i] = toml::parse(std::string_view(padded), path);
        } catch (const toml::parse_error&) {
            failed = true;
        }
    };
    std::vector<std::thread> threads;
    threads.reserve(cuts.size());
    for (std::size_t i = 0; i < cuts.size(); ++i) threads.emplace_back(parsePiece, i);
    std::optional<toml::table> root;
    try {
        root = toml::parse(text.substr(0, cuts.front().offset), path);
    } catch (const toml::parse_error&) {
        failed = true;
    }
    for (std::thread& t : threads) t.join();
    if (!failed) {
        bool joined = true;
        for (auto& piece : later)
            if (!(joined = join(*root, std::move(*piece)))) break;
        if (joined) return std::move(*root);
    }
    return toml::parse(text, path);
}

} // namespace village
