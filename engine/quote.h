#pragma once
// The one way a text is quoted for output: the trace, the store's messages and `village prefs`,
// the recorded scenarios and the runner's failure messages all write a text so.
//
// In double quotes with \" and \\ escaped, and \n, \t and \xHH for the other control bytes, so a
// quoted text stays on its one line. A text without control bytes reads back as the scenario
// language reads a text.

#include <string>
#include <string_view>

namespace village {

// Appends `text` quoted to out; allocates nothing once out has room.
inline void appendQuoted(std::string& out, std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    out += '"';
    for (char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else if (u < 0x20 || u == 0x7f) {
            out += "\\x";
            out += kHex[u >> 4];
            out += kHex[u & 0xf];
        } else {
            out += c;
        }
    }
    out += '"';
}

inline std::string quoteText(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    appendQuoted(out, text);
    return out;
}

} // namespace village
