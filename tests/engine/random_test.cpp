// The seeded random source and its queue of forced results.

#include "engine/random.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace village::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Draws are checked for repeatability, for their bounds and for how forced results displace them.
// This helper takes a run of integer draws, so two sources can be compared as whole sequences. A
// source reports to the Faults it was built with, so each test declares that first and it outlives
// the source. Forced results wait in one queue that integer and float draws both take from, and
// seeded draws resume once it is empty.
std::vector<int> ints(Random& r, int n, int a, int b) {
    std::vector<int> out;
    for (int i = 0; i < n; ++i) out.push_back(r.range(a, b));
    return out;
}

TEST(RandomSeed, SameSeedSameDrawsOtherSeedOtherDraws) {
    Faults f;
    Random a(42, f), b(42, f), c(43, f);
    const auto da = ints(a, 50, 0, 1000), db = ints(b, 50, 0, 1000), dc = ints(c, 50, 0, 1000);
    EXPECT_EQ(da, db);
    EXPECT_NE(da, dc);
    // After fifty integer draws each, the two sources are still in step, and this holds for float
    // draws too.
    EXPECT_EQ(a.range(0.0f, 1.0f), b.range(0.0f, 1.0f));
}

TEST(RandomRange, IntegersStayInHalfOpenRangeAndReachBothEnds) {
    Faults f;
    Random r(7, f);
    std::set<int> seen;
    // With five possible values, 2000 draws practically cannot miss one, and the fixed seed makes
    // the outcome the same on each run.
    for (int i = 0; i < 2000; ++i) {
        const int v = r.range(-2, 3);
        ASSERT_GE(v, -2);
        ASSERT_LT(v, 3);
        seen.insert(v);
    }
    EXPECT_EQ(seen, (std::set<int>{-2, -1, 0, 1, 2}));
    for (int i = 0; i < 100; ++i) ASSERT_EQ(r.range(5, 6), 5);
    EXPECT_EQ(r.range(4, 4), 4) << "an empty range gives its start";
    // A reversed range is treated like an empty one: it gives its start and reports no fault.
    EXPECT_EQ(r.range(4, 1), 4);
    EXPECT_FALSE(f.any());
}

TEST(RandomRange, FloatsStayInTheClosedRange) {
    Faults f;
    Random r(9, f);
    // Both start beyond the opposite end of the range, so the first draw replaces them.
    float lo = 10, hi = -10;
    for (int i = 0; i < 5000; ++i) {
        const float v = r.range(-1.5f, 2.5f);
        ASSERT_GE(v, -1.5f);
        ASSERT_LE(v, 2.5f);
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    // A tenth is one fortieth of the range's width of 4, so about 125 of the 5000 draws should
    // fall that close to each end.
    EXPECT_LT(lo, -1.4f);
    EXPECT_GT(hi, 2.4f);
    EXPECT_EQ(r.range(3.0f, 3.0f), 3.0f);
}

TEST(RandomForced, ForcedResultsComeFirstInOrderThenTheSeededDrawsResume) {
    Faults f;
    // The second source has the same seed and is never forced, so it shows what the seeded draws
    // would have been.
    Random r(5, f), plain(5, f);
    r.force(2, "scenario.scn:4");
    // A quarter is exact in binary, so the float drawn can be compared for equality.
    r.force(0.25, "scenario.scn:5");
    r.force(0, "scenario.scn:6");
    EXPECT_EQ(r.forcedLeft(), 3u);
    EXPECT_EQ(r.range(0, 3), 2);
    EXPECT_EQ(r.range(0.0f, 1.0f), 0.25f);
    EXPECT_EQ(r.range(0, 3), 0);
    EXPECT_EQ(r.forcedLeft(), 0u);
    EXPECT_EQ(ints(r, 20, 0, 100), ints(plain, 20, 0, 100)) << "forcing uses up no seeded draw";
    EXPECT_FALSE(f.any());
}

// One forced value that does not fit the draw it meets, with the fault expected for it.
struct BadForce {
    const char* name;
    double value;
    bool integer; // drawn as an integer in [0, 3), otherwise as a float in [0, 1]
    const char* fault;
};

class RandomForcedOutOfRange : public ::testing::TestWithParam<BadForce> {};

TEST_P(RandomForcedOutOfRange, IsReportedWithItsOriginAndTheRangeStartIsUsed) {
    const BadForce& c = GetParam();
    Faults f;
    Random r(1, f);
    r.force(c.value, "quest.scn:12");
    // A good value queued behind the bad one shows that the bad one is used up and not tried
    // again.
    r.force(1, "quest.scn:13");
    if (c.integer)
        EXPECT_EQ(r.range(0, 3), 0);
    else
        EXPECT_EQ(r.range(0.0f, 1.0f), 0.0f);
    EXPECT_THAT(f.list(), ElementsAre(c.fault));
    EXPECT_EQ(r.range(0, 3), 1) << "the next forced result is still used";
}

// The value 3 fails because the integer range excludes its end, and 1.5 fails although it lies
// between the bounds, because it is not whole.
INSTANTIATE_TEST_SUITE_P(
    Draws, RandomForcedOutOfRange,
    ::testing::Values(BadForce{"intAtEnd", 3, true,
                               "quest.scn:12: forced draw 3 is outside the integer range [0, 3)"},
                      BadForce{"intBelow", -1, true,
                               "quest.scn:12: forced draw -1 is outside the integer range [0, 3)"},
                      BadForce{"intFraction", 1.5, true,
                               "quest.scn:12: forced draw 1.5 is outside the integer range [0, 3)"},
                      BadForce{"floatAbove", 1.25, false,
                               "quest.scn:12: forced draw 1.25 is outside the range [0, 1]"},
                      BadForce{"floatBelow", -0.5, false,
                               "quest.scn:12: forced draw -0.5 is outside the range [0, 1]"}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(RandomForced, BothEndsOfTheFloatRangeAreAccepted) {
    Faults f;
    Random r(1, f);
    r.force(0, "a");
    // Forcing 1 is valid here since the float range includes its end, unlike the integer range.
    r.force(1, "b");
    EXPECT_EQ(r.range(0.0f, 1.0f), 0.0f);
    EXPECT_EQ(r.range(0.0f, 1.0f), 1.0f);
    EXPECT_THAT(f.list(), IsEmpty());
}

} // namespace
} // namespace village::test
