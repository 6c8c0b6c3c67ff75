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
    // Opaque enough to read over a bright sky. The software renderer blends a 2D rectangle
    // far lighter than OpenGL does, and draws letters unsmoothed: it gets a solid bar.
    const video::SColor shade = driver.getDriverType() == video::EDT_BURNINGSVIDEO
                                    ? video::SColor(255, 12, 12, 12)
                                    : video::SColor(210, 0, 0, 0);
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
        if (shaping) {
            // As many lines as the width needs, their lengths evened out: no word left alone
            // on a line of its own.
            const int wrap = W - 2 * margin - 2 * pad;
            laid_ = shaping->layOutWrapped(all, wrap);
            const std::size_t lines = laid_.lines.size();
            int lo = wrap / 2, hi = wrap;
            while (lines > plain_.size() && lo < hi) {
                const int mid = (lo + hi) / 2;
                if (shaping->face().layOut(all, mid).lines.size() > lines)
                    lo = mid + 1;
                else
                    hi = mid;
            }
            if (hi < wrap) laid_ = shaping->layOutWrapped(all, hi);
        }
    }
    if (plain_.empty()) return;
    if (shaping) {
        const s32 w = laid_.width + 2 * pad, h = laid_.height() + 2 * pad;
        const core::recti box((W - w) / 2, H - bottom - h, (W + w) / 2, H - bottom);
        driver.draw2DRectangle(shade, box);
        shaping->drawLaidOut(laid_, {box.UpperLeftCorner.X + pad, box.UpperLeftCorner.Y + pad},
                             laid_.width, true, video::SColor(255, 255, 255, 255));
        return;
    }
    // The built-in font: one line each, as they come.
    const s32 lineH = static_cast<s32>(font.getDimension(L"Ag").Height);
    const s32 h = lineH * static_cast<s32>(plain_.size()) + 2 * pad;
    const core::recti box(margin, H - bottom - h, W - margin, H - bottom);
    driver.draw2DRectangle(shade, box);
    for (std::size_t i = 0; i < plain_.size(); ++i)
        font.draw(plain_[i].c_str(),
                  core::recti(margin, box.UpperLeftCorner.Y + pad + static_cast<s32>(i) * lineH,
                              W - margin,
                              box.UpperLeftCorner.Y + pad + static_cast<s32>(i + 1) * lineH),
                  video::SColor(255, 255, 255, 255), true, true);
}

} // namespace village
