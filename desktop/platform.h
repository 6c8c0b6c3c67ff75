#pragma once
// What the game asks of a Linux desktop: links open in the user's browser, handed to xdg-open
// as one argument (never through a shell); intents have no desktop meaning and stay in the trace.

#include "engine/device.h"

#include <vector>

namespace village {

class DesktopPlatform final : public Platform {
public:
    ~DesktopPlatform() override;
    void openUrl(std::string_view url) override;
    void startIntent(std::string_view, std::string_view) override {}
    void keepScreenAwake() override {} // a game window keeps the screen awake while it has focus
    void quit() override {}            // the window loop ends on the device's quit request

private:
    void reap(bool wait);
    std::vector<int> openers_; // xdg-open children not yet reaped
};

// Only web links leave the game; anything else could name a file or a program.
bool isWebLink(std::string_view url);

} // namespace village
