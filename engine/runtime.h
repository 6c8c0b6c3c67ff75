#pragma once
// The runtime: the clock, the frame loop and everything that outlives a scene (input, random,
// preference store, device, trace).
//
// Frame order, one thread:
//   1. advance the clock                     5. onUpdate of every started script
//   2. poll the input source, sample input   6. resume the sequences that are due, then
//   3. fixed steps: controller, path-finding    the animation states run their events
//      agents, physics, then the step's      7. end of frame: commit the preference store,
//      trigger contacts                         load a requested scene, flush the trace
//   4. onStart of scripts not yet started,
//      then the controller's per-frame look
// Only scripts whose object is there and shown take part in 4 and 5.
//
// Two clocks: the frame's time, now(), on which the user interface, the trace and the host run,
// and game time, gameNow(), which stands still while the game is paused. While paused, no fixed
// step, look, story sequence or animation runs and no clip's time passes; only the scripts that
// run the user interface (Script::runsWhilePaused) start and update, and only the sequences
// started on user-interface time (Script::startUi) resume.
//
// Scripts see the runtime as ScriptServices: they can request a scene, never load one, since
// loading frees the scene that a running sequence lives in. The host loads the first scene and
// the frame loop performs every request between frames.

#include "engine/backends.h"
#include "engine/clock.h"
#include "engine/device.h"
#include "engine/faults.h"
#include "engine/frame_output.h"
#include "engine/input.h"
#include "engine/nav/nav_cache.h"
#include "engine/prefs_access.h"
#include "engine/random.h"
#include "engine/registry.h"
#include "engine/scene.h"
#include "engine/time.h"
#include "engine/trace.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace village {

// What a scene leaves for the next one it loads: a game type derived from this. The next scene
// reads it with carried<T>(); it lasts until another scene is loaded.
struct SceneCarry {
    virtual ~SceneCarry() = default;
};

struct RuntimeConfig {
    std::filesystem::path assets; // the folder of the scene files
    int fps = 50;                 // frames a simulated second, when no clock is given
    const Clock* clock = nullptr; // the time of each frame; outlives the runtime
    Time fixedStep = 20'000;      // µs, the controller's and physics' step
    std::uint64_t seed = 1;
    bool developer = false;            // the developer keys work
    std::ostream* notices = nullptr;   // where a failing store says so, once
    Platform* platform = nullptr;      // what the device asks of the machine; none headless
    DeviceConfig device;               // the game's identity on its platform
    NavMeshCache* navMeshes = nullptr; // the host's meshes, which outlive it; none: each built
    std::vector<std::filesystem::path> bakedScenes; // where the scenes' bakes are looked for
};

// What the scripts reach of the runtime.
class ScriptServices {
public:
    Time now() const { return now_; } // the frame's time, which runs on while paused
    Time gameNow() const { return gameNow_; }
    // The game time the last frame took: 0 while paused.
    Time frameLength() const { return gameNow_ - gamePrevious_; }
    // The frame's own length on the frame clock, which runs on while paused.
    Time frameTime() const { return now_ - previous_; }
    // The game stands still from the next frame on (the story's pause panel); the scene's load
    // clears it.
    void setPaused(bool on) {
        paused_ = on;
        output_.presentation().paused = on;
    }
    bool paused() const { return paused_; }
    long frameCount() const { return frames_; }
    const RuntimeConfig& config() const { return config_; }
    Input& input() { return input_; }
    Random& random() { return random_; }
    Prefs& prefs() { return prefs_; }
    Trace& trace() { return trace_; }
    Device& device() { return device_; }
    Faults& faults() { return faults_; }

    // The scene is replaced at the end of the current frame or call.
    void requestScene(int index) { pendingScene_ = index; }
    void requestScene(int index, std::unique_ptr<SceneCarry> carry) {
        pendingScene_ = index;
        pendingCarry_ = std::move(carry);
    }
    // What the scene before this one left for it, when it is a T.
    template <class T> const T* carried() const { return dynamic_cast<const T*>(carry_.get()); }

    // The game asks to end: the store is committed, the device told; no frame runs after.
    void requestQuit();
    bool quitting() const { return device_.quitRequested(); }

    // The engine's graphics quality level, which the graphics presets choose.
    int qualityLevel() const { return quality_; }
    void setQualityLevel(int level);

    // What the game shows a host beside the scene (sound settings, the prompt, the pause);
    // engine/frame_output.h.
    Presentation& presentation() { return output_.presentation(); }

protected:
    ScriptServices(PrefStore& store, Trace& trace, RuntimeConfig config);

    Trace& trace_;
    RuntimeConfig config_;
    Faults faults_;
    Input input_;
    Random random_;
    Prefs prefs_;
    Device device_;
    Time now_ = 0;
    Time previous_ = 0; // the time of the frame before
    Time gameNow_ = 0, gamePrevious_ = 0;
    bool paused_ = false;
    long frames_ = 0;
    std::optional<int> pendingScene_;
    std::unique_ptr<SceneCarry> pendingCarry_;
    std::unique_ptr<SceneCarry> carry_;
    int quality_ = 0;
    FrameOutput output_;
};

class Runtime final : public ScriptServices {
public:
    Runtime(const ScriptRegistry& scripts, PrefStore& store, Trace& trace, RuntimeConfig config);
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    // The host's first scene: loads scene n now (from "scene<n>.toml"), awake done. Returns the
    // problems of the file; when there are any, no scene is replaced. Only between frames.
    std::vector<std::string> loadScene(int index);
    // Applies a requested scene load; a bad scene file is reported to faults() and the current
    // scene stays. The frame loop calls it at the end of each frame; hosts after a call.
    void applyPendingScene();

    void frame(); // nothing once the game has quit
    // Commits the store; the scene's clips end for a host (a sceneEnding event) before it goes.
    void quit();

    // Trigger contacts: the scripts of the volume's object learn of other, then other's scripts
    // learn of the volume's object.
    void contactEnter(Object& volume, Object& other);
    void contactExit(Object& volume, Object& other);

    // Calls an operation as a button or a scenario would; the trace shows it.
    void call(Script& target, const OperationRef& op, std::string_view className);

    Scene& scene() { return *scene_; }
    bool hasScene() const { return scene_ != nullptr; }
    // Counts the scenes loaded, so a host that mirrors the scene knows when to rebuild.
    std::uint64_t sceneLoads() const { return sceneLoads_; }

    // What the frames produced since the host last drained it (engine/frame_output.h).
    FrameOutput& output() { return output_; }

    // Host back-ends; none by default. They outlive the runtime.
    void setInputSource(InputSource* source) { inputSource_ = source; }

private:
    void fixedStep();
    void publish(); // the frame's state into output_, for a host that listens
    bool runs(const Script& s) const;

    const ScriptRegistry& scripts_;
    FixedRateClock ownClock_;
    const Clock& clock_;
    Time accumulator_ = 0;
    InputSource* inputSource_ = nullptr;
    std::unique_ptr<Scene> scene_;
    std::uint64_t sceneLoads_ = 0;
};

} // namespace village
