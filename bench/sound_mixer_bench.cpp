// The desktop game's sound per frame: the mixer and the subtitles following 16 clips at once,
// on SDL's silent driver.

#include "app/game_host.h"
#include "desktop/mixer.h"
#include "desktop/subtitles.h"
#include "engine/object.h"

#include <benchmark/benchmark.h>

namespace village {
namespace {

// Sixteen voice lines and effects long enough to sound through the whole measurement.
constexpr const char* kClips[] = {"auS3",  "auS4", "auS5",  "auS6",      "auS7",   "auS8",
                                  "auS9",  "auT6", "auaT6", "auHL1",     "auaHL1", "auP1",
                                  "auaP1", "auF2", "auaF2", "auElectric"};

void BM_SoundFrame16Clips(benchmark::State& state) {
    std::vector<std::string> problems;
    const SoundBook book = SoundBook::read(VILLAGE_ASSETS, problems);
    MixerConfig m;
    m.media = VILLAGE_MEDIA;
    m.book = &book;
    m.silent = true;
    std::string error;
    auto mixer = Mixer::open(m, error);
    if (!mixer) {
        state.SkipWithError(error.c_str());
        return;
    }
    Subtitles subtitles(book);
    AudioOuts outs;
    outs.add(mixer.get());
    outs.add(&subtitles);
    auto store = makeMemoryStore();
    Trace trace;
    GameConfig c;
    c.assets = VILLAGE_ASSETS;
    c.listens = true;
    GameHost host(*store, trace, c);
    if (!host.boot().empty()) {
        state.SkipWithError("the scene does not load");
        return;
    }
    Scene& scene = host.runtime().scene();
    mixer->preload(scene);
    for (const char* name : kClips) scene.find(name)->clip()->play();
    outs.take(host.runtime().output());
    for (auto _ : state) outs.frameEnded(host.runtime().now());
    state.counters["sounding"] = mixer->sounding();
    host.quit();
}
BENCHMARK(BM_SoundFrame16Clips);

} // namespace
} // namespace village
