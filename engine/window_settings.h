#pragma once
// The window as the player left it, kept in the preference store beside the other desktop
// settings (the Desk* keys): its size and whether it fills the screen. The desktop reads it at
// start and writes it on F11; the settings page writes it from its buttons.

#include "engine/prefs.h"

#include <string_view>

namespace village {

inline constexpr std::string_view kWindowWidthKey = "DeskWindowWidth";
inline constexpr std::string_view kWindowHeightKey = "DeskWindowHeight";
// 1: the whole screen; absent or anything else: a window.
inline constexpr std::string_view kFullscreenKey = "DeskFullscreen";

struct WindowSettings {
    int width = 1280, height = 720;
    bool fullscreen = false;
    bool operator==(const WindowSettings&) const = default;
};

// What the store holds; a size out of 320x180-7680x4320 reads as the default.
WindowSettings readWindow(const PrefStore& store);
// Writes only what changed.
void saveWindow(PrefStore& store, const WindowSettings& w);

} // namespace village
