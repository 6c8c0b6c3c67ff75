// The walking frame as the world grows: the game scene as shipped next to the same scene with
// 10 000 more static colliders or trigger volumes in a field beyond the east wall, both run in
// the same benchmark so the ratio holds on a busy machine too.

#include "bench_support.h"

#include <fstream>
#include <sstream>

namespace village::bench {
namespace {

// A copy of the game's scene folder whose scene 0 ends with `count` boxes on a 3 m grid east
// of the village (x 100 .. 400, z -150 .. 150), away from where the walk goes.
bool writeGrownScene(const fs::path& dir, int count, bool volumes) {
    const fs::path assets = VILLAGE_ASSETS;
    std::error_code ec;
    for (const char* f : {"scene0.toml", "scene1.toml"})
        fs::copy_file(assets / f, dir / f, fs::copy_options::overwrite_existing, ec);
    if (ec) return false;
    std::ofstream out(dir / "scene0.toml", std::ios::app);
    out << "\n# ---- Benchmark: a field of extra bodies\n";
    for (int i = 0; i < count; ++i) {
        out << "[[object]]\nname = \"benchExtra" << i << "\"\nposition = [" << 100 + (i % 100) * 3
            << ", 1, " << -150 + (i / 100) * 3 << "]\n"
            << (volumes ? "volume" : "collider") << " = { shape = \"box\", size = [1, 2, 1] }\n";
    }
    return static_cast<bool>(out);
}

// One iteration: a block of frames of the shipped scene, then the same block of the grown one.
void BM_FrameWithExtraBodies(benchmark::State& state) {
    const bool volumes = state.range(0) == 1;
    ScratchDir dir;
    if (!dir.ok() || !writeGrownScene(dir.path(), 10'000, volumes)) {
        state.SkipWithError("no scratch scene folder");
        return;
    }
    auto baseStore = makeMemoryStore();
    auto grownStore = makeMemoryStore();
    Game base(*baseStore, VILLAGE_ASSETS);
    Game grown(*grownStore, dir.path());
    if (!base.ready(state) || !grown.ready(state)) return;
    base.walk(200);
    grown.walk(200);
    constexpr int kBlock = 32;
    double baseSeconds = 0, grownSeconds = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < kBlock; ++i) base.rt().frame();
        baseSeconds += secondsSince(t0);
        t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < kBlock; ++i) grown.rt().frame();
        grownSeconds += secondsSince(t0);
    }
    const double frames = static_cast<double>(state.iterations()) * kBlock;
    state.counters["base_us"] = baseSeconds / frames * 1e6;
    state.counters["grown_us"] = grownSeconds / frames * 1e6;
    state.counters["ratio"] = grownSeconds / baseSeconds;
}
BENCHMARK(BM_FrameWithExtraBodies)
    ->ArgName("volumes")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMicrosecond);

// The floor under a story's throughput: a frame with the player standing still (most of a
// conversation), and the physics step alone inside it. Every simulated second is 50 of them.
void BM_GameFrameStanding(benchmark::State& state) {
    auto store = makeMemoryStore();
    Game game(*store, VILLAGE_ASSETS);
    if (!game.ready(state)) return;
    for (int i = 0; i < 200; ++i) game.rt().frame(); // settled on the ground
    for (auto _ : state) game.rt().frame();
    state.counters["max_sim_per_wall"] =
        benchmark::Counter(0.02, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_GameFrameStanding);

void BM_PhysicsStepStanding(benchmark::State& state) {
    auto store = makeMemoryStore();
    Game game(*store, VILLAGE_ASSETS);
    if (!game.ready(state)) return;
    for (int i = 0; i < 200; ++i) game.rt().frame();
    PhysicsWorld& world = game.rt().scene().physics();
    for (auto _ : state) world.step();
    state.counters["max_sim_per_wall"] =
        benchmark::Counter(0.02, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_PhysicsStepStanding);

} // namespace
} // namespace village::bench
