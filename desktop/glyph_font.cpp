#include "desktop/glyph_font.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>

namespace village {

using namespace irr;

namespace {
// What the game writes and players type: Latin with its accents, punctuation, Persian/Arabic.
constexpr std::pair<char32_t, char32_t> kRanges[] = {
    {0x20, 0x7e}, {0xa0, 0x17f}, {0x2010, 0x2027}, {0x600, 0x6ff}, {0x2713, 0x2713}};
constexpr u32 kAtlas = 1024;
} // namespace

GlyphFont* GlyphFont::load(video::IVideoDriver& driver, const std::filesystem::path& file,
                           int pixels) {
    FT_Library lib = nullptr;
    if (FT_Init_FreeType(&lib) != 0) return nullptr;
    FT_Face face = nullptr;
    if (FT_New_Face(lib, file.c_str(), 0, &face) != 0) {
        FT_Done_FreeType(lib);
        return nullptr;
    }
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixels));
    std::unique_ptr<GlyphFont> font(new GlyphFont(driver));
    font->ascent_ = static_cast<s32>(face->size->metrics.ascender >> 6);
    font->lineHeight_ = static_cast<s32>((face->size->metrics.height >> 6));

    video::IImage* image = driver.createImage(video::ECF_A8R8G8B8, {kAtlas, kAtlas});
    image->fill(video::SColor(0, 255, 255, 255));
    u32 x = 1, y = 1, rowHeight = 0;
    for (auto [from, to] : kRanges)
        for (char32_t c = from; c <= to; ++c) {
            const FT_UInt index = FT_Get_Char_Index(face, c);
            if (index == 0 && c != ' ') continue;
            if (FT_Load_Glyph(face, index, FT_LOAD_RENDER) != 0) continue;
            const FT_GlyphSlot g = face->glyph;
            const FT_Bitmap& bm = g->bitmap;
            if (x + bm.width + 1 > kAtlas) x = 1, y += rowHeight + 1, rowHeight = 0;
            if (y + bm.rows + 1 > kAtlas) break; // the atlas is full: the rest draw as nothing
            for (u32 r = 0; r < bm.rows; ++r)
                for (u32 col = 0; col < bm.width; ++col) {
                    const u32 a = bm.buffer[r * static_cast<u32>(bm.pitch) + col];
                    image->setPixel(x + col, y + r, video::SColor(a, 255, 255, 255));
                }
            Glyph glyph;
            glyph.code = c;
            glyph.source =
                core::recti(static_cast<s32>(x), static_cast<s32>(y),
                            static_cast<s32>(x + bm.width), static_cast<s32>(y + bm.rows));
            glyph.left = g->bitmap_left;
            glyph.top = g->bitmap_top;
            glyph.advance = static_cast<s32>(g->advance.x >> 6);
            font->glyphs_.push_back(glyph);
            x += bm.width + 1;
            rowHeight = std::max(rowHeight, bm.rows);
        }
    FT_Done_Face(face);
    FT_Done_FreeType(lib);
    std::sort(font->glyphs_.begin(), font->glyphs_.end(),
              [](const Glyph& a, const Glyph& b) { return a.code < b.code; });

    const bool mips = driver.getTextureCreationFlag(video::ETCF_CREATE_MIP_MAPS);
    driver.setTextureCreationFlag(video::ETCF_CREATE_MIP_MAPS, false);
    font->texture_ = driver.addTexture(("village-font-" + std::to_string(pixels)).c_str(), image);
    driver.setTextureCreationFlag(video::ETCF_CREATE_MIP_MAPS, mips);
    image->drop();
    if (!font->texture_) return nullptr;
    font->texture_->grab();
    return font.release();
}

GlyphFont::~GlyphFont() {
    if (texture_) texture_->drop(); // the driver's cache frees it with the window
}

const GlyphFont::Glyph* GlyphFont::find(wchar_t c) const {
    const auto code = static_cast<char32_t>(c);
    auto it = std::lower_bound(glyphs_.begin(), glyphs_.end(), code,
                               [](const Glyph& g, char32_t v) { return g.code < v; });
    return it != glyphs_.end() && it->code == code ? &*it : nullptr;
}

s32 GlyphFont::advance(wchar_t c) const {
    const Glyph* g = find(c);
    return (g ? g->advance : lineHeight_ / 3) + kerning_;
}

core::dimension2du GlyphFont::getDimension(const wchar_t* text) const {
    s32 width = 0, line = 0, lines = 1;
    for (; text && *text; ++text) {
        if (*text == L'\n') {
            width = std::max(width, line), line = 0, ++lines;
            continue;
        }
        if (*text != L'\r') line += advance(*text);
    }
    width = std::max(width, line);
    return {static_cast<u32>(width), static_cast<u32>(lines * lineHeight_)};
}

s32 GlyphFont::getCharacterFromPos(const wchar_t* text, s32 pixelX) const {
    s32 x = 0;
    for (s32 i = 0; text && text[i]; ++i) {
        x += advance(text[i]);
        if (x >= pixelX) return i;
    }
    return -1;
}

void GlyphFont::draw(const core::stringw& text, const core::recti& position, video::SColor color,
                     bool hcenter, bool vcenter, const core::recti* clip) {
    const core::dimension2du size = getDimension(text.c_str());
    core::position2di at = position.UpperLeftCorner;
    if (hcenter) at.X += (position.getWidth() - static_cast<s32>(size.Width)) / 2;
    if (vcenter) at.Y += (position.getHeight() - static_cast<s32>(size.Height)) / 2;
    const s32 startX = at.X;
    for (u32 i = 0; i < text.size(); ++i) {
        const wchar_t c = text[i];
        if (c == L'\n') {
            at.X = startX, at.Y += lineHeight_;
            continue;
        }
        if (const Glyph* g = find(c); g && g->source.getArea() > 0)
            driver_.draw2DImage(texture_, {at.X + g->left, at.Y + ascent_ - g->top}, g->source,
                                clip, color, true);
        at.X += advance(c);
    }
}

} // namespace village
