#pragma once
// The real game as the desktop boots it, headless: on a memory store, with its frame output kept
// for a host and, where a test plugs one in, told to what hears it (a mixer, the subtitles, the
// sound stage) after every frame and before a runtime goes, as the desktop tells its sound.

#include "app/game_host.h"
#include "engine/object.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace village::test {

class ListeningGame final : public FrameListener {
public:
    ListeningGame() = default;
    // The runtime's last output is told while the host and its store are still there.
    ~ListeningGame() override {
        if (host_) host_->quit();
    }
    ListeningGame(const ListeningGame&) = delete;
    ListeningGame& operator=(const ListeningGame&) = delete;

    // Scene 0 on the store as it is now, its problems failing the test (false then); no frame
    // has run yet. `listens` false: a headless run, which keeps no events.
    bool boot(bool listens = true) {
        if (host_) host_->quit();
        GameConfig c;
        c.assets = VILLAGE_ASSETS;
        c.listens = listens;
        host_ = std::make_unique<GameHost>(*store_, trace_, c);
        if (take_) host_->setFrameListener(this);
        bool booted = true;
        for (auto& p : host_->boot()) {
            ADD_FAILURE() << p;
            booted = false;
        }
        return booted;
    }
    // The same, with `to` (anything with take(FrameOutput&)) told the output; it must outlive
    // this game.
    template <class To> bool bootFeeding(To& to) {
        take_ = [&to](FrameOutput& out) { to.take(out); };
        return boot();
    }

    GameHost& host() { return *host_; }
    Runtime& rt() { return host_->runtime(); }
    Scene& scene() { return rt().scene(); }
    FrameOutput& output() { return rt().output(); }
    PrefStore& store() { return *store_; }
    Clip& clip(std::string_view name) {
        Object* o = scene().find(name);
        if (!o || !o->clip()) throw std::runtime_error("no clip " + std::string(name));
        return *o->clip();
    }
    void seconds(double s) {
        for (int i = 0; i < static_cast<int>(s * 50 + 0.5); ++i) host_->frame();
    }
    // What happened since the last frame (calls between frames), told now.
    void tell() { afterFrame(); }

    void afterFrame() override {
        if (take_) take_(output());
    }
    void runtimeEnding() override { afterFrame(); }

private:
    std::unique_ptr<PrefStore> store_ = makeMemoryStore();
    Trace trace_;
    std::function<void(FrameOutput&)> take_;
    std::unique_ptr<GameHost> host_;
};

} // namespace village::test
