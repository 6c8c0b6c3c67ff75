#pragma once
// Device services: reachability, outward links, the application identifier, platform intents.
// On the desktop and in runs, links and intents are only recorded in the trace.

#include <string>
#include <string_view>

namespace village {

class Trace;

class Device {
public:
    explicit Device(Trace& trace) : trace_(trace) {}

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
    bool online_ = true;
    bool awake_ = false;
    std::string appId_ = "com.village.game";
};

} // namespace village
