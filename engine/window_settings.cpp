/*
 * Loads and saves the window settings; saving compares with what reading gives, so settings that
 * already read as wanted are not written again.
 */
#include "engine/window_settings.h"

namespace village {

WindowSettings readWindow(const PrefStore& store) {
    WindowSettings w;
    const int width = store.getInt(kWindowWidthKey), height = store.getInt(kWindowHeightKey);
    // Width and height stand or fall together: 1920x100 gives 1280x720, not a mix of both.
    if (width >= 320 && width <= 7680 && height >= 180 && height <= 4320)
        w.width = width, w.height = height;
    w.fullscreen = store.getInt(kFullscreenKey) == 1;
    return w;
}

void saveWindow(PrefStore& store, const WindowSettings& w) {
    const WindowSettings now = readWindow(store);
    if (now == w) return;
    if (now.width != w.width || now.height != w.height) {
        store.setInt(kWindowWidthKey, w.width);
        store.setInt(kWindowHeightKey, w.height);
    }
    if (now.fullscreen != w.fullscreen) store.setInt(kFullscreenKey, w.fullscreen ? 1 : 2);
}

} // namespace village
