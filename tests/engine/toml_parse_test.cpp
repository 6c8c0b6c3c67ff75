// Reading a document in pieces gives exactly what one parse of the whole gives: the same tables,
// the same positions, the same errors.

#include "engine/toml_parse.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace village {
namespace {

// Cut wherever a cut can go: every `[[name]]` line starts a piece.
constexpr TomlSplit kEverywhere{.minPieceBytes = 1, .maxPieces = 64};

// What a parse gave: the tables, or the error with its place.
struct Outcome {
    std::optional<toml::table> table;
    std::string error;
};

Outcome outcome(auto&& parse) {
    try {
        return {parse(), ""};
    } catch (const toml::parse_error& e) {
        std::ostringstream s;
        s << e.source().begin.line << ':' << e.source().begin.column << ' ' << e.description();
        return {std::nullopt, s.str()};
    }
}

// Every node's line and column, in document order.
void positions(const toml::node& n, std::string& out) {
    out += std::to_string(n.source().begin.line) + ':' + std::to_string(n.source().begin.column);
    out += ' ';
    if (const toml::table* t = n.as_table())
        for (auto&& [key, child] : *t) {
            out += std::string(key.str()) + '@' + std::to_string(key.source().begin.line) + ' ';
            positions(child, out);
        }
    if (const toml::array* a = n.as_array())
        for (const toml::node& child : *a) positions(child, out);
}

void expectSameAsWhole(std::string_view text) {
    SCOPED_TRACE(std::string(text));
    const Outcome whole = outcome([&] { return toml::parse(text, std::string_view("s.toml")); });
    const Outcome split = outcome([&] { return parseToml(text, "s.toml", kEverywhere); });
    ASSERT_EQ(split.error, whole.error);
    ASSERT_EQ(split.table.has_value(), whole.table.has_value());
    if (!whole.table) return;
    EXPECT_EQ(*split.table, *whole.table);
    std::string a, b;
    positions(*split.table, a);
    positions(*whole.table, b);
    EXPECT_EQ(a, b);
}

TEST(ParseToml, PiecesJoinToTheWholeDocument) {
    expectSameAsWhole(R"(title = "v"
[[object]]
name = "a"
look = { size = [1, 2, 3] }

[[script]]   # a comment
class = "s1"

[[object]]
name = "b"
[object.extra]
k = 1
[[object.child]]
n = 2

[[script]]
class = "s2"
[[object]]
name = "c"
)");
}

TEST(ParseToml, WhatAJoinCouldGetWrongIsReadWhole) {
    const char* cases[] = {
        // a table defined twice, in two pieces
        "[[a]]\n[t]\nx = 1\n[[a]]\n[t]\ny = 2\n",
        // a plain table made explicit after a dotted header
        "[[a]]\n[t.u]\nx = 1\n[[a]]\n[t]\ny = 2\n",
        // a static array continued by a header
        "x = [{ a = 1 }]\n[[a]]\n[[x]]\nb = 2\n",
        "x = []\n[[a]]\n[[x]]\n",
        "x = 5\n[[a]]\n[[x]]\n",
        // a header line inside a multi-line string and a multi-line array
        "[[a]]\ns = \"\"\"\n[[a]]\n\"\"\"\n[[a]]\nk = 1\n",
        "[[a]]\nv = [\n[[1]]\n]\n[[a]]\n",
        // an error in a later piece, and in the first
        "[[a]]\nk = 1\n[[a]]\nk = = 2\n",
        "[[a]]\nk = 1 2\n[[a]]\nk = 2\n",
        // an array of tables that a later piece makes a table of
        "[[a]]\n[[b]]\n[a.x]\n",
        "",
    };
    for (const char* text : cases) expectSameAsWhole(text);
}

TEST(ParseToml, TheGameSceneReadsTheSameInPieces) {
    std::ifstream in(std::string(VILLAGE_ASSETS) + "/scene0.toml", std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    expectSameAsWhole(s.str());
}

} // namespace
} // namespace village
