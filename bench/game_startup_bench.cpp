// Start-up: `village run` of a one-line scenario as a whole process, and the pieces of a start
// inside the process (the scene file's parse, an empty physics world, the game scene booted).

#include "bench_support.h"
#include "engine/physics/physics_world.h"

#include <toml++/toml.h>

#include <fstream>
#include <sstream>

namespace village::bench {
namespace {

std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void BM_VillageRunOneLine(benchmark::State& state) {
    ScratchDir dir;
    const fs::path scn = dir.path() / "one.scn";
    std::ofstream(scn) << "frames 1\n";
    const std::vector<std::string> argv{villageBinary().string(), "run", scn.string()};
    if (runQuietly(argv) != 0) {
        state.SkipWithError("village run failed");
        return;
    }
    for (auto _ : state)
        if (runQuietly(argv) != 0) state.SkipWithError("village run failed");
}
BENCHMARK(BM_VillageRunOneLine)->UseRealTime()->Unit(benchmark::kMillisecond);

// The parse of the game scene's text alone, without building anything.
void BM_ParseSceneToml(benchmark::State& state) {
    const std::string text = readFile(fs::path(VILLAGE_ASSETS) / "scene0.toml");
    for (auto _ : state) {
        toml::table t = toml::parse(std::string_view(text), std::string_view("scene0.toml"));
        benchmark::DoNotOptimize(t);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_ParseSceneToml)->Unit(benchmark::kMicrosecond);

void BM_EmptyPhysicsWorld(benchmark::State& state) {
    for (auto _ : state) {
        PhysicsWorld world;
        benchmark::DoNotOptimize(world);
    }
}
BENCHMARK(BM_EmptyPhysicsWorld)->Unit(benchmark::kMicrosecond);

// The game scene loaded and its scripts awake, on an in-memory store.
void BM_BootGameScene(benchmark::State& state) {
    for (auto _ : state) {
        auto store = makeMemoryStore();
        Game game(*store, VILLAGE_ASSETS);
        if (!game.ready(state)) break;
    }
}
BENCHMARK(BM_BootGameScene)->Unit(benchmark::kMicrosecond);

// Simulated time of a shipped scenario per second of wall time, `village run` as a whole
// process. Simulated time is that of the last line of its trace (a lower bound).
void BM_ScenarioThroughput(benchmark::State& state, const char* name) {
    ScratchDir dir;
    const fs::path scn = fs::path(VILLAGE_ASSETS) / "scenarios" / name;
    const fs::path trace = dir.path() / "trace.txt";
    if (runQuietly({villageBinary().string(), "run", "--trace", trace.string(), scn.string()}) !=
        0) {
        state.SkipWithError("the scenario fails");
        return;
    }
    std::istringstream lines(readFile(trace));
    double simulated = 0;
    for (std::string line; std::getline(lines, line);)
        if (!line.empty() && line[0] != '#') simulated = std::stod(line);
    const std::vector<std::string> argv{villageBinary().string(), "run", scn.string()};
    double wall = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        if (runQuietly(argv) != 0) state.SkipWithError("the scenario fails");
        wall += secondsSince(t0);
    }
    state.counters["simulated_s"] = simulated;
    state.counters["sim_per_wall"] = simulated * static_cast<double>(state.iterations()) / wall;
}
BENCHMARK_CAPTURE(BM_ScenarioThroughput, story, "story.scn")
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ScenarioThroughput, repair, "repair.scn")
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
} // namespace village::bench
