#include "desktop/subtitle_bar.h"

#include "desktop/glyph_font.h"
#include "desktop/ui_view.h"

#include <algorithm>

namespace village {

using namespace irr;

void SubtitleBar::draw(video::IVideoDriver& driver, gui::IGUIFont& font, const Subtitles& subs) {
    const core::dimension2du screen = driver.getScreenSize();
    const auto W = static_cast<s32>(screen.Width), H = static_cast<s32>(screen.Height);
    const s32 margin = W * 6 / 100, bottom = H * 4 / 100, pad = std::max(6, H / 90);
    auto* shaping = dynamic_cast<GlyphFont*>(&font);
    if (subs.version() != version_ || screen != screen_ || &font != font_) {
        version_ = subs.version();
        screen_ = screen;
        font_ = &font;
        std::string all;
        plain_.clear();
        for (const std::string& l : subs.shown()) {
            all += (all.empty() ? "" : "\n") + l;
            plain_.push_back(wide(l));
        }
        if (shaping) laid_ = shaping->layOutWrapped(all, W - 2 * margin - 2 * pad);
    }
    if (plain_.empty()) return;
    if (shaping) {
        const s32 w = laid_.width + 2 * pad, h = laid_.height() + 2 * pad;
        const core::recti box((W - w) / 2, H - bottom - h, (W + w) / 2, H - bottom);
        // Opaque enough to read over a bright sky in either renderer.
        driver.draw2DRectangle(video::SColor(210, 0, 0, 0), box);
        shaping->drawLaidOut(laid_, {box.UpperLeftCorner.X + pad, box.UpperLeftCorner.Y + pad},
                             laid_.width, true, video::SColor(255, 255, 255, 255));
        return;
    }
    // The built-in font: one line each, as they come.
    const s32 lineH = static_cast<s32>(font.getDimension(L"Ag").Height);
    const s32 h = lineH * static_cast<s32>(plain_.size()) + 2 * pad;
    const core::recti box(margin, H - bottom - h, W - margin, H - bottom);
    driver.draw2DRectangle(video::SColor(210, 0, 0, 0), box);
    for (std::size_t i = 0; i < plain_.size(); ++i)
        font.draw(plain_[i].c_str(),
                  core::recti(margin, box.UpperLeftCorner.Y + pad + static_cast<s32>(i) * lineH,
                              W - margin, box.UpperLeftCorner.Y + pad + static_cast<s32>(i + 1) * lineH),
                  video::SColor(255, 255, 255, 255), true, true);
}

} // namespace village
