/*
 * Turns text into glyph numbers and pixel positions. layOut splits the text into paragraphs, finds
 * each one's direction and breaks it into lines, using measure to try widths; layOutLine then
 * orders a line's runs, shapes them and appends the result to the LaidOutText. Shaping and
 * rendering share the one FreeType face and HarfBuzz buffer in Impl, so two threads must not use
 * the same TextFace at once, const methods included.
 */
#include "desktop/text_layout.h"

#include "desktop/utf8.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <fribidi.h>
#include <hb-ft.h>
#include <hb.h>

#include <algorithm>
#include <cstdio>

namespace village {

// Owns the library handles and frees them in reverse order of making: the font uses the face, and
// the face belongs to the library. The null checks let open() give up halfway and still release
// what it had.
struct TextFace::Impl {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    hb_font_t* font = nullptr;
    hb_buffer_t* buffer = nullptr;
    int lineHeight = 0, ascent = 0;
    ~Impl() {
        if (buffer) hb_buffer_destroy(buffer);
        if (font) hb_font_destroy(font);
        if (face) FT_Done_Face(face);
        if (library) FT_Done_FreeType(library);
    }
};

namespace {

// Letters that take no glyph of their own: controls, joiners, marks of direction.
bool needsNoGlyph(char32_t c) {
    return c < 0x20 || c == 0x200b || c == 0x200c || c == 0x200d || c == 0x200e || c == 0x200f ||
           (c >= 0x202a && c <= 0x202e) || (c >= 0x2066 && c <= 0x2069) || c == 0xfeff;
}

std::string letterName(char32_t c) {
    std::string s = "'";
    appendUtf8(s, c);
    char code[16];
    // Even eight hex digits fit: 5 characters before them, 1 after and the terminator make 14
    // besides two spare bytes.
    std::snprintf(code, sizeof code, "' (U+%04X)", static_cast<unsigned>(c));
    return s + code;
}

} // namespace

TextFace::TextFace(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
TextFace::~TextFace() = default;

// Each failure returns early, and the unique_ptr then releases whatever was opened so far. The
// order matters: the pixel size must be set before the HarfBuzz font is made, since that font
// takes its scale from the face.
std::unique_ptr<TextFace> TextFace::open(const std::filesystem::path& file, int pixels,
                                         std::string& error, std::u32string_view mustCover) {
    auto impl = std::make_unique<Impl>();
    if (FT_Init_FreeType(&impl->library) != 0) {
        error = "FreeType does not start";
        return nullptr;
    }
    if (FT_New_Face(impl->library, file.c_str(), 0, &impl->face) != 0) {
        error = "the font " + file.string() + " is missing or not a font FreeType reads";
        return nullptr;
    }
    if (FT_Set_Pixel_Sizes(impl->face, 0, static_cast<FT_UInt>(pixels)) != 0) {
        error = "the font " + file.string() + " has no size of " + std::to_string(pixels) + " px";
        return nullptr;
    }
    std::unique_ptr<TextFace> face(new TextFace(std::move(impl)));
    // Needs the FreeType face alone, so it can run before the HarfBuzz objects exist.
    if (std::string missing = face->missingLetters(mustCover); !missing.empty()) {
        error = "the font " + file.string() + " cannot draw the game's text: " + missing;
        return nullptr;
    }
    Impl& m = *face->impl_;
    m.font = hb_ft_font_create_referenced(m.face);
    m.buffer = hb_buffer_create();
    // FreeType gives these in 1/64 px; the shift makes whole pixels, so 1216 becomes 19.
    m.ascent = static_cast<int>(m.face->size->metrics.ascender >> 6);
    m.lineHeight = static_cast<int>(m.face->size->metrics.height >> 6);
    return face;
}

int TextFace::lineHeight() const {
    return impl_->lineHeight;
}
int TextFace::ascent() const {
    return impl_->ascent;
}

std::string TextFace::missingLetters(std::u32string_view text) const {
    // Holds each lacking letter once, in text order, so the count is of different letters: if x, y
    // and x again are lacking, the message names x "and 1 more".
    std::u32string lacking;
    for (const char32_t c : text)
        if (!needsNoGlyph(c) && FT_Get_Char_Index(impl_->face, c) == 0 &&
            lacking.find(c) == std::u32string::npos)
            lacking.push_back(c);
    if (lacking.empty()) return "";
    std::string m = "it has no glyph for " + letterName(lacking[0]);
    if (lacking.size() > 1) m += " and " + std::to_string(lacking.size() - 1) + " more";
    return m;
}

std::uint32_t TextFace::glyphOf(char32_t c) const {
    return FT_Get_Char_Index(impl_->face, c);
}

// Copies no pixels: out points into the face's glyph slot, which FreeType reuses. On failure out
// is left as it was.
bool TextFace::render(std::uint32_t glyph, GlyphBitmap& out) const {
    if (FT_Load_Glyph(impl_->face, glyph, FT_LOAD_RENDER) != 0) return false;
    const FT_GlyphSlot g = impl_->face->glyph;
    out.width = static_cast<int>(g->bitmap.width);
    out.rows = static_cast<int>(g->bitmap.rows);
    out.pitch = g->bitmap.pitch;
    out.left = g->bitmap_left;
    out.top = g->bitmap_top;
    out.pixels = g->bitmap.buffer;
    return true;
}

LaidOutText TextFace::layOut(std::string_view utf8, int wrap) const {
    return layOut(decodeUtf8(utf8), wrap);
}

LaidOutText TextFace::layOut(std::u32string_view text, int wrap) const {
    LaidOutText out;
    out.lineHeight = impl_->lineHeight;
    // Clusters count in the whole text, whatever line they land on.
    const auto at = [&](std::u32string_view part) {
        // Pointer subtraction, so a part must be a view into text itself, never a copy.
        return static_cast<std::uint32_t>(part.data() - text.data());
    };
    std::size_t start = 0;
    // With <=, empty text still gives one empty line, and a closing newline gives an empty line
    // after it: "a\n" makes two.
    while (start <= text.size()) {
        std::size_t end = text.find(U'\n', start);
        if (end == std::u32string_view::npos) end = text.size();
        std::u32string_view para = text.substr(start, end - start);
        // Takes the carriage return off a CRLF ending, so it is not shaped as a letter.
        if (!para.empty() && para.back() == U'\r') para.remove_suffix(1);
        // The paragraph's direction is its first strong letter's, for each of its lines.
        std::vector<FriBidiCharType> types(para.size());
        fribidi_get_bidi_types(reinterpret_cast<const FriBidiChar*>(para.data()),
                               static_cast<FriBidiStrIndex>(para.size()), types.data());
        // A paragraph with no strong letter, such as digits alone, counts as left to right.
        const bool rtl =
            fribidi_get_par_direction(types.data(), static_cast<FriBidiStrIndex>(para.size())) ==
            FRIBIDI_PAR_RTL;
        if (wrap <= 0) {
            layOutLine(para, rtl, out, at(para));
        } else {
            // Greedy between words, in reading order: a line takes words while they fit.
            std::size_t lineStart = 0, lastFit = std::u32string_view::npos;
            for (std::size_t i = 0; i <= para.size(); ++i) {
                if (i < para.size() && para[i] != U' ') continue;
                // lastFit is the end of the last word taken, or npos before the first. That first
                // word is taken even when wider than wrap, so a long word overflows instead of
                // being split. With room for five equal letters, "aa bb cc" takes words ending at
                // 2 and 5; at 8 it is too wide, so "aa bb" is laid out and "cc" starts the next
                // line.
                if (measure(para.substr(lineStart, i - lineStart), rtl) <= wrap ||
                    lastFit == std::u32string_view::npos) {
                    lastFit = i;
                } else {
                    layOutLine(para.substr(lineStart, lastFit - lineStart), rtl, out,
                               at(para) + static_cast<std::uint32_t>(lineStart));
                    // Skips the space at the break, which belongs to neither line.
                    lineStart = lastFit + 1;
                    lastFit = i;
                }
                // The rest of the paragraph goes out here, after a break at this same step if
                // there was one; an empty paragraph gets its empty line this way too.
                if (i == para.size())
                    layOutLine(para.substr(lineStart), rtl, out,
                               at(para) + static_cast<std::uint32_t>(lineStart));
            }
        }
        if (end == text.size()) break;
        start = end + 1;
    }
    return out;
}

// Shapes the line in full and throws the glyphs away, because joined forms and kerning make a
// line's width differ from the sum of its letters. Wrapping therefore costs one shaping for each
// word tried.
std::int32_t TextFace::measure(std::u32string_view line, bool rightToLeft) const {
    LaidOutText t;
    layOutLine(line, rightToLeft, t, 0);
    return t.lines.empty() ? 0 : t.lines.back().width;
}

// Appends one line and its glyphs to out. Positions start from 0 at the line's own left end, so
// aligning it is left to whoever draws; offset is where the line begins in the whole text.
void TextFace::layOutLine(std::u32string_view line, bool rightToLeft, LaidOutText& out,
                          std::uint32_t offset) const {
    TextLine placed;
    placed.first = static_cast<std::uint32_t>(out.glyphs.size());
    placed.rightToLeft = rightToLeft;
    const auto n = static_cast<FriBidiStrIndex>(line.size());
    const auto* str = reinterpret_cast<const FriBidiChar*>(line.data());
    std::vector<FriBidiCharType> types(line.size());
    std::vector<FriBidiBracketType> brackets(line.size());
    std::vector<FriBidiLevel> levels(line.size());
    fribidi_get_bidi_types(str, n, types.data());
    fribidi_get_bracket_types(str, n, types.data(), brackets.data());
    FriBidiParType base = rightToLeft ? FRIBIDI_PAR_RTL : FRIBIDI_PAR_LTR;
    // FriBidi returns 0 on failure; the whole line then takes the paragraph's direction. An empty
    // line skips the call.
    if (n > 0 && fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), n, &base,
                                                     levels.data()) == 0)
        std::fill(levels.begin(), levels.end(), static_cast<FriBidiLevel>(rightToLeft));
    // Spaces at the line's end take the paragraph's level (rule L1).
    for (std::size_t i = line.size(); i > 0 && (line[i - 1] == U' ' || line[i - 1] == U'\t'); --i)
        levels[i - 1] = static_cast<FriBidiLevel>(rightToLeft);

    // Runs of one level in reading order, then in the order they are seen (rule L2).
    struct Run {
        std::size_t start, length;
        FriBidiLevel level;
    };
    std::vector<Run> runs;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (runs.empty() || runs.back().level != levels[i]) runs.push_back({i, 0, levels[i]});
        ++runs.back().length;
    }
    // 127 lies above every level the bidi rules can give, so a line with no odd level skips the
    // reordering below.
    int highest = 0, lowestOdd = 127;
    for (const Run& r : runs) {
        highest = std::max(highest, static_cast<int>(r.level));
        if (r.level % 2 == 1) lowestOdd = std::min(lowestOdd, static_cast<int>(r.level));
    }
    // From the highest level down, each stretch of runs at that level or above is reversed.
    // Persian, Latin, Persian in a Persian paragraph has levels 1, 2, 1: level 2 turns the Latin
    // run alone, changing nothing, and level 1 turns all three, putting the last Persian run
    // leftmost. Only runs move here; HarfBuzz orders the glyphs inside each.
    for (int level = highest; level >= lowestOdd && level > 0; --level)
        for (std::size_t i = 0; i < runs.size();) {
            if (runs[i].level < level) {
                ++i;
                continue;
            }
            std::size_t j = i;
            while (j < runs.size() && runs[j].level >= level) ++j;
            std::reverse(runs.begin() + static_cast<std::ptrdiff_t>(i),
                         runs.begin() + static_cast<std::ptrdiff_t>(j));
            i = j;
        }

    hb_buffer_t* buf = impl_->buffer;
    // Kept in 1/64 px across all runs and rounded only when a glyph is placed, so rounding errors
    // do not add up along the line.
    hb_position_t pen = 0; // 26.6
    for (const Run& r : runs) {
        // This also clears direction, script and language, so they are set again for each run.
        hb_buffer_clear_contents(buf);
        // The whole line goes in as context, so letters join across a run's edge.
        hb_buffer_add_utf32(buf, reinterpret_cast<const std::uint32_t*>(line.data()),
                            static_cast<int>(line.size()), static_cast<unsigned>(r.start),
                            static_cast<int>(r.length));
        hb_buffer_set_direction(buf, r.level % 2 ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
        // Joiners and marks of direction do their work in shaping and take no glyph.
        hb_buffer_set_flags(buf, HB_BUFFER_FLAG_REMOVE_DEFAULT_IGNORABLES);
        // Fills in only what is still unset, so the direction above stands. It must come before
        // the script is asked for below.
        hb_buffer_guess_segment_properties(buf);
        if (hb_buffer_get_script(buf) == HB_SCRIPT_ARABIC)
            hb_buffer_set_language(buf, hb_language_from_string("fa", 2));
        hb_shape(impl_->font, buf, nullptr, 0);
        unsigned count = 0;
        const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf, &count);
        const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf, &count);
        for (unsigned k = 0; k < count; ++k) {
            PlacedGlyph g;
            g.index = info[k].codepoint;
            // HarfBuzz counts clusters from the start of the line, as the whole line was passed
            // in: cluster 2 in a line starting at 6 becomes 8.
            g.cluster = info[k].cluster + offset;
            // Adding 32, half a pixel, rounds to the nearest: 100/64 px gives 132 >> 6 = 2.
            g.x = static_cast<std::int32_t>((pen + pos[k].x_offset + 32) >> 6);
            // HarfBuzz counts y upwards and the screen downwards, hence the minus sign.
            g.y = static_cast<std::int32_t>(-((pos[k].y_offset + 32) >> 6));
            pen += pos[k].x_advance;
            out.glyphs.push_back(g);
        }
    }
    placed.count = static_cast<std::uint32_t>(out.glyphs.size()) - placed.first;
    // The sum of the advances, not the extent of the ink, so a closing space counts.
    placed.width = static_cast<std::int32_t>((pen + 32) >> 6);
    out.width = std::max(out.width, placed.width);
    out.lines.push_back(placed);
}

} // namespace village
