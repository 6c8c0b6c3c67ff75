#pragma once
// The subtitles on screen: a dark bar at the bottom, a margin from the screen's edges, each
// line "Speaker: words" centred and broken between words where it is too long, in the game's
// shaping font. Laid out again only when the subtitles or the screen size change.

#include "desktop/irr.h"
#include "desktop/subtitles.h"
#include "desktop/text_layout.h"

#include <string>
#include <vector>

namespace village {

class SubtitleBar {
public:
    void draw(irr::video::IVideoDriver& driver, irr::gui::IGUIFont& font, const Subtitles& subs);

private:
    unsigned version_ = ~0u;
    irr::core::dimension2du screen_;
    const irr::gui::IGUIFont* font_ = nullptr;
    LaidOutText laid_;
    std::vector<std::wstring> plain_; // the lines, for a font that does not shape
};

} // namespace village
