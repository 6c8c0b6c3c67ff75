#pragma once
// A font for the widgets and name tags, rasterised once from a TrueType file with FreeType into
// one texture: large enough to read at 1280×720, with the Latin, Persian and Arabic letters
// that names are typed in (Irrlicht's built-in font is a tiny bitmap of Latin letters). Letters
// are drawn as they come, unjoined.

#include "desktop/irr.h"

#include <filesystem>
#include <memory>
#include <vector>

namespace village {

class GlyphFont final : public irr::gui::IGUIFont {
public:
    // nullptr when the file is missing or does not load: the caller keeps the built-in font.
    static GlyphFont* load(irr::video::IVideoDriver& driver, const std::filesystem::path& file,
                           int pixels);
    ~GlyphFont() override;

    void draw(const irr::core::stringw& text, const irr::core::rect<irr::s32>& position,
              irr::video::SColor color, bool hcenter = false, bool vcenter = false,
              const irr::core::rect<irr::s32>* clip = nullptr) override;
    irr::core::dimension2d<irr::u32> getDimension(const wchar_t* text) const override;
    irr::s32 getCharacterFromPos(const wchar_t* text, irr::s32 pixelX) const override;
    void setKerningWidth(irr::s32 kerning) override { kerning_ = kerning; }
    void setKerningHeight(irr::s32) override {}
    irr::s32 getKerningWidth(const wchar_t* = nullptr, const wchar_t* = nullptr) const override {
        return kerning_;
    }
    irr::s32 getKerningHeight() const override { return 0; }
    void setInvisibleCharacters(const wchar_t*) override {}

private:
    struct Glyph {
        char32_t code = 0;
        irr::core::recti source; // in the texture
        irr::s32 left = 0, top = 0, advance = 0;
    };
    GlyphFont(irr::video::IVideoDriver& driver) : driver_(driver) {}
    const Glyph* find(wchar_t c) const;
    irr::s32 advance(wchar_t c) const;

    irr::video::IVideoDriver& driver_;
    irr::video::ITexture* texture_ = nullptr;
    std::vector<Glyph> glyphs_; // sorted by code
    irr::s32 lineHeight_ = 0, ascent_ = 0, kerning_ = 0;
};

} // namespace village
