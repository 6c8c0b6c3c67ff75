#pragma once
// UTF-8 to code points and back. Texts come from scene files, the store and what a player
// types, so a broken byte sequence is never trusted: each bad sequence reads as one U+FFFD,
// the replacement character, and decoding never reads past the end.

#include <string>
#include <string_view>

namespace village {

inline constexpr char32_t kReplacement = 0xfffd;

// Decodes one code point at `i` and moves `i` past it; a bad or cut sequence gives
// kReplacement and moves past its first byte only, so the next good letter is kept.
inline char32_t nextCodePoint(std::string_view s, std::size_t& i) {
    const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = b(i);
    if (c < 0x80) {
        ++i;
        return c;
    }
    const int extra = c >= 0xf0 && c <= 0xf4  ? 3
                      : c >= 0xe0 && c < 0xf0 ? 2
                      : c >= 0xc2 && c < 0xe0 ? 1
                                              : 0;
    if (extra == 0) { // a lone continuation byte, or a lead byte no letter begins with
        ++i;
        return kReplacement;
    }
    char32_t cp = c & (extra == 3 ? 0x07u : extra == 2 ? 0x0fu : 0x1fu);
    for (int k = 1; k <= extra; ++k) {
        const std::size_t at = i + static_cast<std::size_t>(k);
        if (at >= s.size() || (b(at) & 0xc0u) != 0x80u) {
            ++i;
            return kReplacement;
        }
        cp = (cp << 6) | (b(at) & 0x3fu);
    }
    // Overlong forms, UTF-16 surrogates and values past Unicode are not letters.
    const bool overlong = (extra == 2 && cp < 0x800) || (extra == 3 && cp < 0x10000);
    if (overlong || (cp >= 0xd800 && cp <= 0xdfff) || cp > 0x10ffff) {
        ++i;
        return kReplacement;
    }
    i += static_cast<std::size_t>(extra) + 1;
    return cp;
}

inline std::u32string decodeUtf8(std::string_view s) {
    std::u32string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) out.push_back(nextCodePoint(s, i));
    return out;
}

inline bool isValidUtf8(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t at = i;
        if (nextCodePoint(s, i) == kReplacement && s.substr(at, 3) != "\xef\xbf\xbd") return false;
    }
    return true;
}

inline void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xc0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3f));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xe0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (cp & 0x3f));
    } else {
        out += static_cast<char>(0xf0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3f));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (cp & 0x3f));
    }
}

} // namespace village
