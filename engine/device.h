#pragma once
// Device services: reachability, outward links, the application identifier, platform intents,
// the screen's sleep and quitting. Every request is a trace line and is remembered for checks;
// headless runs do nothing more with it. Only openable() links get through; a desktop back-end
// hands them to the system's opener as one argument, never through a shell.

#include <string>
#include <string_view>
#include <utility>

namespace village {

class Trace;

// What the device asks of the machine it runs on. Headless runs plug none in: the trace is the
// whole effect. The desktop's opener hands a link to the system, never through a shell; it is
// only ever given links that Device::openable() allows.
class Platform {
public:
    virtual ~Platform() = default;
    virtual void openUrl(std::string_view url) = 0;
    virtual void startIntent(std::string_view action, std::string_view data) = 0;
    virtual void keepScreenAwake() = 0;
    virtual void quit() = 0; // the store is committed before
};

// Who the game is on its platform: settings of the game's build, which its host passes on. The
// engine holds none of its own: by default there is no identifier and only the web's links open.
struct DeviceConfig {
    std::string applicationId; // the game's identifier in the app store
    std::string storeScheme;   // the store app's own link scheme, handed on besides the web's
};

class Device {
public:
    explicit Device(Trace& trace, DeviceConfig config = {}, Platform* platform = nullptr)
        : trace_(trace), platform_(platform), config_(std::move(config)) {}

    bool online() const { return online_; }
    void setOnline(bool on) { online_ = on; }
    const std::string& applicationId() const { return config_.applicationId; }
    const std::string& storeScheme() const { return config_.storeScheme; }

    void openUrl(std::string_view url); // "open-url URL"; one not openable() goes nowhere
    void startIntent(std::string_view action, std::string_view data); // "intent ACTION DATA"
    void keepScreenAwake();                                           // "keep-awake"
    void quit();                                                      // "quit"

    // What was asked for: the last link opened or intent's data, and the two flags.
    const std::string& lastOpened() const { return opened_; }
    bool screenAwake() const { return awake_; }
    bool quitRequested() const { return quit_; }

    // True for an http, https or store-scheme address: the only ones a back-end may hand on.
    bool openable(std::string_view url) const;

private:
    Trace& trace_;
    Platform* platform_;
    bool online_ = true;
    bool awake_ = false;
    bool quit_ = false;
    DeviceConfig config_;
    std::string opened_;
};

} // namespace village
