// The game scene: one frame with the player walking, one physics step, a Save with its commit.

#include "app/game_scripts.h"
#include "engine/runtime.h"
#include "engine/store/sqlite_store.h"
#include "state/scSave.h"

#include <benchmark/benchmark.h>
#include <filesystem>
#include <unistd.h>

namespace village {
namespace {

void BM_GameFrameWalking(benchmark::State& state) {
    const ScriptRegistry scripts = gameScripts();
    auto store = makeMemoryStore();
    Trace trace; // off, as in a normal game
    RuntimeConfig config;
    config.assets = VILLAGE_ASSETS;
    Runtime rt(scripts, *store, trace, config);
    if (!rt.loadScene(0).empty()) {
        state.SkipWithError("the scene does not load");
        return;
    }
    rt.input().setAxis(Axis::Vertical, 1);
    rt.input().setAxis(Axis::MouseX, 0.1f);
    for (int i = 0; i < 50; ++i) rt.frame(); // warm up: scripts started, clips playing
    for (auto _ : state) rt.frame();
}
BENCHMARK(BM_GameFrameWalking);

} // namespace
} // namespace village

namespace village {
namespace {

// One physics step of the real village with the player walking through it.
void BM_VillagePhysicsStep(benchmark::State& state) {
    const ScriptRegistry scripts = gameScripts();
    auto store = makeMemoryStore();
    Trace trace;
    RuntimeConfig config;
    config.assets = VILLAGE_ASSETS;
    Runtime rt(scripts, *store, trace, config);
    if (!rt.loadScene(0).empty()) {
        state.SkipWithError("the scene does not load");
        return;
    }
    PhysicsWorld& world = rt.scene().physics();
    FirstPersonMotor& motor = world.motor();
    motor.setMoveInput(1, 0, false);
    std::size_t events = 0;
    long steps = 0;
    for (auto _ : state) {
        // Back and forth along the street, through the square's volumes.
        if (++steps % 500 == 0) motor.setYaw(motor.yaw() + 3.14159265358979);
        world.step();
        events += world.events().size();
    }
    state.counters["events/step"] =
        static_cast<double>(events) / static_cast<double>(std::max<long>(steps, 1));
}
BENCHMARK(BM_VillagePhysicsStep);

} // namespace
} // namespace village

namespace village {
namespace {

// The pause menu's Save: the 34 story keys written by the save script, then the frame's commit,
// with the store on disk.
void BM_SaveGameAndCommit(benchmark::State& state) {
    std::string dir = (std::filesystem::temp_directory_path() / "village-bench-XXXXXX").string();
    if (!mkdtemp(dir.data())) {
        state.SkipWithError("no temporary folder");
        return;
    }
    {
        OpenResult opened = openStore(std::filesystem::path(dir) / "prefs.sqlite3");
        const ScriptRegistry scripts = gameScripts();
        Trace trace;
        RuntimeConfig config;
        config.assets = VILLAGE_ASSETS;
        Runtime rt(scripts, *opened.store, trace, config);
        if (!rt.loadScene(0).empty()) {
            state.SkipWithError("the scene does not load");
            return;
        }
        scSave& save = *rt.scene().script<scSave>();
        for (auto _ : state) {
            save.saveGame();
            rt.prefs().commit();
        }
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_SaveGameAndCommit)->UseRealTime();

} // namespace
} // namespace village
