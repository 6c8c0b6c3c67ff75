#pragma once
// The font every text of the desktop game is drawn with (widgets, labels, the typed profile
// name, name tags, subtitles): DejaVu Sans through FreeType, each text laid out by TextFace
// (HarfBuzz and FriBidi) so Persian reads joined and from the right, behind Irrlicht's font
// interface so the widgets draw with it as they are.
//
// A text is laid out the first time it is drawn or measured and kept, keyed by the text, until
// it has not been used for a while; drawing a kept text looks it up and allocates nothing. The
// glyphs go into one texture keyed by glyph index, rendered the first time a layout needs them.

#include "desktop/irr.h"
#include "desktop/text_layout.h"

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace village {

class GlyphFont final : public irr::gui::IGUIFont {
public:
    // nullptr, with `error` saying why in one line, when the file is missing, is not a font,
    // or cannot draw the game's letters.
    static GlyphFont* load(irr::video::IVideoDriver& driver, const std::filesystem::path& file,
                           int pixels, std::string& error);
    ~GlyphFont() override;

    // The laid-out text, kept until it falls out of use.
    const LaidOutText& layout(std::wstring_view text) const;
    // A text laid out with its lines broken at `wrap` pixels, for the caller to keep.
    LaidOutText layOutWrapped(std::string_view utf8, int wrap);
    // Draws a laid-out text with its top-left corner at `at`; each line centred in `width`
    // when `centre`, else aligned to its reading side within `width`.
    void drawLaidOut(const LaidOutText& text, irr::core::position2di at, irr::s32 width,
                     bool centre, irr::video::SColor color, const irr::core::recti* clip = nullptr);
    const TextFace& face() const { return *face_; }

    void draw(const irr::core::stringw& text, const irr::core::rect<irr::s32>& position,
              irr::video::SColor color, bool hcenter = false, bool vcenter = false,
              const irr::core::rect<irr::s32>* clip = nullptr) override;
    irr::core::dimension2d<irr::u32> getDimension(const wchar_t* text) const override;
    irr::s32 getCharacterFromPos(const wchar_t* text, irr::s32 pixelX) const override;
    void setKerningWidth(irr::s32) override {}
    void setKerningHeight(irr::s32) override {}
    irr::s32 getKerningWidth(const wchar_t* = nullptr, const wchar_t* = nullptr) const override {
        return 0;
    }
    irr::s32 getKerningHeight() const override { return 0; }
    void setInvisibleCharacters(const wchar_t*) override {}

private:
    struct AtlasGlyph {
        irr::core::recti source; // in the texture; empty for a glyph without ink (a space)
        irr::s32 left = 0, top = 0;
    };
    struct Kept {
        LaidOutText layout;
        unsigned long used = 0;
    };
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::wstring_view s) const {
            return std::hash<std::wstring_view>{}(s);
        }
    };
    GlyphFont(irr::video::IVideoDriver& driver, std::unique_ptr<TextFace> face)
        : driver_(driver), face_(std::move(face)) {}
    void addGlyphs(const LaidOutText& t) const;
    void upload();

    irr::video::IVideoDriver& driver_;
    std::unique_ptr<TextFace> face_;
    irr::video::ITexture* texture_ = nullptr;
    // The texture's pixels, kept to add glyphs; the texture follows before the next drawing.
    irr::video::IImage* atlas_ = nullptr;
    mutable bool dirty_ = false;
    mutable irr::u32 penX_ = 1, penY_ = 1, rowHeight_ = 0;
    mutable std::unordered_map<std::uint32_t, AtlasGlyph> glyphs_;
    // Keyed by the text; mutable, as Irrlicht measures through a const font and keeps too.
    mutable std::unordered_map<std::wstring, Kept, Hash, std::equal_to<>> kept_;
    mutable unsigned long uses_ = 0;
};

} // namespace village
