#pragma once
// Shared by the engine tests: a runtime over a temporary folder of scene files, a memory store
// and a trace into a string, plus a script that writes what happens to it into a log.

#include "engine/prefs.h"
#include "engine/runtime.h"
#include "engine/scene_file.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace village::test {

using Log = std::vector<std::string>;

// Notes its destruction, to show that a sequence's frame really went.
struct Guard {
    Log* log;
    std::string name;
    ~Guard() {
        if (log) log->push_back(name + ":gone");
    }
};

class Harness {
public:
    Harness() {
        std::string pattern = (std::filesystem::temp_directory_path() / "village-engine-XXXXXX");
        if (::mkdtemp(pattern.data())) dir_ = pattern;
        config.assets = dir_;
    }
    ~Harness() {
        rt_.reset();
        std::error_code ec;
        if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
    }
    Harness(const Harness&) = delete;
    Harness& operator=(const Harness&) = delete;

    void writeScene(int index, std::string_view text) {
        std::ofstream out(dir_ / ("scene" + std::to_string(index) + ".toml"), std::ios::binary);
        out << text;
    }

    // The runtime, made on first use from config.
    Runtime& rt() {
        if (!rt_) {
            trace.setSink(&traceOut);
            rt_ = std::make_unique<Runtime>(registry, *store, trace, config);
        }
        return *rt_;
    }

    // Writes scene 0 and loads it; false (with the problems in the test's output) when bad.
    bool load(std::string_view text) {
        writeScene(0, text);
        const std::vector<std::string> problems = rt().loadScene(0);
        for (const auto& p : problems) ADD_FAILURE() << p;
        return problems.empty();
    }

    Scene& scene() { return rt().scene(); }
    Object& object(std::string_view name) {
        Object* o = scene().find(name);
        if (!o) throw std::runtime_error("no object " + std::string(name));
        return *o;
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) rt().frame();
    }

    ScriptRegistry registry;
    RuntimeConfig config;
    std::unique_ptr<PrefStore> store = makeMemoryStore();
    std::ostringstream traceOut;
    Trace trace;

private:
    std::filesystem::path dir_;
    std::unique_ptr<Runtime> rt_;
};

// A script that logs "<object>.<event>"; `log` is set by the test after loading.
class Recorder : public Script {
public:
    Log* log = nullptr;
    std::function<void(Recorder&)> atStart, atUpdate;
    bool ui = false; // a script of the user interface: it runs on while the game is paused
    bool runsWhilePaused() const override { return ui; }

    void note(const std::string& what) {
        if (log) log->push_back(gameObject().name() + "." + what);
    }
    void onStart() override {
        note("start");
        if (atStart) atStart(*this);
    }
    void onUpdate() override {
        note("update");
        if (atUpdate) atUpdate(*this);
    }
    void onTriggerEnter(Object& other) override { note("enter:" + other.name()); }
    void onTriggerExit(Object& other) override { note("exit:" + other.name()); }

    // Notes "<name>:begin", waits, notes "<name>:end", holding a guard across the wait.
    Sequence waitThenNote(std::string name, double wait) {
        Guard g{log, gameObject().name() + "." + name};
        note(name + ":begin");
        co_await seconds(wait);
        note(name + ":end");
    }

    // Destroys the object it sits on in its second step, then would wait once more.
    Sequence destroyOwnObject() {
        Guard g{log, gameObject().name() + ".destroy"};
        co_await seconds(0.02);
        note("destroy:before");
        gameObject().destroy();
        note("destroy:after");
        co_await seconds(0.02);
        note("destroy:resumed");
    }
};

inline constexpr std::string_view kRecorderNames[] = {"recA", "recB", "recC", "recD"};

template <int N> class RecorderN final : public Recorder {
public:
    static constexpr std::string_view kClass = kRecorderNames[N];
    std::string_view className() const override { return kClass; }
};

using RecA = RecorderN<0>;
using RecB = RecorderN<1>;
using RecC = RecorderN<2>;
using RecD = RecorderN<3>;

} // namespace village::test
