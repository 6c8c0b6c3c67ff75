// A story continued from the main menu starts in a freshly loaded game scene: the waits still
// running go on there to the frame they would have ended on, and the player stands and looks
// as the main menu left him.

#include "engine/controller.h"
#include "game_fixture.h"
#include "menu/scMenu.h"
#include "player/interaction_codes.h"
#include "player/scFrontTest.h"
#include "player/scPlayer.h"
#include "race/scOnline.h"
#include "script_fields.h"
#include "state/scSave.h"

#include <cmath>

namespace village::testing {
namespace {

class Continue : public GameTest {
public:
    scMenu& menu() { return script<scMenu>(); }
    scPlayer& player() { return script<scPlayer>(); }
    scOnline& race() { return script<scOnline>(); }

protected:
    Continue() : GameTest(true) {
        rt().prefs().setInt("SvPanelStarttxt", 1);
        frames(1);
        menu().BtnStroyGame(); // the world is played from now on
        seconds(6);
    }
    // Back to the main menu and on with the story: one more frame of the old scene, whose end
    // loads the new one, and the new scene's first frame. Returns the frames run.
    int continueStory() {
        menu().BtnGoMainMenu();
        const std::uint64_t loads = rt().sceneLoads();
        menu().BtnStroyGame();
        frames(2);
        EXPECT_EQ(rt().sceneLoads(), loads + 1);
        return 2;
    }
};

struct Wait {
    const char* name;
    void (*begin)(Continue&);
    bool (*free)(Continue&); // the flag the wait holds down
    int frames;              // its length at 50 frames a second
};
void PrintTo(const Wait& w, std::ostream* os) {
    *os << w.name;
}

class Waits : public Continue, public ::testing::WithParamInterface<Wait> {};

TEST_P(Waits, GoOnAcrossAContinueToTheirFrame) {
    const Wait& w = GetParam();
    w.begin(*this);
    ASSERT_FALSE(w.free(*this));
    const int quarter = w.frames / 4;
    frames(quarter);
    int ran = quarter + continueStory();
    EXPECT_FALSE(w.free(*this)) << "the fresh scene let the player through at once";
    // A second continue changes nothing either.
    frames(quarter);
    ran += quarter + continueStory();
    frames(w.frames - 1 - ran);
    EXPECT_FALSE(w.free(*this)) << "one frame early";
    frames(1);
    EXPECT_TRUE(w.free(*this));
}

INSTANTIATE_TEST_SUITE_P(
    Table, Waits,
    ::testing::Values(Wait{"SideLines",
                           [](Continue& c) {
                               c.player().ft->trigNumber = code::babagoli;
                               c.player().talk();
                           },
                           [](Continue& c) { return c.player().peopleCanTalk; }, 20 * 50},
                      Wait{"ZumiTalks", [](Continue& c) { callOp(c.player(), "zumyiTimer"); },
                           [](Continue& c) { return c.player().zumiCanTalk; }, 120 * 50},
                      Wait{"ClipMachine", [](Continue& c) { c.player().zumiMachin(); },
                           [](Continue& c) { return c.player().lkplay; }, 8 * 50},
                      Wait{"Race",
                           [](Continue& c) {
                               c.menu().onlineAgain = false;
                               callOp(c.menu(), "onlineEnterAgainTimer");
                           },
                           [](Continue& c) { return c.menu().onlineAgain; }, 120 * 50},
                      Wait{"LongRace",
                           [](Continue& c) {
                               c.race().randonOneBigTime = 10;
                               c.menu().onlineAgain = false;
                               callOp(c.menu(), "onlineEnterAgainTimer");
                           },
                           [](Continue& c) { return c.menu().onlineAgain; }, 300 * 50}),
    [](const auto& p) { return std::string(p.param.name); });

// A wait that ended while the player was in the main menu holds nothing in the new scene.
TEST_F(Continue, AWaitOverBeforeTheContinueIsNotStartedAgain) {
    player().zumiMachin();
    frames(8 * 50 + 10);
    ASSERT_TRUE(player().lkplay);
    continueStory();
    EXPECT_TRUE(player().lkplay);
    player().zumiMachin();
    EXPECT_FALSE(player().lkplay);
}

TEST_F(Continue, ThePlayerStandsAndLooksAsTheMainMenuLeftHim) {
    body().setYaw(1.25);
    continueStory();
    const Vec3 home = script<scOnline>().playerHomeTrig->position();
    const Vec3 at = body().position();
    EXPECT_NEAR(at.x, home.x, 0.01);
    EXPECT_NEAR(at.z, home.z, 0.01);
    EXPECT_NEAR(body().yaw(), 1.25, 1e-9);
}

} // namespace
} // namespace village::testing
