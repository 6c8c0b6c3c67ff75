// Start-up: `village run` of a one-line scenario as a whole process, and the pieces of a start
// inside the process (the scene file's parse, an empty physics world, the game scene booted).

#include "app/game_scripts.h"
#include "app/run_command.h"
#include "bench_support.h"
#include "engine/physics/physics_world.h"
#include "engine/scene_doc.h"
#include "engine/scene_schema.h"

#include <toml++/toml.h>

#include <algorithm>
#include <fstream>
#include <span>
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
BENCHMARK(BM_VillageRunOneLine)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->ComputeStatistics("min", [](const std::vector<double>& v) {
        return *std::min_element(v.begin(), v.end());
    });

// What any process costs to start and end here, and the village binary doing nothing but print
// its help: the part of a run that is process start and shared libraries.
void BM_ProcessStart(benchmark::State& state, bool village) {
    const std::vector<std::string> argv =
        village ? std::vector<std::string>{villageBinary().string(), "--help"}
                : std::vector<std::string>{"/bin/true"};
    for (auto _ : state)
        if (runQuietly(argv) != 0) state.SkipWithError("the command failed");
}
BENCHMARK_CAPTURE(BM_ProcessStart, bin_true, false)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ProcessStart, village_help, true)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// The same run inside this process: what `village run` itself does, without the process start.
void BM_RunOneLineInProcess(benchmark::State& state) {
    ScratchDir dir;
    const fs::path scn = dir.path() / "one.scn";
    std::ofstream(scn) << "frames 1\n";
    RunOptions options;
    options.assets = VILLAGE_ASSETS;
    for (auto _ : state) {
        std::ostringstream out, err;
        if (runScenarios(options, {scn.string()}, out, err) != 0) state.SkipWithError("run failed");
    }
}
BENCHMARK(BM_RunOneLineInProcess)->Unit(benchmark::kMillisecond);

// The fresh store a run plays on when no --store is given: made, opened and removed.
void BM_TemporaryStore(benchmark::State& state) {
    for (auto _ : state) {
        GameStore store = GameStore::temporary(nullptr);
        benchmark::DoNotOptimize(store.store());
    }
}
BENCHMARK(BM_TemporaryStore)->Unit(benchmark::kMicrosecond);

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

// The same with the scene parsed from its text, no bake read.
void BM_BootGameSceneFromText(benchmark::State& state) {
    auto store = makeMemoryStore();
    Trace trace;
    GameConfig c;
    c.assets = VILLAGE_ASSETS;
    c.sceneBakes = false;
    GameHost host(*store, trace, c);
    if (!host.boot().empty()) return state.SkipWithError("the scene does not load");
    for (auto _ : state)
        if (!host.restart().empty()) state.SkipWithError("the scene does not load");
}
BENCHMARK(BM_BootGameSceneFromText)->Unit(benchmark::kMicrosecond);

// The game scene's document read from the build's bake: the file, its key and its checks.
void BM_ReadSceneBake(benchmark::State& state) {
    const std::string text = readFile(fs::path(VILLAGE_ASSETS) / "scene0.toml");
    const std::string bake = readFile(villageBinary().parent_path() / "nav" / "scene0.scenedoc");
    const std::span<const unsigned char> bytes(reinterpret_cast<const unsigned char*>(bake.data()),
                                               bake.size());
    for (auto _ : state) {
        auto doc = SceneDoc::fromBake(bytes, sceneDocKey(text));
        if (!doc) return state.SkipWithError("no bake of the scene as it is");
        benchmark::DoNotOptimize(doc);
    }
}
BENCHMARK(BM_ReadSceneBake)->Unit(benchmark::kMicrosecond);

// The game scene's document read through the key tables into its description: what a bake of
// the description in place of the document would save at most.
void BM_ReadSceneDesc(benchmark::State& state) {
    const std::string text = readFile(fs::path(VILLAGE_ASSETS) / "scene0.toml");
    const toml::table table = toml::parse(std::string_view(text), std::string_view("scene0.toml"));
    const SceneDoc doc(table);
    const ScriptRegistry scripts = gameScripts();
    for (auto _ : state) {
        SceneProblems problems("scene0.toml");
        SceneDesc desc = readSceneDesc(doc.root(), scripts, problems);
        if (!problems.empty()) return state.SkipWithError("the scene has problems");
        benchmark::DoNotOptimize(desc);
    }
}
BENCHMARK(BM_ReadSceneDesc)->Unit(benchmark::kMicrosecond);

// A restart on the same host: the navigation mesh the first boot made is used again.
void BM_RestartGameScene(benchmark::State& state) {
    auto store = makeMemoryStore();
    Trace trace;
    GameConfig c;
    c.assets = VILLAGE_ASSETS;
    GameHost host(*store, trace, c);
    if (!host.boot().empty()) return state.SkipWithError("the scene does not load");
    for (auto _ : state)
        if (!host.restart().empty()) state.SkipWithError("the scene does not load");
}
BENCHMARK(BM_RestartGameScene)->Unit(benchmark::kMicrosecond);

// Simulated time of shipped scenarios per second of wall time, `village run` of the files as one
// whole process (start-up included, as CI runs them). Simulated time is that of the last line of
// each file's trace (a lower bound).
void BM_ScenarioThroughput(benchmark::State& state, std::vector<std::string> names) {
    ScratchDir dir;
    const fs::path trace = dir.path() / "trace.txt";
    std::vector<std::string> argv{villageBinary().string(), "run"};
    for (const std::string& n : names)
        argv.push_back((fs::path(VILLAGE_ASSETS) / "scenarios" / n).string());
    std::vector<std::string> traced{argv[0], "run", "--trace", trace.string()};
    traced.insert(traced.end(), argv.begin() + 2, argv.end());
    if (runQuietly(traced) != 0) {
        state.SkipWithError("a scenario fails");
        return;
    }
    std::istringstream lines(readFile(trace));
    double simulated = 0, last = 0;
    for (std::string line; std::getline(lines, line);) {
        if (line.empty()) continue;
        if (line[0] == '#') {
            simulated += last; // the previous file's end
            last = 0;
        } else {
            last = std::stod(line);
        }
    }
    simulated += last;
    double wall = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        if (runQuietly(argv) != 0) state.SkipWithError("a scenario fails");
        wall += secondsSince(t0);
    }
    state.counters["simulated_s"] = simulated;
    state.counters["sim_per_wall"] = simulated * static_cast<double>(state.iterations()) / wall;
}
BENCHMARK_CAPTURE(BM_ScenarioThroughput, story, std::vector<std::string>{"story.scn"})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ScenarioThroughput, repair, std::vector<std::string>{"repair.scn"})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ScenarioThroughput, story_and_repair,
                  std::vector<std::string>{"story.scn", "repair.scn"})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
} // namespace village::bench
