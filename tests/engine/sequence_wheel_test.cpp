// The scheduler's wheel of frame buckets against the plain rule it must keep: a step resumes on
// the first frame whose time is at least its wait's start plus the wait, never in the frame it
// began waiting, earliest wake first and then in the order the sequences were started. Frames
// that are not a bucket wide, waits past the wheel's turn and long jumps of time included.

#include "engine/sequence.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

namespace village::test {
namespace {

struct Step {
    Time at;
    int seq;
    int step;
    friend bool operator==(const Step&, const Step&) = default;
};

Sequence steps(Scheduler& s, std::vector<Step>& log, int id, std::vector<double> waits) {
    log.push_back({s.now(), id, 0});
    for (std::size_t i = 0; i < waits.size(); ++i) {
        const double w = waits[i];
        co_await seconds(w);
        log.push_back({s.now(), id, static_cast<int>(i) + 1});
    }
}

// The same sequences by the rule alone: every pending wait looked at every frame.
std::vector<Step> byTheRule(const std::vector<std::vector<double>>& plans,
                            const std::vector<Time>& frames) {
    struct Pending {
        Time at;
        int seq;
        std::size_t next;
        std::size_t began; // frame index
    };
    std::vector<Step> log;
    std::vector<Pending> pending;
    for (std::size_t i = 0; i < plans.size(); ++i) {
        log.push_back({0, static_cast<int>(i), 0});
        if (!plans[i].empty())
            pending.push_back({fromSeconds(plans[i][0]), static_cast<int>(i), 0, 0});
    }
    Time now = 0;
    for (std::size_t f = 0; f < frames.size(); ++f) {
        now += frames[f];
        std::vector<Pending> due;
        std::erase_if(pending, [&](const Pending& p) {
            if (p.at > now || p.began == f + 1) return false;
            due.push_back(p);
            return true;
        });
        std::sort(due.begin(), due.end(), [](const Pending& a, const Pending& b) {
            return a.at != b.at ? a.at < b.at : a.seq < b.seq;
        });
        for (const Pending& p : due) {
            log.push_back({now, p.seq, static_cast<int>(p.next) + 1});
            const auto& plan = plans[static_cast<std::size_t>(p.seq)];
            if (p.next + 1 < plan.size())
                pending.push_back({now + fromSeconds(plan[p.next + 1]), p.seq, p.next + 1, f + 1});
        }
    }
    return log;
}

struct WheelCase {
    const char* name;
    Time bucketWidth;
    std::vector<Time> frames;
    friend void PrintTo(const WheelCase& c, std::ostream* os) { *os << c.name; }
};

class SequenceWheel : public ::testing::TestWithParam<WheelCase> {};

TEST_P(SequenceWheel, ResumesWhenAndInTheOrderTheRuleSays) {
    const WheelCase& c = GetParam();
    // Waits on bucket edges and just past them, zero waits, waits past one and two turns of
    // the wheel (1024 buckets), and sequences due together from different starts.
    const std::vector<std::vector<double>> plans{
        {0.02, 0.02, 0.02, 0.02},
        {0.04, 0},
        {0, 0, 0.000001},
        {0.020001, 0.019999, 0.03},
        {20.48, 0.02},
        {20.5, 20.46, 0.01},
        {41, 1},
        {100, 0.5},
        {0.5, 0.5, 0.5, 20.48},
        {1, 0.02},
        {0.98, 0.04},
        {3.3333, 7.7777, 30},
        {20.479999, 0.000001},
        {61.44, 61.44},
        {0.01, 0.01, 0.01, 0.01, 0.01},
    };
    Scheduler s(c.bucketWidth);
    std::vector<Step> log;
    for (std::size_t i = 0; i < plans.size(); ++i)
        s.start(steps(s, log, static_cast<int>(i), plans[i]), nullptr);
    for (const Time f : c.frames) {
        s.setNow(s.now() + f);
        s.resumeDue();
    }
    const std::vector<Step> expected = byTheRule(plans, c.frames);
    ASSERT_EQ(log.size(), expected.size());
    for (std::size_t i = 0; i < log.size(); ++i)
        EXPECT_EQ(log[i], expected[i]) << "entry " << i << ": sequence " << log[i].seq << " step "
                                       << log[i].step << " at " << log[i].at;
    EXPECT_EQ(s.runningCount(), 0u);
    EXPECT_EQ(s.pendingWakes(), 0u);
}

std::vector<Time> repeated(std::vector<Time> pattern, Time total) {
    std::vector<Time> out;
    for (Time t = 0; t < total;)
        for (const Time f : pattern) {
            out.push_back(f);
            t += f;
        }
    return out;
}

std::vector<Time> withJump() {
    std::vector<Time> f = repeated({20'000}, 10'000'000);
    f.push_back(70'000'000); // more than three turns at once
    for (const Time g : repeated({20'000}, 200'000'000)) f.push_back(g);
    return f;
}

INSTANTIATE_TEST_SUITE_P(
    Frames, SequenceWheel,
    ::testing::Values(
        WheelCase{"fiftyFps", 20'000, repeated({20'000}, 200'000'000)},
        WheelCase{"sixtyFps", 20'000, repeated({16'667, 16'667, 16'666}, 200'000'000)},
        WheelCase{"sixtyFpsOwnWidth", 16'667, repeated({16'667, 16'667, 16'666}, 200'000'000)},
        WheelCase{"shortFrames", 20'000, repeated({7'000}, 200'000'000)},
        WheelCase{"longFrames", 20'000, repeated({45'000, 5'000}, 200'000'000)},
        WheelCase{"timeJump", 20'000, withJump()}),
    [](const auto& p) { return std::string(p.param.name); });

} // namespace
} // namespace village::test
