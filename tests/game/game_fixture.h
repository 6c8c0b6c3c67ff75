#pragma once
// The real game scene on a memory store, with the trace kept in a string.

#include "app/game_host.h"
#include "engine/controller.h"
#include "engine/runtime.h"
#include "menu/scMenu.h"

#include <gtest/gtest.h>
#include <sstream>

namespace village::testing {

class GameTest : public ::testing::Test {
protected:
    // In the world, as after a story start, the main menu's camera is out of the way; atLaunch
    // leaves the scene as the game launches it.
    explicit GameTest(bool atLaunch = false) : store_(makeMemoryStore()), atLaunch_(atLaunch) {
        trace_.setSink(&traceText_);
        launch();
        takeTrace();
    }

    // A fresh game on the same store; no frame has run yet.
    void launch(bool developer = false) {
        host_.reset();
        GameConfig c;
        c.assets = VILLAGE_ASSETS;
        c.developer = developer;
        host_ = std::make_unique<GameHost>(*store_, trace_, c);
        bool booted = true;
        for (auto& p : host_->boot()) {
            ADD_FAILURE() << p;
            booted = false;
        }
        if (booted && !atLaunch_) scene().script<scMenu>()->camMain->hide();
    }

    Runtime& rt() { return host_->runtime(); }
    Scene& scene() { return rt().scene(); }
    template <class T> T& script() {
        T* s = scene().script<T>();
        EXPECT_NE(s, nullptr) << T::kClass;
        return *s;
    }
    Object& object(std::string_view name) {
        Object* o = scene().find(name);
        EXPECT_NE(o, nullptr) << name;
        return *o;
    }
    Object& body() { return scene().player()->body(); }
    Object& front() { return *scene().player()->frontVolume(); }
    void frames(int n) {
        for (int i = 0; i < n; ++i) host_->frame();
    }
    void seconds(double s) { frames(static_cast<int>(s * 50 + 0.5)); }
    // The trace since the last call, without the village's ambient life.
    std::string takeTrace() {
        std::istringstream all(takeFullTrace());
        std::string out, line;
        while (std::getline(all, line))
            if (!ambientLine(line)) out += line + '\n';
        return out;
    }
    std::string takeFullTrace() {
        trace_.flush();
        std::string s = traceText_.str();
        traceText_.str("");
        return s;
    }
    // The walker, Zumi's stone and Babagoli's hands go on by themselves in every frame.
    static bool ambientLine(std::string_view line) {
        for (std::string_view who :
             {" ro ", " lAnim ", " auZumitakeston", " auZumiFreeston", " bAnim isFun"})
            if (line.find(who) != std::string_view::npos) return true;
        return false;
    }
    bool traced(std::string_view line) { return takeTrace().find(line) != std::string::npos; }

    std::unique_ptr<PrefStore> store_;
    bool atLaunch_ = false;
    std::ostringstream traceText_;
    Trace trace_;
    std::unique_ptr<GameHost> host_;
};

} // namespace village::testing
