#pragma once
// Device services: reachability, outward links, the application identifier, platform intents.
// On the desktop and in runs, links and intents are only recorded in the trace.

#include <string>
#include <string_view>

namespace village {

class Trace;

// What the device asks of the machine it runs on. Headless runs plug none in: the trace is the
// whole effect. The desktop's opener hands a link to the system, never through a shell.
class Platform {
public:
    virtual ~Platform() = default;
    virtual void openUrl(std::string_view url) = 0;
    virtual void startIntent(std::string_view action, std::string_view data) = 0;
    virtual void keepScreenAwake() = 0;
};

class Device {
public:
    explicit Device(Trace& trace, Platform* platform = nullptr)
        : trace_(trace), platform_(platform) {}

    bool online() const { return online_; }
    void setOnline(bool on) { online_ = on; }
    const std::string& applicationId() const { return appId_; }
    void setApplicationId(std::string id) { appId_ = std::move(id); }

    void openUrl(std::string_view url); // never through a shell
    void keepScreenAwake();             // the screen never sleeps while the game runs
    bool screenAwake() const { return awake_; }
    void startIntent(std::string_view action, std::string_view data); // recorded only

private:
    Trace& trace_;
    Platform* platform_;
    bool online_ = true;
    bool awake_ = false;
    std::string appId_ = "com.village.game";
};

} // namespace village
