// Path-finding in the village: building its navigation mesh or reading it back, and one crowd
// update with the walker on his round.

#include "app/game_host.h"
#include "engine/agent.h"
#include "engine/runtime.h"

#include <benchmark/benchmark.h>

namespace village {
namespace {

struct Village {
    Village() : host(*store, trace, config()) { loaded = host.boot().empty(); }
    static GameConfig config() {
        GameConfig c;
        c.assets = VILLAGE_ASSETS;
        return c;
    }
    std::unique_ptr<PrefStore> store = makeMemoryStore();
    Trace trace;
    GameHost host;
    bool loaded = false;
};

void BM_VillageNavMeshBuild(benchmark::State& state) {
    Village v;
    if (!v.loaded) return state.SkipWithError("the scene does not load");
    std::vector<Object*> objects;
    for (Object& o : v.host.runtime().scene().objects()) objects.push_back(&o);
    const SceneNavigation nav = sceneNavigation(objects);
    int polygons = 0;
    for (auto _ : state) {
        NavMesh mesh(nav.geometry, nav.settings);
        polygons = mesh.polygonCount();
        benchmark::DoNotOptimize(polygons);
    }
    state.counters["polygons"] = polygons;
}
BENCHMARK(BM_VillageNavMeshBuild)->Unit(benchmark::kMillisecond);

// What a boot pays instead: the mesh read from the build's bake (file, checks, Detour), and the
// mesh a host already made handed to the next scene (a copy of the tile, Detour).
void BM_VillageNavMeshFrom(benchmark::State& state, bool baked) {
    Village v;
    if (!v.loaded) return state.SkipWithError("the scene does not load");
    std::vector<Object*> objects;
    for (Object& o : v.host.runtime().scene().objects()) objects.push_back(&o);
    const SceneNavigation nav = sceneNavigation(objects);
    NavMeshCache kept;
    kept.mesh("scene0", nav.geometry, nav.settings);
    for (auto _ : state) {
        if (baked) {
            NavMeshCache cache(bakedFolders(VILLAGE_ASSETS));
            auto mesh = cache.mesh("scene0", nav.geometry, nav.settings);
            if (cache.counts().baked != 1) return state.SkipWithError("no bake of the village");
            benchmark::DoNotOptimize(mesh);
        } else {
            auto mesh = kept.mesh("scene0", nav.geometry, nav.settings);
            benchmark::DoNotOptimize(mesh);
        }
    }
}
BENCHMARK_CAPTURE(BM_VillageNavMeshFrom, baked, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_VillageNavMeshFrom, kept, false)->Unit(benchmark::kMicrosecond);

// The walker heading along the street, turned back whenever he arrives, so he is always walking.
void BM_VillageCrowdUpdate(benchmark::State& state) {
    Village v;
    if (!v.loaded) return state.SkipWithError("the scene does not load");
    Scene& scene = v.host.runtime().scene();
    NavAgent& walker = *scene.find("ro")->agent();
    const Vec3 ends[2] = {{-44, 0, 2}, {-18, 0, -16}};
    int leg = 0;
    walker.setDestination(ends[leg]);
    for (auto _ : state) {
        scene.stepAgents(0.02);
        if (walker.within(walker.stoppingDistance())) walker.setDestination(ends[leg ^= 1]);
    }
}
BENCHMARK(BM_VillageCrowdUpdate)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace village
