#pragma once
// Text laid out as a reader of its script expects it: the runs of a line put in the order the
// Unicode bidirectional rules give (FriBidi), each run shaped by HarfBuzz on a FreeType face,
// so Persian letters join in their contextual forms, lam and alef make their ligature, the
// zero-width non-joiner keeps two letters apart, and a Latin name inside a Persian line keeps
// its own order. A line whose paragraph reads from the right is marked to be aligned right.
//
// Laying out costs a shaping per line: a caller lays a text out once and keeps the result
// until the text changes. Nothing here draws; the desktop's font draws the glyphs it places.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace village {

struct PlacedGlyph {
    std::uint32_t index = 0;   // the glyph in the face (not a character)
    std::int32_t x = 0, y = 0; // its pen position from the line's left end on the baseline, px
    std::uint32_t cluster = 0; // the first code point of the text it shows
};

struct TextLine {
    std::uint32_t first = 0, count = 0; // its glyphs, left to right on screen
    std::int32_t width = 0;             // px
    bool rightToLeft = false;           // its paragraph reads from the right: aligned right
};

struct LaidOutText {
    std::vector<PlacedGlyph> glyphs;
    std::vector<TextLine> lines;
    std::int32_t width = 0;      // of the widest line, px
    std::int32_t lineHeight = 0; // px
    std::int32_t height() const { return lineHeight * static_cast<std::int32_t>(lines.size()); }
};

// A glyph's coverage bitmap, as FreeType renders it; valid until the next render.
struct GlyphBitmap {
    int width = 0, rows = 0, pitch = 0;
    int left = 0, top = 0; // from the pen position to the bitmap's top-left corner, y up
    const unsigned char* pixels = nullptr;
};

class TextFace {
public:
    // The letters every text of the game may hold: Latin, and Persian with its digits and « ».
    static constexpr std::u32string_view kGameLetters =
        U"AZaz09\u0627\u0628\u067e\u062a\u062c\u0686\u062e\u062f\u0631\u0698\u0633\u0634\u0639"
        U"\u0641\u0642\u06a9\u06af\u0644\u0645\u0646\u0648\u0647\u06cc\u06f0\u06f9\u00ab\u00bb";

    // Opens a font file at `pixels` high. Refused (nullptr, and `error` says why in one line)
    // when the file does not load or lacks a glyph for a letter of `mustCover`.
    static std::unique_ptr<TextFace> open(const std::filesystem::path& file, int pixels,
                                          std::string& error,
                                          std::u32string_view mustCover = kGameLetters);
    ~TextFace();
    TextFace(const TextFace&) = delete;
    TextFace& operator=(const TextFace&) = delete;

    int lineHeight() const;
    int ascent() const;

    // Lays out UTF-8 text (a broken byte sequence shows as U+FFFD). Lines break at '\n' and,
    // with `wrap` > 0, between words to stay within `wrap` pixels where a word allows.
    LaidOutText layOut(std::string_view utf8, int wrap = 0) const;
    LaidOutText layOut(std::u32string_view text, int wrap = 0) const;

    // Empty when the face has a glyph for every letter of `text`; else one line naming the
    // first letter it lacks and how many more.
    std::string missingLetters(std::u32string_view text) const;

    bool render(std::uint32_t glyph, GlyphBitmap& out) const;
    // The face's own glyph for a code point (0: none), as its character map gives it.
    std::uint32_t glyphOf(char32_t c) const;

private:
    struct Impl;
    explicit TextFace(std::unique_ptr<Impl> impl);
    void layOutLine(std::u32string_view line, bool rightToLeft, LaidOutText& out,
                    std::uint32_t offset) const;
    std::int32_t measure(std::u32string_view line, bool rightToLeft) const;
    std::unique_ptr<Impl> impl_;
};

} // namespace village
