// The scheduler alone: one sequence due every frame while many others wait, the cost of its
// resume (its next wait included) as the number of waiting ones grows. Both sizes run in the
// same benchmark, so the ratio is taken under the same machine load.

#include "bench_support.h"
#include "engine/sequence.h"

namespace village::bench {
namespace {

Sequence everyFrame() {
    for (;;) co_await seconds(0.02);
}

// Long waits that stay pending through the run: spread over years, some a frame apart.
Sequence longWait(double s) {
    co_await seconds(s);
}

struct Crowd {
    Scheduler sched;
    Time now = 0;
    explicit Crowd(int running) {
        sched.start(everyFrame(), nullptr);
        for (int i = 1; i < running; ++i)
            sched.start(longWait(1e8 + 0.02 * i + (i % 7) * 1e6), nullptr);
        for (int i = 0; i < 3; ++i) frame();
    }
    void frame() {
        sched.setNow(now += 20'000);
        sched.resumeDue();
    }
};

void BM_ResumeOneDue(benchmark::State& state) {
    Crowd few(100);
    Crowd many(static_cast<int>(state.range(0)));
    constexpr int kBlock = 64;
    double fewSeconds = 0, manySeconds = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < kBlock; ++i) few.frame();
        fewSeconds += secondsSince(t0);
        t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < kBlock; ++i) many.frame();
        manySeconds += secondsSince(t0);
    }
    const double frames = static_cast<double>(state.iterations()) * kBlock;
    state.counters["ns_at_100"] = fewSeconds / frames * 1e9;
    state.counters["ns_at_n"] = manySeconds / frames * 1e9;
    state.counters["ratio"] = manySeconds / fewSeconds;
    state.counters["running"] = static_cast<double>(many.sched.runningCount());
}
BENCHMARK(BM_ResumeOneDue)->ArgName("running")->Arg(100'000)->Arg(10'000);

} // namespace
} // namespace village::bench
