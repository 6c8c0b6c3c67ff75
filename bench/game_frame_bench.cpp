// The cost of one frame of the game scene with the player walking.

#include "app/game_scripts.h"
#include "engine/runtime.h"

#include <benchmark/benchmark.h>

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
