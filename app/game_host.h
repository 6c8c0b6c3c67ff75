#pragma once
// One running copy of the game: its script classes, preference store, trace and runtime, booted
// into the game scene. `village run`, the tests, the benchmarks and the desktop game all start
// the game through it, so they boot the same way.

#include "engine/runtime.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace village {

// The game's own assets (scene files, scenarios, media): beside the running binary as installed
// (PREFIX/share/village), else in a folder of XDG_DATA_DIRS, else the source tree it was built
// from. `--assets` overrides it.
std::filesystem::path defaultAssets();
// The rule itself, for a given binary, XDG_DATA_DIRS and build tree.
std::filesystem::path findAssets(const std::filesystem::path& executable,
                                 std::string_view xdgDataDirs,
                                 const std::filesystem::path& buildTree);

struct GameConfig {
    std::filesystem::path assets = defaultAssets();
    int fps = 50;
    std::uint64_t seed = 1;
    bool developer = false;
    std::ostream* notices = nullptr; // the store's notices, one line each
    const Clock* clock = nullptr;    // instead of fps, when given
    Platform* platform = nullptr;    // the machine's opener; none headless
    // The host reads the frame output (engine/frame_output.h) after its frames: its events are
    // kept from the boot on, so the scene's first sounds are heard. Headless runs keep none.
    bool listens = false;
    // Navigation meshes shared by hosts one after another (the scenario files of one run); none:
    // the host keeps its own, over its restarts.
    NavMeshCache* navMeshes = nullptr;
    bool sceneBakes = true; // scenes are read from their bakes where these match their text
};

// Where a game looks for the navigation meshes and scene documents baked with its scenes:
// ASSETS/nav as installed, then the nav folder beside the running binary (the build tree).
std::vector<std::filesystem::path> bakedFolders(const std::filesystem::path& assets);

// A preference store the host plays on: a file (kept), a fresh temporary file (removed when the
// handle goes), or memory. Opening notices go to `notices`.
class GameStore {
public:
    static GameStore file(const std::filesystem::path& path, std::ostream* notices);
    static GameStore temporary(std::ostream* notices);
    static GameStore memory();

    GameStore(GameStore&&) noexcept;
    GameStore& operator=(GameStore&&) noexcept;
    ~GameStore();

    PrefStore& store() { return *store_; }

private:
    GameStore() = default;
    std::unique_ptr<PrefStore> store_;
    std::filesystem::path tempDir_; // removed with the store
};

// Told after every frame the host runs, whoever drives it: the desktop reads the frame output
// there.
class FrameListener {
public:
    virtual ~FrameListener() = default;
    virtual void afterFrame() = 0;
    // The runtime is about to go (a quit, a restart): the last of its output is read here, while
    // its scene is still there.
    virtual void runtimeEnding() {}
};

class GameHost {
public:
    // The game on `store` and `trace`, which outlive the host. Nothing is loaded yet.
    GameHost(PrefStore& store, Trace& trace, GameConfig config);
    ~GameHost();
    GameHost(const GameHost&) = delete;
    GameHost& operator=(const GameHost&) = delete;

    // A fresh runtime with scene 0 loaded and awake done, no frame run yet. Returns the scene
    // file's problems; with any, there is no game to play.
    std::vector<std::string> boot();
    // Quits (the store is committed) and boots again on the same store.
    std::vector<std::string> restart();
    // The store is committed and the runtime goes.
    void quit();

    bool running() const { return rt_ != nullptr; }
    std::uint64_t boots() const { return boots_; } // a host mirroring the game rebuilds on each
    Runtime& runtime() { return *rt_; }
    Trace& trace() { return trace_; }
    PrefStore& store() { return store_; }
    const GameConfig& config() const { return config_; }
    // The navigation meshes its games walk on: the config's, else the host's own.
    NavMeshCache& navMeshes() { return config_.navMeshes ? *config_.navMeshes : ownNavMeshes_; }

    // One frame; a host's input and drawing go around it.
    void frame() {
        rt_->frame();
        if (listener_) listener_->afterFrame();
    }
    void setFrameListener(FrameListener* l) { listener_ = l; }
    // A click on a button object: the trace shows it and its bound operation runs now. False,
    // and nothing runs, when it is no button or it or a parent is hidden.
    bool click(Object& button);
    // An operation called between frames (a button, a scenario's call): the trace shows it and
    // a scene it requested is loaded before the next frame.
    void call(Script& target, const OperationRef& op);

private:
    const ScriptRegistry scripts_;
    PrefStore& store_;
    Trace& trace_;
    GameConfig config_;
    std::vector<std::filesystem::path> bakedFolders_; // of config_.assets, found once
    NavMeshCache ownNavMeshes_;
    std::unique_ptr<Runtime> rt_;
    FrameListener* listener_ = nullptr;
    std::uint64_t boots_ = 0;
};

} // namespace village
