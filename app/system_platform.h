#pragma once
// The device's requests on a desktop machine: links go to the system's opener (xdg-open), as
// one argument of a program started directly, never through a shell. Intents are an Android
// matter and the screen's sleep is the window's; both stay what the trace records.

#include "engine/device.h"

#include <string>
#include <sys/types.h>
#include <vector>

namespace village {

class SystemPlatform final : public Platform {
public:
    // opener: the program that opens a link, looked up on PATH.
    explicit SystemPlatform(std::string opener = "xdg-open") : opener_(std::move(opener)) {}
    ~SystemPlatform() override;
    SystemPlatform(const SystemPlatform&) = delete;
    SystemPlatform& operator=(const SystemPlatform&) = delete;

    void openUrl(std::string_view url) override;
    void startIntent(std::string_view, std::string_view) override {}
    void keepScreenAwake() override {}
    void quit() override { quit_ = true; }

    bool quitRequested() const { return quit_; }
    // Waits for the openers started so far; the game never needs to, a test does.
    void waitForOpeners();

private:
    void reap(bool wait);

    std::string opener_;
    std::vector<pid_t> children_;
    bool quit_ = false;
};

} // namespace village
