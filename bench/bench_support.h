#pragma once
// What the game benchmarks share: a scratch folder, the game booted on a scene folder, and a
// child `village` process timed from spawn to exit.

#include "app/game_host.h"
#include "engine/runtime.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <system_error>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace village::bench {

namespace fs = std::filesystem;

class ScratchDir {
public:
    ScratchDir() {
        std::string pattern = (fs::temp_directory_path() / "village-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data())) path_ = pattern;
    }
    ~ScratchDir() {
        std::error_code ec;
        if (!path_.empty()) fs::remove_all(path_, ec);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    bool ok() const { return !path_.empty(); }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// The game scene of `assets` loaded on the given store, trace off as in a normal game.
class Game {
public:
    Game(PrefStore& store, const fs::path& assets) : host_(store, trace_, config(assets)) {
        loaded_ = host_.boot().empty();
    }
    // False, with the benchmark marked, when the scene does not load.
    bool ready(benchmark::State& state) const {
        if (!loaded_) state.SkipWithError("the scene does not load");
        return loaded_;
    }
    Runtime& rt() { return host_.runtime(); }

    // The player walking forwards and turning slowly, as in a walk round the square.
    void walk(int warmFrames) {
        rt().input().setAxis(Axis::Vertical, 1);
        rt().input().setAxis(Axis::MouseX, 0.1f);
        for (int i = 0; i < warmFrames; ++i) rt().frame();
    }

private:
    static GameConfig config(const fs::path& assets) {
        GameConfig c;
        c.assets = assets;
        return c;
    }
    Trace trace_;
    GameHost host_;
    bool loaded_ = false;
};

// The `village` executable built beside this benchmark.
inline fs::path villageBinary() {
    std::error_code ec;
    return fs::read_symlink("/proc/self/exe", ec).parent_path() / "village";
}

// Runs the command to its end with its output thrown away; the exit status, or -1.
inline int runQuietly(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return -1;
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

inline double secondsSince(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

} // namespace village::bench
