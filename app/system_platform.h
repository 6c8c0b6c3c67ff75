#pragma once
// The device's requests on a desktop machine: links go to the system's opener (xdg-open), as
// one argument of a program started directly, never through a shell. Intents are an Android
// matter and the screen's sleep is the window's; both stay what the trace records.

#include "engine/device.h"

#include <optional>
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
    // A line for the player once a link could not be opened (no opener, or it failed), taken
    // once; the desktop shows it.
    std::optional<std::string> takeNotice();

private:
    void reap(bool wait);
    void unopened(const std::string& url);

    struct Opener {
        pid_t pid;
        std::string url;
    };
    std::string opener_;
    std::vector<Opener> children_;
    std::optional<std::string> notice_;
    bool quit_ = false;
};

} // namespace village
