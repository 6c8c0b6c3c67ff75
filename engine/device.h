#pragma once
// Device services: reachability, outward links, the application identifier, platform intents,
// the screen's sleep and quitting. Every request is a trace line and is remembered for checks;
// headless runs do nothing more with it. Only openable() links get through; a desktop back-end
// hands them to the system's opener as one argument, never through a shell.

#include <string>
#include <string_view>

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

class Device {
public:
    explicit Device(Trace& trace, Platform* platform = nullptr)
        : trace_(trace), platform_(platform) {}

    bool online() const { return online_; }
    void setOnline(bool on) { online_ = on; }
    const std::string& applicationId() const { return appId_; }
    void setApplicationId(std::string id) { appId_ = std::move(id); }
    // The store app's own link scheme ("myket"), the one scheme besides the web's handed on.
    const std::string& storeScheme() const { return storeScheme_; }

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
    std::string appId_ = "com.village.game";
    std::string storeScheme_ = "myket";
    std::string opened_;
};

} // namespace village
