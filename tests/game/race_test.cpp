// The race: its phases from entry to every outcome, the map draw, the shown times, the quick
// messages, the entry refusals and cool-down, the movement lock, and the race ground's layout.

#include "app/game_scripts.h"
#include "app/spot.h"
#include "engine/scene_file.h"
#include "game_fixture.h"
#include "ground_plan.h"
#include "menu/scMenu.h"
#include "player/scPlayer.h"
#include "race/scOnline.h"

#include <fstream>
#include <set>
#include <sstream>

namespace village::testing {
namespace {

// Plays the online race from the main menu through preview, lobby, search, Ready and countdown to
// its outcome, then checks the limits, messages and ground it relies on. Helpers bring a test to
// the lobby or to a running race, and simulated time carries it on. Random results are forced
// beforehand and used up in the order they were queued, so a test must list them in the order the
// game draws them. The last tests examine the scene itself: its opponent list, its walls and the
// layouts of its map variants.
class Race : public GameTest {
protected:
    Race() { frames(1); } // the menu is up

    scOnline& race() { return script<scOnline>(); }
    scMenu& menu() { return script<scMenu>(); }
    bool shown(std::string_view name) { return object(name).activeSelf(); }
    bool locked() { return scene().player()->stopMove; }
    // Queues values for the coming draws, first in, first used. A value outside the range of its
    // draw is recorded as a fault, as ForcedLimitOutsideItsRangeIsAFault shows.
    void draw(std::initializer_list<double> values) {
        for (double v : values) rt().random().force(v, "race_test");
    }

    // From the main menu into the lobby, with a ready delay of 9 s.
    void enter(bool online = true) {
        rt().device().setOnline(online);
        // Without a name the menu refuses the entry and shows PanelMassage instead.
        race().playerName = "Sara";
        draw({9});
        menu().BtnOnlineGame();
        // The preview lasts five seconds; after it the player stands at the start point and
        // activeOnlineGame is set.
        seconds(5);
    }
    // From the lobby (entered online) to the race start: opponent 0, an ordinary race of
    // `limit` seconds on map 1, the drop-out draw given.
    void startRace(float limit, int cpuOffline) {
        // Picks the opponent by index into cpuname, and must be queued before the search ends.
        draw({0});
        seconds(3); // the search ends 7 s after the check, the Ready button a second later
        race().buttReadyGame();
        // The forced ready delay of 9 s, then 5 s of countdown. The race begins in the half second
        // that follows.
        seconds(9 + 5);
        // Order of the draws at the start: 0 for an ordinary race (10 makes it a long one), the
        // limit in seconds, the map, and the drop-out draw.
        draw({0, limit, 1, static_cast<double>(cpuOffline)});
        seconds(0.5);
        // A failed ASSERT leaves just this helper; the calling test goes on, already marked as
        // failed.
        ASSERT_TRUE(race().playing);
    }
};

// ---- The phases

enum class End { Finish, TimeUp };
// One row of the outcome table: how the race ends, the network and drop-out draw at that moment,
// and what must be visible and set afterwards. In these rows a drop-out draw of 2 makes the
// opponent leave and 5 keeps him in.
struct Outcome {
    const char* name;
    End end;
    bool onlineAtEnd;
    int cpuOffline;
    // What the end shows and leaves
    const char* panel;
    bool win, lose, playing, connect;
    float limitAfter; // 0: the drawn limit stays
};
// GoogleTest finds this by argument-dependent lookup and prints the case name instead of the raw
// bytes of the struct.
void PrintTo(const Outcome& c, std::ostream* os) {
    *os << c.name;
}

class RaceOutcome : public Race, public ::testing::WithParamInterface<Outcome> {};

TEST_P(RaceOutcome, EndsInItsPhase) {
    const Outcome& c = GetParam();
    enter();
    startRace(60, c.cpuOffline);
    // First the delay in seconds, then the message number. Outcomes without a result leave both
    // unused.
    draw({2, 5}); // the opponent's message, should one come
    // Changed after the start, so a ConnectionLost row still begins as a normal online race.
    rt().device().setOnline(c.onlineAtEnd);
    if (c.end == End::Finish) {
        seconds(30);
        race().endHomeTrig();
    } else {
        seconds(61);
    }
    EXPECT_TRUE(shown(c.panel));
    for (const char* p : {"PanelHomeTrig", "PanelOnlDisconnet", "PanelOnlDisconnetCpu"})
        if (std::string_view(p) != c.panel) {
            EXPECT_FALSE(shown(p)) << p;
        }
    EXPECT_EQ(shown("objYouWin"), c.win);
    EXPECT_EQ(shown("objYoulose"), c.lose);
    EXPECT_EQ(race().playing, c.playing);
    EXPECT_EQ(race().connect, c.connect);
    EXPECT_EQ(race().fullGameTime, c.limitAfter == 0 ? 60.0f : c.limitAfter);
    // A result brings the opponent's message; an end without a result brings none.
    seconds(2.1);
    // The 2.1 s just pass the forced delay of 2 s.
    EXPECT_EQ(shown("massage"), c.win || c.lose);
    // Nothing further happens at the limit once the race has ended.
    seconds(c.end == End::Finish ? 40 : 5);
    EXPECT_EQ(shown("objYoulose"), c.lose);
    EXPECT_EQ(object("auLose").clip()->starts(), c.lose ? 1 : 0);
}

// The drop-out draw counts when time runs out, not at the finish: with the same draw of 2 one row
// wins and another ends in PanelOnlDisconnetCpu. A lost connection also differs by ending. At the
// limit playing is cleared and the limit stays 60, while at the finish playing stays set and the
// limit becomes 500.
INSTANTIATE_TEST_SUITE_P(
    Phases, RaceOutcome,
    ::testing::Values(
        Outcome{"Won", End::Finish, true, 5, "PanelHomeTrig", true, false, false, true, 0},
        Outcome{"WonDespiteTheDropOutDraw", End::Finish, true, 2, "PanelHomeTrig", true, false,
                false, true, 0},
        Outcome{"Lost", End::TimeUp, true, 5, "PanelHomeTrig", false, true, false, true, 0},
        Outcome{"OpponentDroppedOut", End::TimeUp, true, 2, "PanelOnlDisconnetCpu", false, false,
                false, true, 0},
        Outcome{"ConnectionLost", End::TimeUp, false, 5, "PanelOnlDisconnet", false, false, false,
                false, 0},
        Outcome{"ConnectionLostAtTheFinish", End::Finish, false, 5, "PanelOnlDisconnet", false,
                false, true, false, 500}),
    [](const auto& p) { return std::string(p.param.name); });

// The host points at the end point while a race runs; the race's pause stops nothing.
TEST_F(Race, GoalIsTheEndPointWhileARaceRunsAndItsPauseStopsNothing) {
    enter();
    EXPECT_FALSE(rt().presentation().goal.has_value());
    startRace(60, 5);
    frames(1);
    // An ASSERT, because the next line dereferences the optional.
    ASSERT_TRUE(rt().presentation().goal.has_value());
    EXPECT_LT(distance(*rt().presentation().goal, object("arrowEndPoint").position()), 0.01);
    // The second frame lets the script see the key up, so that the next call counts as a new press
    // and closes the panel again.
    const auto escape = [this] {
        rt().input().setHeld(Key::Escape, true);
        frames(1);
        rt().input().setHeld(Key::Escape, false);
        frames(1);
    };
    escape();
    EXPECT_TRUE(shown("PanelpauseOnline"));
    EXPECT_FALSE(shown("Panelpause"));
    const float before = race().timer;
    seconds(1);
    EXPECT_FALSE(rt().presentation().paused);
    // One simulated second must add one second to the race clock although the pause panel is open.
    EXPECT_NEAR(race().timer - before, 1.0f, 0.001f);
    escape();
    EXPECT_FALSE(shown("PanelpauseOnline"));
    race().endHomeTrig();
    frames(1);
    EXPECT_FALSE(rt().presentation().goal.has_value());
}

TEST_F(Race, EntryPreviewThenLobbyThenSearchThenReady) {
    rt().device().setOnline(true);
    race().playerName = "Sara";
    draw({9});
    menu().BtnOnlineGame();
    EXPECT_TRUE(locked());
    EXPECT_EQ(scene().screenCamera(), &object("camOnlineDemo"));
    EXPECT_FALSE(race().activeOnlineGame);
    // The cool-down flag drops on entry, not when the race starts or ends.
    EXPECT_FALSE(menu().onlineAgain);
    seconds(5);
    EXPECT_TRUE(race().activeOnlineGame);
    EXPECT_TRUE(shown("onlinePanel"));
    EXPECT_LT(distance(body().position(), object("startPint").position()), 0.01);
    EXPECT_NE(scene().screenCamera(), &object("camOnlineDemo"));
    draw({1});
    // Five seconds of preview and these two make the seven after which the search ends.
    seconds(2);
    EXPECT_FALSE(locked()) << "the search frees the player";
    EXPECT_EQ(object("objCpuName").label()->text(), race().cpuname[1]);
    EXPECT_FALSE(shown("buttReady"));
    seconds(1);
    EXPECT_TRUE(shown("buttReady"));
    EXPECT_TRUE(shown("objeCpuName"));
}

TEST_F(Race, OfflineLobbyHoldsTheLockUntilARestartFindsTheNetwork) {
    enter(false);
    EXPECT_TRUE(shown("groupNetError"));
    EXPECT_FALSE(shown("groupNetOK"));
    // Far beyond the 8 s after which an online lobby would have offered the Ready button.
    seconds(20);
    EXPECT_TRUE(locked()) << "no search runs offline";
    EXPECT_FALSE(shown("buttReady"));
    rt().device().setOnline(true);
    draw({0});
    race().buttRestartAfterOffline();
    EXPECT_TRUE(shown("groupNetOK"));
    // The search starts afresh at the restart and takes its full seven seconds from there,
    // whatever time was spent offline.
    seconds(7);
    EXPECT_FALSE(locked());
    seconds(1);
    EXPECT_TRUE(shown("buttReady"));
}

// Leaving releases the lock the entry set, and only that one.
TEST_F(Race, LeavingReleasesTheEntryLockOnly) {
    enter(false);
    race().buttExitOnline();
    EXPECT_FALSE(locked()) << "left offline, the player can walk in the menu and the story";
    EXPECT_TRUE(shown("panelMainMenu"));
    EXPECT_LT(distance(body().position(), object("playerHomeTrig").position()), 0.01);

    // Online, the search frees the player; a lock taken afterwards is not the race's.
    menu().onlineAgain = true;
    enter(true);
    seconds(3);
    ASSERT_FALSE(locked());
    // Takes the same lock again on behalf of the story. Leaving the race must not release it,
    // because the search had already given up the race's own hold.
    script<scPlayer>().startWait();
    race().buttExitOnline();
    EXPECT_TRUE(locked());
}

TEST_F(Race, CountdownAfterLeavingEndsAtZero) {
    enter();
    startRace(60, 5);
    race().endHomeTrig();
    race().buttRestartOnline();
    seconds(8);
    race().buttReadyGame();
    // Leaves while the ready delay and countdown are still pending. They run out during the next
    // 14 s, the label reaches 0, and no race, timer or map may appear.
    race().buttExitOnline();
    seconds(9 + 5);
    EXPECT_EQ(object("NumberToStart").label()->text(), "0");
    EXPECT_EQ(race().fullGameTime, 900);
    seconds(1);
    EXPECT_FALSE(race().playing);
    EXPECT_FALSE(shown("onlineTimer"));
    for (Object* m : race().map) EXPECT_FALSE(m->activeSelf()) << m->name();
}

// ---- The map draw

class MapDraw : public Race, public ::testing::WithParamInterface<int> {};

TEST_P(MapDraw, ShowsExactlyOneVariant) {
    enter();
    draw({0});
    seconds(3);
    race().buttReadyGame();
    seconds(14);
    draw({0, 60, static_cast<double>(GetParam()), 5});
    seconds(0.5);
    // A draw of 0 stands for map10, so 0 and 10 show the same variant; other draws show the map of
    // their own number.
    const int expected = GetParam() == 0 ? 10 : GetParam();
    for (int i = 1; i <= scOnline::kMaps; ++i)
        EXPECT_EQ(shown("map" + std::to_string(i)), i == expected) << "map" << i;
}

INSTANTIATE_TEST_SUITE_P(Draws, MapDraw, ::testing::Values(0, 1, 9, 10, 11, 22));

// ---- The long race, the clock and the shown times

TEST_F(Race, LongRaceDrawsTheLongLimitAndTheLongCoolDown) {
    enter();
    draw({0});
    seconds(3);
    race().buttReadyGame();
    seconds(14);
    // The leading 10 selects the long race, which allows the limit of 300 s that an ordinary race
    // would reject.
    draw({10, 300, 1, 5});
    seconds(0.5);
    EXPECT_EQ(race().randonOneBigTime, 10);
    EXPECT_EQ(race().fullGameTime, 300);
    race().buttExitOnline();
    // The long cool-down is 300 s from leaving: at 299 s the entry is still refused, and at 300.1
    // s it is open again.
    seconds(299);
    menu().BtnOnlineGame();
    EXPECT_TRUE(shown("panelMassage2"));
    menu().buttCloseOnlineAgainPanel();
    seconds(1.1);
    EXPECT_TRUE(menu().onlineAgain);
}

TEST_F(Race, ForcedLimitOutsideItsRangeIsAFault) {
    enter();
    draw({0});
    seconds(3);
    race().buttReadyGame();
    seconds(14);
    // One second over the top of the range. The fault must be recorded, and the limit in use must
    // still not exceed 120.
    draw({0, 121, 1, 5}); // an ordinary race's limit lies in [55, 120]
    seconds(0.5);
    EXPECT_TRUE(rt().faults().any());
    EXPECT_LE(race().fullGameTime, 120);
}

TEST_F(Race, ShownTimesAreTruncatedWholeSeconds) {
    enter();
    startRace(60, 5);
    // Truncation gives 61 where rounding would give 62. The finish is called before another frame
    // can move the clock.
    race().timer = 61.9f;
    race().endHomeTrig();
    EXPECT_EQ(object("winnerTime").label()->text(), "61");
    frames(1);
    EXPECT_EQ(object("objtimer").label()->text(), "Time: 61");
}

TEST_F(Race, ClockRunsFromTheStartOfTheSceneInEveryMode) {
    seconds(3.5);
    EXPECT_EQ(object("objtimer").label()->text(), "Time: 3");
    EXPECT_FALSE(shown("onlineTimer"));
}

TEST_F(Race, FinishOutsideARaceStillShowsTheWin) {
    enter();
    // Nine seconds after entering, the lobby is ready but no race has started, and the finish
    // still names the player as winner.
    seconds(4);
    race().endHomeTrig();
    EXPECT_TRUE(shown("objYouWin"));
    EXPECT_EQ(object("winnerName").label()->text(), "Sara");
}

// ---- Entering and the cool-down

TEST_F(Race, RefusalsAndTheOrdinaryCoolDown) {
    menu().BtnOnlineGame();
    EXPECT_TRUE(shown("PanelMassage")) << "no name yet";
    EXPECT_FALSE(shown("OnlineMap"));
    EXPECT_FALSE(locked());

    // Succeeds straight after the refusal, so a refused entry starts no cool-down.
    enter();
    race().buttExitOnline();
    menu().BtnOnlineGame();
    EXPECT_TRUE(shown("panelMassage2"));
    EXPECT_FALSE(race().activeOnlineGame);
    // The ordinary cool-down is 120 s and counts from leaving: 124 s after the entry the flag is
    // still down, and 1.1 s later it is up.
    seconds(119);
    EXPECT_FALSE(menu().onlineAgain);
    seconds(1.1);
    EXPECT_TRUE(menu().onlineAgain);
}

TEST_F(Race, NameOfAnyLengthIsShownAsTyped) {
    // A single character, a very long name and text outside ASCII must reach the label unchanged,
    // neither cut nor trimmed.
    for (std::string name : {std::string("x"), std::string(500, 'n'), std::string("سارا ✓")}) {
        // The entry of the previous round started a cool-down, which would refuse this one.
        menu().onlineAgain = true;
        rt().device().setOnline(true);
        race().playerName = name;
        draw({9});
        menu().BtnOnlineGame();
        EXPECT_EQ(object("ObjplayerName").label()->text(), name);
        race().buttExitOnline();
    }
}

// The pause key shows the race's pause panel (the menu's part); pausing stops nothing.
TEST_F(Race, PauseStopsNothingAndLeavingFromItLeavesTheRace) {
    enter();
    startRace(60, 5);
    object("PanelpauseOnline").show();
    seconds(10);
    // The clock reads 10 and not the time since the scene began, because the start of the race
    // sets it back to zero.
    EXPECT_EQ(object("objtimer").label()->text(), "Time: 10");
    menu().buttResumeOnline();
    EXPECT_FALSE(shown("PanelpauseOnline"));
    object("PanelpauseOnline").show();
    menu().BtnGoMainMenuFromOnline();
    EXPECT_FALSE(shown("PanelpauseOnline"));
    EXPECT_FALSE(race().activeOnlineGame);
    EXPECT_FALSE(race().playing);
    EXPECT_TRUE(shown("panelMainMenu"));
    EXPECT_FALSE(object("music3").clip()->isPlaying());
}

// ---- Quick messages

// Loss then a touched finish: both flags are set at the first draw.
TEST_F(Race, BothResultsAtTheDrawShowOneMessageOfEachSet) {
    enter();
    startRace(60, 5);
    draw({3, 5}); // the loss's message after 3 s, then after 5 s for the finish
    seconds(61);
    ASSERT_TRUE(shown("objYoulose"));
    race().endHomeTrig();
    // Message numbers are drawn when a delay has run out, not when the result falls. That is why
    // both delays are queued first and both numbers after them.
    draw({4, 7});
    // The loss falls at about 60 s and the finish is touched at 61 s, so their messages are due
    // near 63 s and 66 s. This step reaches 64.1 s, and the next one 66.1 s.
    seconds(3.1);
    EXPECT_TRUE(shown("winMass4"));
    EXPECT_TRUE(shown("loseMass4"));
    EXPECT_FALSE(race().youWin);
    EXPECT_FALSE(race().youLose);
    seconds(2); // the finish's own draw (7) finds both flags cleared
    EXPECT_EQ(race().nomMassage, 7);
    EXPECT_FALSE(shown("winMass7"));
    EXPECT_FALSE(shown("loseMass7"));
    EXPECT_TRUE(shown("winMass4"));
    EXPECT_TRUE(shown("loseMass4"));
    race().buttMassage();
    EXPECT_TRUE(shown("winMassages"));
    EXPECT_TRUE(shown("loseMassages"));
}

class EmptyBox : public Race, public ::testing::WithParamInterface<int> {};

// Numbers 1 to 8 have a message object. With 0, 9 or 10 the banner still opens, but no text of
// either set is shown.
TEST_P(EmptyBox, DrawOutsideOneToEightShowsNoMessage) {
    enter();
    startRace(60, 5);
    draw({2, static_cast<double>(GetParam())});
    seconds(61);
    seconds(2.1);
    EXPECT_TRUE(shown("massage"));
    for (Object* m : race().winMass) EXPECT_FALSE(m->activeSelf()) << m->name();
    for (Object* m : race().loseMass) EXPECT_FALSE(m->activeSelf()) << m->name();
}

INSTANTIATE_TEST_SUITE_P(Draws, EmptyBox, ::testing::Values(0, 9, 10));

TEST_F(Race, MessageButtonDoesNothingWithoutABanner) {
    race().buttMassage();
    EXPECT_FALSE(shown("winMassages"));
    EXPECT_FALSE(shown("loseMassages"));
}

// ---- The scene

TEST(RaceScene, SceneWithoutOpponentNamesIsRefused) {
    std::ifstream in(std::string(VILLAGE_ASSETS) + "/scene0.toml");
    std::stringstream text;
    text << in.rdbuf();
    std::string s = text.str();
    const auto at = s.find("values = { cpuname = [");
    ASSERT_NE(at, std::string::npos);
    // Replaces the rest of that line with an empty list and keeps the newline, so the line numbers
    // in the file do not shift.
    s.replace(at, s.find('\n', at) - at, "values = { cpuname = [] }");
    // Counts the newlines before the entry and adds one, since lines are numbered from 1. The
    // loader must report this very line.
    const auto line = 1 + std::count(s.begin(), s.begin() + static_cast<long>(at), '\n');

    const ScriptRegistry scripts = gameScripts();
    auto store = makeMemoryStore();
    Trace trace;
    Runtime rt(scripts, *store, trace, RuntimeConfig{});
    Scene scene(rt, 0);
    const auto problems = loadSceneText(s, "scene0.toml", scene, scripts);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0], "scene0.toml:" + std::to_string(line) +
                               ": scOnline.cpuname needs at least 1 text, but the scene gives 0 "
                               "(list them in the script's values table)");
}

// Checks the race ground by walking a grid laid over the scene. The wide bounds take in village
// and course together; the narrow ones hold just the course and serve for measuring the way.
class RaceGround : public Race {
protected:
    static constexpr GroundPlan::Bounds kAll{-90, 170, -60, 60};
    static constexpr GroundPlan::Bounds kCourse{126, 154, -42, 42};
    // The shortest way on foot from the start point to a spot where the front trigger touches
    // the finish, in metres; negative when there is none.
    double wayToTheFinish() {
        // Built anew on each call, so that it sees the map variant shown at that moment.
        const GroundPlan plan(scene(), kCourse);
        const auto steps = plan.stepsFrom(object("startPint").position());
        Vec3 feet;
        double yaw = 0;
        // An EXPECT, because GoogleTest's ASSERT macros cannot be used in a function that returns
        // a value.
        EXPECT_TRUE(spotFacing(*scene().player(), object("arrowEndPoint"), feet, yaw));
        const int n = steps[plan.index(feet)];
        // Converts grid steps to metres; a negative count means that the spot cannot be reached.
        return n < 0 ? -1 : n * GroundPlan::kCell;
    }
};

TEST_F(RaceGround, IsWalledOffFromTheVillage) {
    const GroundPlan plan(scene(), kAll);
    const auto reach = plan.reachableFrom(body().position());
    EXPECT_FALSE(reach[plan.index(object("startPint").position())]);
    EXPECT_FALSE(reach[plan.index(object("arrowEndPoint").position())]);
    // The counter-check: a place in the village is reachable, so the two refusals above do not
    // come from an empty search.
    EXPECT_TRUE(reach[plan.index(object("playerHomeTrig").position())]);
}

// Even walking (4 m/s) on the longest way, the finish comes well inside the shortest limit.
TEST_F(RaceGround, EveryVariantLeadsToTheFinishWellInsideTheShortestLimit) {
    std::set<std::vector<std::pair<double, double>>> layouts;
    for (Object* m : race().map) {
        // Clears the variant of the previous round, whose obstacles would otherwise stand in the
        // way as well.
        for (Object* other : race().map) other->hide();
        m->show();
        const double way = wayToTheFinish();
        EXPECT_GT(way, 0) << m->name() << " blocks the way";
        // At 4 m/s the way must take less than 33 s, which is 60 % of the 55 s limit, so it has to
        // be shorter than 132 m.
        EXPECT_LT(way / 4.0, 55.0 * 0.6) << m->name();
        std::vector<std::pair<double, double>> obstacles;
        for (Object& o : scene().objects())
            if (o.parent() == m) obstacles.emplace_back(o.position().x, o.position().z);
        EXPECT_FALSE(obstacles.empty()) << m->name();
        // insert reports false in second when an equal list of positions is already in the set,
        // which exposes two variants with the same obstacles.
        EXPECT_TRUE(layouts.insert(obstacles).second) << m->name() << " repeats a layout";
    }
}

TEST_F(RaceGround, VariantBodiesExistOnlyWhileShown) {
    Object& bar = object("map2_1a");
    EXPECT_FALSE(scene().physics().enabled(bar.body()));
    object("map2").show();
    // The body follows the visibility of its parent map, and the check is made after a frame has
    // run.
    frames(1);
    EXPECT_TRUE(scene().physics().enabled(bar.body()));
}

} // namespace
} // namespace village::testing
