#pragma once
// Text the game shows and keeps is UTF-8: what is typed, scripted or read back from the store.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace village {

// Well-formed UTF-8: no overlong forms, no surrogates, nothing past U+10FFFF.
// The length of the well-formed character at `at`, 0 when the byte there starts none.
inline std::size_t utf8CharLength(std::string_view t, std::size_t at) {
    const auto b = static_cast<unsigned char>(t[at]);
    std::size_t len = 0;
    std::uint32_t cp = 0, least = 0;
    if (b < 0x80) return 1;
    if ((b & 0xE0) == 0xC0) {
        len = 2, cp = b & 0x1F, least = 0x80;
    } else if ((b & 0xF0) == 0xE0) {
        len = 3, cp = b & 0x0F, least = 0x800;
    } else if ((b & 0xF8) == 0xF0) {
        len = 4, cp = b & 0x07, least = 0x10000;
    } else {
        return 0;
    }
    if (at + len > t.size()) return 0;
    for (std::size_t k = 1; k < len; ++k) {
        const auto c = static_cast<unsigned char>(t[at + k]);
        if ((c & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (c & 0x3F);
    }
    if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return len;
}

// The offset of the first byte that is not part of well-formed UTF-8, or npos.
inline std::size_t badUtf8(std::string_view t) {
    for (std::size_t i = 0; i < t.size();) {
        const std::size_t len = utf8CharLength(t, i);
        if (len == 0) return i;
        i += len;
    }
    return std::string_view::npos;
}

// `t` with each byte that is not UTF-8 replaced by U+FFFD, cut after `maxChars` characters
// (0: no limit).
inline std::string validUtf8(std::string_view t, std::size_t maxChars = 0) {
    std::string out;
    out.reserve(t.size());
    std::size_t chars = 0;
    for (std::size_t i = 0; i < t.size() && (maxChars == 0 || chars < maxChars); ++chars) {
        const std::size_t len = utf8CharLength(t, i);
        if (len == 0) {
            out += "\xEF\xBF\xBD";
            ++i;
        } else {
            out.append(t.substr(i, len));
            i += len;
        }
    }
    return out;
}

} // namespace village
