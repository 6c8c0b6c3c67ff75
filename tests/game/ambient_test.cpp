// Zumi's clip machine and stone loop, Pir's turn and the walker's round.

#include "ambient/scOther.h"
#include "ambient/scRo.h"
#include "game_fixture.h"
#include "player/scPlayer.h"

#include <cmath>
#include <limits>

namespace village::testing {
namespace {

// ---- The clip machine: which clip each draw plays, in either voice set

struct Draw {
    std::int32_t language;
    int n;
    const char* clip; // "" for none
};

class MachineDraw : public GameTest, public ::testing::WithParamInterface<Draw> {};

TEST_P(MachineDraw, PlaysTheMachineSoundAndAtMostTheOneClipOfTheDraw) {
    scPlayer& p = script<scPlayer>();
    p.Language = GetParam().language;
    rt().random().force(GetParam().n, "test");
    takeTrace();
    p.zumiMachin();
    std::vector<std::string> started;
    for (Clip* c : p.lk)
        if (c->starts()) started.push_back(c->object().name());
    for (Clip* c : p.alk)
        if (c->starts()) started.push_back(c->object().name());
    const std::string want = GetParam().clip;
    EXPECT_EQ(started, want.empty() ? std::vector<std::string>{} : std::vector{want});
    EXPECT_EQ(p.lkmk->starts(), 1);
    // The machine's sound comes first.
    const std::string t = takeTrace();
    if (!want.empty()) {
        EXPECT_LT(t.find("play lkmk"), t.find("play " + want + "\n")) << t;
    }
}

INSTANTIATE_TEST_SUITE_P(BothSets, MachineDraw,
                         ::testing::Values(Draw{1, 0, ""}, Draw{1, 1, "lk1"}, Draw{1, 13, "lk13"},
                                           Draw{1, 25, "lk25"}, Draw{1, 26, "lk26"}, Draw{2, 0, ""},
                                           Draw{2, 1, "alk1"}, Draw{2, 13, "alk13"},
                                           Draw{2, 25, "alk25"},
                                           // The second set has no 26th clip.
                                           Draw{2, 26, "alk25"},
                                           // Any language but the first takes the second set.
                                           Draw{0, 4, "alk4"}, Draw{3, 26, "alk25"}),
                         [](const auto& p) {
                             return "language" + std::to_string(p.param.language) + "draw" +
                                    std::to_string(p.param.n);
                         });

// ---- The stone loop across a conversation

struct StoneCase {
    const char* name;
    double talkAt;                // seconds; the conversation lasts 21
    std::vector<double> triggers; // the stone animation's triggers up to 110 s
};

class StoneLoop : public GameTest, public ::testing::WithParamInterface<StoneCase> {};

TEST_P(StoneLoop, NeverTriggersWhileZumiTalksAndRunsOnce) {
    scPlayer& p = script<scPlayer>();
    Animator& lAnim = *object("lAnim").animator();
    std::vector<double> at;
    int before = 0;
    for (int frame = 1; frame <= 110 * 50; ++frame) {
        if (frame == static_cast<int>(GetParam().talkAt * 50)) p.start(p.zumi());
        const bool talking = p.zumiTalking;
        rt().frame();
        if (lAnim.fires("isSton") != before) {
            before = lAnim.fires("isSton");
            at.push_back(std::round(toSeconds(rt().now()) * 100) / 100);
            EXPECT_FALSE(talking && p.zumiTalking) << "at " << toSeconds(rt().now());
        }
    }
    EXPECT_EQ(at, GetParam().triggers);
}

INSTANTIATE_TEST_SUITE_P(Conversations, StoneLoop,
                         ::testing::Values(
                             // Over within the loop's 40-second wait: no second loop, no shift.
                             StoneCase{"duringTheWait", 10, {0.02, 40.02, 80.02}},
                             // Running at 40 s: looks again at 48 s, still talking, then at 56 s.
                             StoneCase{"acrossTheTrigger", 30, {0.02, 56.02, 96.02}},
                             // Ends at 60 s: the looks at 40, 48 and 56 s find it running.
                             StoneCase{"threeLooks", 39, {0.02, 64.02, 104.02}}),
                         [](const auto& p) { return std::string(p.param.name); });

// ---- Pir turns about the vertical axis only

struct PlayerAt {
    const char* name;
    Vec3 player;
};

class PirTurn : public GameTest, public ::testing::WithParamInterface<PlayerAt> {};

TEST_P(PirTurn, FacesThePlayersHorizontalPosition) {
    Object& pir = object("pir");
    body().setPosition(GetParam().player);
    frames(1);
    const Vec3 p = body().position(), q = pir.position();
    EXPECT_NEAR(pir.yaw(), std::atan2(p.x - q.x, p.z - q.z), 1e-9);
    EXPECT_EQ(pir.position().y, 0); // never lifted or tilted towards the player
}

INSTANTIATE_TEST_SUITE_P(Places, PirTurn,
                         ::testing::Values(PlayerAt{"inTheStreet", {0, 0, 4}},
                                           PlayerAt{"onTheLadderRoof", {70, 4, 12}},
                                           PlayerAt{"eastOfHim", {12, 0, 11}},
                                           PlayerAt{"behindHim", {8, 0, 16}}),
                         [](const auto& p) { return std::string(p.param.name); });

// ---- The walker's index rule

// Hands out a remaining distance per call and records the destinations it is given.
class FakeAgent final : public PathAgent {
public:
    std::vector<double> remaining; // one per frame; the last one repeats
    std::vector<Vec3> destinations;
    mutable std::size_t asked = 0;
    void setDestination(Vec3 t) override { destinations.push_back(t); }
    double remainingDistance() const override {
        const std::size_t i = std::min(asked++, remaining.size() - 1);
        return remaining[i];
    }
    double stoppingDistance() const override { return 0.5; }
};

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

struct RouteCase {
    const char* name;
    int points;
    std::vector<double> remaining;
    std::vector<int> index;       // after each frame
    std::vector<int> destination; // the waypoint set in each frame
};

class WalkerRule : public GameTest, public ::testing::WithParamInterface<RouteCase> {};

TEST_P(WalkerRule, AdvancesOnArrivalAndTurnsBackInTheFrameItReachesTheLast) {
    scRo& ro = script<scRo>();
    const char* names[] = {"pirTrig", "babagoliTrig", "farmanTrig", "halvaTrig", "hasanTrig"};
    ro.wayPoints.clear();
    for (int i = 0; i < GetParam().points; ++i) ro.wayPoints.push_back(&object(names[i]));
    FakeAgent fake;
    fake.remaining = GetParam().remaining;
    ro.agent = &fake;
    ro.onStart();
    ASSERT_EQ(fake.destinations.size(), 1u);
    EXPECT_EQ(fake.destinations[0], ro.wayPoints[0]->position());
    std::vector<int> index, destination;
    for (std::size_t f = 0; f < GetParam().index.size(); ++f) {
        ro.onUpdate();
        index.push_back(ro.m_CurrentWaypointIndex);
        for (int w = 0; w < GetParam().points; ++w)
            if (fake.destinations.back() == ro.wayPoints[w]->position()) destination.push_back(w);
    }
    EXPECT_EQ(index, GetParam().index);
    EXPECT_EQ(destination, GetParam().destination);
}

INSTANTIATE_TEST_SUITE_P(
    Routes, WalkerRule,
    ::testing::Values(
        RouteCase{"fourPointsAlwaysArriving", 4, {0.0}, {1, 2, 0, 1, 2, 0}, {1, 2, 3, 1, 2, 3}},
        RouteCase{"twoPointsHeadForTheSecondEveryFrame", 2, {0.0}, {0, 0, 0}, {1, 1, 1}},
        RouteCase{"notANumberNeverArrives", 3, {kNaN}, {0, 0, 0}, {0, 0, 0}},
        // At the stopping distance counts as there; a hair beyond it does not.
        RouteCase{
            "stoppingDistanceIsArrival", 3, {3.0, 0.5, 0.5000001, 0.2}, {0, 1, 1, 0}, {0, 1, 1, 2}},
        RouteCase{"pathPendingAfterEachArrival",
                  5,
                  {0.1, kNaN, 4.0, 0.4, kNaN, 0.3, 0.3, 0.0},
                  {1, 1, 1, 2, 2, 3, 0, 1},
                  {1, 1, 1, 2, 2, 3, 4, 1}}),
    [](const auto& p) { return std::string(p.param.name); });

// The real agent on the village's mesh: the index goes 1, 2, 3, 0 round after round, is never
// seen at the last waypoint after a frame, and each arrival is within the stopping distance.
TEST_F(GameTest, WalkerGoesRoundTheRowHouseOnTheRealAgent) {
    scRo& ro = script<scRo>();
    const auto last = static_cast<std::int32_t>(ro.wayPoints.size()) - 1;
    std::vector<std::int32_t> seen{ro.m_CurrentWaypointIndex};
    for (int frame = 0; frame < 115 * 50; ++frame) {
        const std::int32_t before = ro.m_CurrentWaypointIndex;
        rt().frame();
        const std::int32_t now = ro.m_CurrentWaypointIndex;
        ASSERT_NE(now, last);
        if (now == before) continue;
        seen.push_back(now);
        // Arrived at the waypoint it was heading for.
        const Vec3 at = object("ro").position(), point = ro.wayPoints[before]->position();
        EXPECT_LE(std::hypot(at.x - point.x, at.z - point.z), ro.agent->stoppingDistance() + 1e-3);
    }
    EXPECT_EQ(seen, (std::vector<std::int32_t>{0, 1, 2, 3, 0, 1, 2, 3, 0, 1}));
}

TEST_F(GameTest, PlayerBumpsIntoTheWalker) {
    // The walker leaves roPoint1 westwards along the street; the player walks east into him.
    Object& ro = object("ro");
    frames(1);
    body().setPosition({-24, 0, 2});
    scene().player()->teleport({-24, 0, 2}, 3.14159265358979 / 2);
    rt().input().setAxis(Axis::Vertical, 1);
    double closest = 1e9;
    for (int i = 0; i < 150; ++i) {
        frames(1);
        const Vec3 a = body().position(), b = ro.position();
        closest = std::min(closest, std::hypot(a.x - b.x, a.z - b.z));
        ASSERT_LT(a.x, b.x) << "walked through him at frame " << i;
    }
    // Capsules of 0.3 and 0.4 m: they meet, and the walker pushes the player back before him.
    EXPECT_GT(closest, 0.5);
    EXPECT_LT(closest, 0.75);
    EXPECT_LT(body().position().x, -22);
}

TEST_F(GameTest, SameRunGivesTheSameTraceWithTheWalker) {
    auto run = [this] {
        launch();
        takeFullTrace();
        frames(60 * 50);
        return takeFullTrace();
    };
    const std::string first = run(), second = run();
    EXPECT_NE(first.find("move ro"), std::string::npos);
    EXPECT_EQ(first, second);
}

} // namespace
} // namespace village::testing
