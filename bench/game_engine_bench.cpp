// The cost of sequences as their number grows: one frame that resumes all of them, and the
// start of one more. Built on the engine alone, with a scene of one object and one script.

#include "engine/prefs.h"
#include "engine/runtime.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

namespace village {
namespace {

class BenchLoop final : public Script {
public:
    static constexpr std::string_view kClass = "benchLoop";
    std::string_view className() const override { return kClass; }

    Sequence everyFrame() {
        for (;;) co_await seconds(0.02);
    }
    Sequence oneFrame() { co_await seconds(0.02); }
};

// A runtime over a temporary scene folder, trace off as in a normal game.
class World {
public:
    World() {
        std::string pattern = (std::filesystem::temp_directory_path() / "village-bench-XXXXXX");
        if (::mkdtemp(pattern.data())) dir_ = pattern;
        std::ofstream(dir_ / "scene0.toml") << "[[object]]\nname = \"host\"\n"
                                               "[[script]]\nclass = \"benchLoop\"\n"
                                               "object = \"host\"\n";
        registry_.add<BenchLoop>();
        RuntimeConfig config;
        config.assets = dir_;
        rt_ = std::make_unique<Runtime>(registry_, *store_, trace_, config);
        ok_ = rt_->loadScene(0).empty();
    }
    ~World() {
        rt_.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    bool ok() const { return ok_; }
    Runtime& rt() { return *rt_; }
    BenchLoop& script() { return *rt_->scene().script<BenchLoop>(); }

private:
    std::filesystem::path dir_;
    ScriptRegistry registry_;
    std::unique_ptr<PrefStore> store_ = makeMemoryStore();
    Trace trace_;
    std::unique_ptr<Runtime> rt_;
    bool ok_ = false;
};

// One whole frame (physics step included) in which every one of n sequences resumes and waits
// again.
void BM_FrameResumingSequences(benchmark::State& state) {
    World w;
    if (!w.ok()) {
        state.SkipWithError("the bench scene does not load");
        return;
    }
    const auto n = state.range(0);
    for (std::int64_t i = 0; i < n; ++i) w.script().start(w.script().everyFrame());
    for (int i = 0; i < 3; ++i) w.rt().frame(); // tables at their steady size
    for (auto _ : state) w.rt().frame();
    state.SetItemsProcessed(state.iterations() * n);
    state.counters["running"] = static_cast<double>(w.rt().scene().scheduler().runningCount());
}
BENCHMARK(BM_FrameResumingSequences)->Arg(1)->Arg(100)->Arg(10'000);

// The resume phase alone (no physics step, no script updates): what the n sequences cost a
// frame.
void BM_ResumePhase(benchmark::State& state) {
    World w;
    if (!w.ok()) {
        state.SkipWithError("the bench scene does not load");
        return;
    }
    const auto n = state.range(0);
    for (std::int64_t i = 0; i < n; ++i) w.script().start(w.script().everyFrame());
    Scheduler& sched = w.rt().scene().scheduler();
    Time now = sched.now();
    for (int i = 0; i < 3; ++i) {
        sched.setNow(now += 20'000);
        sched.resumeDue();
    }
    for (auto _ : state) {
        sched.setNow(now += 20'000);
        sched.resumeDue();
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_ResumePhase)->Arg(1)->Arg(100)->Arg(10'000);

// start() of one sequence (its frame, its slot, its first step up to the wait) while n others
// run. Every 1024 starts a frame, not timed, lets them finish.
void BM_StartSequence(benchmark::State& state) {
    World w;
    if (!w.ok()) {
        state.SkipWithError("the bench scene does not load");
        return;
    }
    BenchLoop& s = w.script();
    for (std::int64_t i = 0; i < state.range(0); ++i) s.start(s.everyFrame());
    w.rt().frame();
    int batch = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(s.start(s.oneFrame()));
        if (++batch == 1024) {
            state.PauseTiming();
            w.rt().frame();
            batch = 0;
            state.ResumeTiming();
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StartSequence)->Arg(1)->Arg(100)->Arg(10'000);

} // namespace
} // namespace village
