/*
 * Lays texts out, packs their glyphs into one atlas and draws them from it. A text passes through
 * layout(), which finds it in kept_ or has the TextFace lay it out, and addGlyphs() then renders
 * the glyphs not met before into atlas_, an image in memory. Since measuring is const and may add
 * glyphs as well, this only sets dirty_, and drawLaidOut() calls upload() to bring the texture up
 * to date before it draws. Glyphs are never removed or moved, so their source rectangles stay
 * valid even after the texts that brought them are dropped.
 */
#include "desktop/glyph_font.h"

#include "desktop/utf8.h"

#include <algorithm>

namespace village {

using namespace irr;

namespace {
constexpr u32 kAtlas = 1024;
// Texts kept beyond this many are dropped when they have not been used for a while.
constexpr std::size_t kKeep = 2048;
constexpr unsigned long kRecent = 4096; // uses

// Takes each wchar_t as a whole code point and replaces surrogates and values above 0x10ffff. One
// element comes out for each that goes in, so positions in the result match positions in the text.
std::u32string codePoints(std::wstring_view w) {
    std::u32string out;
    out.reserve(w.size());
    for (const wchar_t c : w) {
        const auto cp = static_cast<char32_t>(c);
        out.push_back(cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff) ? kReplacement : cp);
    }
    return out;
}
} // namespace

GlyphFont* GlyphFont::load(video::IVideoDriver& driver, const std::filesystem::path& file,
                           int pixels, std::string& error) {
    std::unique_ptr<TextFace> face = TextFace::open(file, pixels, error);
    if (!face) return nullptr;
    // From here on an early return frees what has been made so far through the destructor.
    std::unique_ptr<GlyphFont> font(new GlyphFont(driver, std::move(face)));
    font->atlas_ = driver.createImage(video::ECF_A8R8G8B8, {kAtlas, kAtlas});
    // White throughout with zero alpha: the shape of a glyph lies in the alpha alone, and the
    // colour comes from the draw call.
    font->atlas_->fill(video::SColor(0, 255, 255, 255));
    // The flag belongs to the driver, so its old value is put back for the textures made after
    // this one.
    const bool mips = driver.getTextureCreationFlag(video::ETCF_CREATE_MIP_MAPS);
    driver.setTextureCreationFlag(video::ETCF_CREATE_MIP_MAPS, false);
    font->texture_ =
        driver.addTexture(("village-font-" + std::to_string(pixels)).c_str(), font->atlas_);
    driver.setTextureCreationFlag(video::ETCF_CREATE_MIP_MAPS, mips);
    if (!font->texture_) {
        error = "the font's texture cannot be made";
        return nullptr;
    }
    // addTexture returns a pointer without passing on ownership; this reference is the one the
    // destructor drops.
    font->texture_->grab();
    // The letters most texts hold, ready before the first frame.
    std::u32string common;
    for (char32_t c = 0x20; c < 0x7f; ++c) common.push_back(c);
    font->addGlyphs(font->face_->layOut(std::u32string_view(common)));
    font->upload();
    // The caller takes over the font's initial reference and gives it up with drop().
    return font.release();
}

GlyphFont::~GlyphFont() {
    if (texture_) texture_->drop(); // the driver's cache frees it with the window
    if (atlas_) atlas_->drop();
}

void GlyphFont::addGlyphs(const LaidOutText& t) const {
    for (const PlacedGlyph& p : t.glyphs) {
        if (glyphs_.count(p.index)) continue;
        AtlasGlyph a;
        GlyphBitmap bm;
        if (face_->render(p.index, bm) && bm.width > 0 && bm.rows > 0) {
            const auto w = static_cast<u32>(bm.width), h = static_cast<u32>(bm.rows);
            // One free pixel separates neighbours. With penX_ at 1010 a glyph 14 wide would need
            // 1025, more than 1024, so it starts a new row at 1, below the tallest glyph of the
            // row just ended.
            if (penX_ + w + 1 > kAtlas) penX_ = 1, penY_ += rowHeight_ + 1, rowHeight_ = 0;
            if (penY_ + h + 1 <= kAtlas) { // a full atlas draws the rest as nothing
                // The bitmap's coverage value becomes the alpha. Rows are stepped by pitch, which
                // may differ from the width.
                for (u32 r = 0; r < h; ++r)
                    for (u32 c = 0; c < w; ++c)
                        atlas_->setPixel(
                            penX_ + c, penY_ + r,
                            video::SColor(
                                bm.pixels[static_cast<int>(r) * bm.pitch + static_cast<int>(c)],
                                255, 255, 255));
                a.source = core::recti(static_cast<s32>(penX_), static_cast<s32>(penY_),
                                       static_cast<s32>(penX_ + w), static_cast<s32>(penY_ + h));
                a.left = bm.left;
                a.top = bm.top;
                penX_ += w + 1;
                rowHeight_ = std::max(rowHeight_, h);
                dirty_ = true;
            }
        }
        // Entered even when it has no ink or found no room, so it is not rendered again for every
        // later text.
        glyphs_.emplace(p.index, a);
    }
}

void GlyphFont::upload() {
    if (!dirty_ || !texture_) return;
    dirty_ = false;
    void* px = texture_->lock(video::ETLM_WRITE_ONLY);
    if (!px) return;
    // The whole atlas is copied, converted to the size and format the driver chose for the
    // texture, which need not be the image's own.
    const core::dimension2du size = texture_->getSize();
    atlas_->copyToScaling(px, size.Width, size.Height, texture_->getColorFormat(),
                          texture_->getPitch());
    texture_->unlock();
}

// The reference survives later insertions, since an unordered_map does not move its elements, but
// a later call may drop an entry long unused. Don't store it.
const LaidOutText& GlyphFont::layout(std::wstring_view text) const {
    ++uses_;
    auto it = kept_.find(text);
    if (it == kept_.end()) {
        // Runs before the new entry goes in, whose use count is still 0 and would make it look
        // old. At use 10000, texts last used before 5904 go.
        if (kept_.size() >= kKeep)
            std::erase_if(kept_, [&](const auto& k) { return k.second.used + kRecent < uses_; });
        it = kept_.emplace(std::wstring(text), Kept{face_->layOut(codePoints(text)), 0}).first;
        addGlyphs(it->second.layout);
    }
    it->second.used = uses_;
    return it->second.layout;
}

// The layout isn't kept here, but its glyphs enter the atlas, so drawLaidOut() of this same font
// can draw it later.
LaidOutText GlyphFont::layOutWrapped(std::string_view utf8, int wrap) {
    LaidOutText t = face_->layOut(utf8, wrap);
    addGlyphs(t);
    return t;
}

void GlyphFont::drawLaidOut(const LaidOutText& t, core::position2di at, s32 width, bool centre,
                            video::SColor color, const core::recti* clip) {
    upload();
    const s32 ascent = face_->ascent();
    for (std::size_t l = 0; l < t.lines.size(); ++l) {
        const TextLine& line = t.lines[l];
        // For a line of 80 in a width of 200 the offset is 60 when centred, 120 when it reads from
        // the right, and 0 otherwise.
        const s32 x = at.X + (centre             ? (width - line.width) / 2
                              : line.rightToLeft ? width - line.width
                                                 : 0);
        // Glyphs are placed from the baseline, while at is the top of the text, hence the ascent.
        const s32 y = at.Y + static_cast<s32>(l) * t.lineHeight + ascent;
        for (std::uint32_t k = line.first; k < line.first + line.count; ++k) {
            const PlacedGlyph& g = t.glyphs[k];
            auto it = glyphs_.find(g.index);
            // Skips glyphs without ink and those the full atlas had no room for.
            if (it == glyphs_.end() || it->second.source.getArea() == 0) continue;
            const AtlasGlyph& a = it->second;
            driver_.draw2DImage(texture_, {x + g.x + a.left, y + g.y - a.top}, a.source, clip,
                                color, true);
        }
    }
}

// A null text measures like an empty one, and an empty one is still a line high.
core::dimension2du GlyphFont::getDimension(const wchar_t* text) const {
    const LaidOutText& t = layout(text ? std::wstring_view(text) : std::wstring_view());
    return {static_cast<u32>(t.width),
            static_cast<u32>(std::max<s32>(1, static_cast<s32>(t.lines.size())) * t.lineHeight)};
}

// Looks at the first line only and returns -1 to the right of its end.
s32 GlyphFont::getCharacterFromPos(const wchar_t* text, s32 pixelX) const {
    const LaidOutText& t = layout(text ? std::wstring_view(text) : std::wstring_view());
    if (t.lines.empty()) return -1;
    const TextLine& line = t.lines.front();
    for (std::uint32_t k = line.first; k < line.first + line.count; ++k) {
        // A glyph reaches to the start of the next one, the last to the line's width. With starts
        // at 0, 10 and 18, pixel 12 falls to the second glyph.
        const s32 next =
            k + 1 < line.first + line.count ? t.glyphs[k + 1].x : static_cast<s32>(line.width);
        if (pixelX < next) return static_cast<s32>(t.glyphs[k].cluster);
    }
    return -1;
}

void GlyphFont::draw(const core::stringw& text, const core::recti& position, video::SColor color,
                     bool hcenter, bool vcenter, const core::recti* clip) {
    const LaidOutText& t = layout(std::wstring_view(text.c_str(), text.size()));
    core::position2di at = position.UpperLeftCorner;
    // Only the height is centred here; drawLaidOut() centres each line by its own width.
    if (vcenter) at.Y += (position.getHeight() - t.height()) / 2;
    drawLaidOut(t, at, position.getWidth(), hcenter, color, clip);
}

} // namespace village
