/*
 * Scans the text once, byte by byte, and returns the first breach of a limit, or nullopt. A small
 * state machine tells code from comments and the four string forms, so that dots, brackets and
 * non-ASCII bytes count only in code. The scan does not recurse, so its own stack use stays the
 * same however deep the input nests.
 */
#include "engine/toml_limits.h"

namespace village {

std::optional<TomlRefusal> checkTomlLimits(std::string_view text, const TomlLimits& limits) {
    if (text.size() > limits.maxBytes) {
        return TomlRefusal{1, "the file is larger than " + std::to_string(limits.maxBytes >> 20) +
                                  " MiB"};
    }
    enum class In { Code, Comment, Basic, Literal, MultiBasic, MultiLiteral } in = In::Code;
    std::size_t line = 1, dots = 0, depth = 0;
    auto starts = [&](std::size_t i, std::string_view s) { return text.substr(i, s.size()) == s; };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\n') {
            ++line;
            dots = 0;
            // Comments and one-line strings end with the line, even an unclosed string, which is
            // left for the parser; multi-line strings and the nesting depth carry over.
            if (in == In::Comment || in == In::Basic || in == In::Literal) in = In::Code;
            continue;
        }
        switch (in) {
        case In::Comment:
            break;
        case In::Basic:
            if (c == '\\')
                ++i; // the escaped character, never a closing quote
            else if (c == '"')
                in = In::Code;
            break;
        case In::Literal:
            if (c == '\'') in = In::Code;
            break;
        case In::MultiBasic:
            // A backslash before a line end is not skipped as a pair, so the loop still meets that
            // newline and counts it.
            if (c == '\\' && i + 1 < text.size() && text[i + 1] != '\n') {
                ++i;
            } else if (starts(i, "\"\"\"")) {
                in = In::Code;
                i += 2;
            }
            break;
        case In::MultiLiteral:
            if (starts(i, "'''")) {
                in = In::Code;
                i += 2;
            }
            break;
        case In::Code:
            // TOML has letters beyond ASCII only in texts and comments, and the library's own
            // check for such a character between tokens is not safe for all of them.
            if (static_cast<unsigned char>(c) >= 0x80) {
                return TomlRefusal{line, "a character that is not ASCII outside a text or a "
                                         "comment"};
            }
            if (c == '#') {
                in = In::Comment;
            } else if (starts(i, "\"\"\"")) {
                in = In::MultiBasic;
                // Together with the loop's ++i this passes all three quotes; otherwise the empty
                // text """""" would close on its own second quote.
                i += 2;
            } else if (starts(i, "'''")) {
                in = In::MultiLiteral;
                i += 2;
            } else if (c == '"') {
                in = In::Basic;
            } else if (c == '\'') {
                in = In::Literal;
            } else if (c == '.') {
                // With a limit of 128, the 128th dot on a line passes and the 129th is refused.
                if (++dots > limits.maxDotsPerLine) {
                    return TomlRefusal{line, "more than " + std::to_string(limits.maxDotsPerLine) +
                                                 " dots on one line (a key of that many parts "
                                                 "cannot be read safely)"};
                }
            } else if (c == '[' || c == '{') {
                if (++depth > limits.maxNesting) {
                    return TomlRefusal{line, "values nested more than " +
                                                 std::to_string(limits.maxNesting) + " deep"};
                }
            } else if ((c == ']' || c == '}') && depth > 0) {
                // A [[name]] header takes the depth to 2 and back to 0. A stray closing bracket
                // leaves it at 0, where the unsigned count would wrap.
                --depth;
            }
            break;
        }
    }
    return std::nullopt;
}

} // namespace village
