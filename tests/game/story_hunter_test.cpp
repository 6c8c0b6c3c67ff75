// The hunter: the greeting, the seven stories from the panel, the stop and leave controls, and
// the gesture loops with their draws.

#include "game_fixture.h"
#include "player/interaction_codes.h"
#include "player/scFrontTest.h"
#include "player/scPlayer.h"

#include <string>

namespace village::testing {
namespace {

// Takes the hunter through his greeting, the panel of stories, and the stop and leave controls,
// and checks what is on screen, what plays and whether the player is locked. A greeting opens the
// panel after 2 s; a button there plays a question, then a story, and then the panel returns. Each
// greeting also starts a gesture loop that draws random numbers, so tests that care about gestures
// force the draws before they greet. Long runs after a stop or a leave make sure that nothing
// scheduled earlier still arrives.
class Hunter : public GameTest {
protected:
    Hunter() { frames(1); }
    scPlayer& p() { return script<scPlayer>(); }
    Clip& clip(const char* name) { return *object(name).clip(); }
    Animator& sAnim() { return *object("sAnim").animator(); }
    bool locked() { return p()._fps->stopMove; }
    bool shown(const char* name) { return object(name).activeSelf(); }
    // Adds both gesture triggers, so a test can count gestures without knowing which one a draw
    // picked.
    int gestures() { return sAnim().fires("isTalk2") + sAnim().fires("isTalk3"); }

    Time greet() {
        p().ft->trigNumber = code::hunter;
        rt().input().setHeld(Key::T, true);
        frames(1);
        rt().input().setHeld(Key::T, false);
        frames(1); // T goes up, so the next greeting is a new press
        // Steps back over the release frame, so the result is the time of the press.
        return rt().now() - rt().frameLength();
    }
    // Runs the button's action at once, without a frame passing. A failed ASSERT leaves only this
    // helper, not the calling test.
    void click(const char* button) {
        Button* b = object(button).button();
        ASSERT_NE(b, nullptr) << button;
        // Checks the whole parent chain, so a button on a hidden panel fails here as it would be
        // out of the player's reach.
        ASSERT_TRUE(object(button).activeInHierarchy()) << button << " is not on screen";
        b->operation(*b->target);
    }
    void runTo(Time t0, double at) {
        while (rt().now() < t0 + fromSeconds(at)) frames(1);
    }
    // Greets the hunter and waits for his panel; the gesture loop's draws are forced so that
    // no gesture comes during the test unless it asks for one.
    Time atThePanel() {
        // The loop takes its values in pairs: first the gesture, then the seconds until the next
        // draw. These must be queued before the greeting, which uses the first pair.
        rt().random().force(0, "test");
        rt().random().force(12, "test");
        const Time t0 = greet();
        runTo(t0, 2);
        return rt().now();
    }
};

class Greeting : public Hunter, public ::testing::WithParamInterface<int> {};

// The same clips are expected in both settings, because the hunter has a single voice set.
TEST_P(Greeting, PlacesLocksAndOpensThePanelInEitherLanguage) {
    p().Language = GetParam();
    // Starts the player away from the hunter's spot, so the distance check proves that the
    // greeting moved him.
    object("RigidBodyFPSController").setPosition({1, 0, 1});
    const Time t0 = greet();
    EXPECT_LT(distance(body().position(), object("pointSayadHome").position()), 0.01);
    EXPECT_TRUE(locked());
    EXPECT_EQ(scene().screenCamera(), &object("camTalk"));
    EXPECT_TRUE(clip("auT21").isPlaying());
    runTo(t0, 0.98);
    EXPECT_EQ(clip("auS1").starts(), 0);
    runTo(t0, 1);
    EXPECT_EQ(scene().screenCamera(), &object("camSayad"));
    EXPECT_TRUE(sAnim().getBool("isTalk"));
    EXPECT_TRUE(clip("auS1").isPlaying());
    runTo(t0, 1.98);
    EXPECT_FALSE(shown("panelSayad"));
    runTo(t0, 2);
    EXPECT_TRUE(shown("panelSayad"));
    EXPECT_FALSE(sAnim().getBool("isTalk"));
    // The player stays at the panel, locked, on the hunter's camera.
    runTo(t0, 30);
    EXPECT_TRUE(locked());
    EXPECT_EQ(scene().screenCamera(), &object("camSayad"));
    EXPECT_EQ(gestures(), 0) << "no gesture at the panel";
}

INSTANTIATE_TEST_SUITE_P(Hunter, Greeting, ::testing::Values(1, 2));

// Both waits are in seconds: questionWait from the click to the story, storyWait from there to the
// return of the panel. For buttSayad1 that is 3 + 33, so the panel is back at 36 s.
struct StoryCase {
    const char* button;
    bool scPlayer::*flag;
    const char* question;
    double questionWait;
    const char* story;
    double storyWait;
};

void PrintTo(const StoryCase& c, std::ostream* os) {
    *os << c.button;
}

class Stories : public Hunter, public ::testing::WithParamInterface<StoryCase> {};

// Times count from the click, not from the greeting. The checks right after the click run before
// another frame, so the button must set the flag, hide the panel and start the question by itself.
TEST_P(Stories, QuestionThenStoryThenBackToThePanel) {
    const StoryCase& c = GetParam();
    atThePanel();
    const Time t0 = rt().now();
    click(c.button);
    EXPECT_TRUE(p().*c.flag);
    EXPECT_FALSE(shown("panelSayad"));
    EXPECT_TRUE(clip(c.question).isPlaying());
    EXPECT_EQ(scene().screenCamera(), &object("camTalk"));
    // The stop control must not appear before the story does, so during the question there is
    // nothing to click.
    runTo(t0, c.questionWait - 0.02);
    EXPECT_EQ(clip(c.story).starts(), 0);
    EXPECT_FALSE(shown("buttStalking"));
    runTo(t0, c.questionWait);
    EXPECT_TRUE(clip(c.story).isPlaying());
    EXPECT_TRUE(shown("buttStalking"));
    EXPECT_TRUE(sAnim().getBool("isTalk"));
    EXPECT_EQ(scene().screenCamera(), &object("camSayad"));
    const double end = c.questionWait + c.storyWait;
    runTo(t0, end - 0.02);
    EXPECT_FALSE(shown("panelSayad"));
    runTo(t0, end);
    EXPECT_TRUE(shown("panelSayad"));
    EXPECT_FALSE(shown("buttStalking"));
    EXPECT_FALSE(sAnim().getBool("isTalk"));
    EXPECT_FALSE(p().*c.flag);
    // The end of a story leads back to the panel and not to free movement, so the lock must still
    // hold.
    EXPECT_TRUE(locked());
    EXPECT_LT(distance(body().position(), object("pointSayadHome").position()), 0.01);
    EXPECT_EQ(scene().screenCamera(), &object("camSayad"));
}

INSTANTIATE_TEST_SUITE_P(
    Hunter, Stories,
    ::testing::Values(StoryCase{"buttSayad1", &scPlayer::sayadIsTalking1, "auT38", 3, "auS5", 33},
                      StoryCase{"buttSayad2", &scPlayer::sayadIsTalking2, "auT33", 5, "auS6", 127},
                      StoryCase{"buttSayad3", &scPlayer::sayadIsTalking3, "auT37", 4, "auS9", 31},
                      StoryCase{"buttSayad4", &scPlayer::sayadIsTalking4, "auT36", 4, "auS8", 229},
                      StoryCase{"buttSayad5", &scPlayer::sayadIsTalking5, "auT34", 9, "auS7", 187},
                      StoryCase{"buttSayad6", &scPlayer::sayadIsTalking6, "auT35", 3, "auS4", 164},
                      StoryCase{"buttSayad7", &scPlayer::sayadIsTalking7, "auT32", 3, "auS3", 113}),
    [](const auto& param) { return std::string(param.param.button); });

TEST_F(Hunter, StopDuringTheQuestionNeverStartsTheStory) {
    atThePanel();
    const Time t0 = rt().now();
    click("buttSayad4");
    runTo(t0, 2);
    p().StopStalking(); // the stop control itself is not up yet
    EXPECT_TRUE(shown("panelSayad"));
    EXPECT_FALSE(p().sayadIsTalking4);
    EXPECT_TRUE(clip("auT36").isPlaying()) << "the question plays on";
    takeTrace();
    // The story would have started at 4 s and ended at 4 + 229 = 233 s, so 240 s covers both.
    runTo(t0, 240);
    EXPECT_EQ(clip("auS8").starts(), 0);
    EXPECT_EQ(takeTrace().find("buttStalking"), std::string::npos);
    EXPECT_TRUE(locked());
}

// The stopped story's end was due at 233 s. Story 3 is clicked at 210 s and runs to 210 + 4 + 31 =
// 245 s, so a leftover end would fall in the middle of it.
TEST_F(Hunter, StopDuringTheStoryCancelsItsEnd) {
    atThePanel();
    const Time t0 = rt().now();
    click("buttSayad4");
    runTo(t0, 60);
    ASSERT_TRUE(clip("auS8").isPlaying());
    click("buttStalking");
    EXPECT_FALSE(clip("auS8").isPlaying());
    EXPECT_TRUE(shown("panelSayad"));
    EXPECT_FALSE(shown("buttStalking"));
    EXPECT_FALSE(sAnim().getBool("isTalk"));
    EXPECT_FALSE(p().sayadIsTalking4);
    EXPECT_TRUE(locked());
    // Another story is running when the stopped one would have ended: its end must not come.
    runTo(t0, 210);
    click("buttSayad3");
    // One frame after the old end was due.
    runTo(t0, 233.02);
    EXPECT_FALSE(shown("panelSayad"));
    EXPECT_TRUE(p().sayadIsTalking3);
    EXPECT_TRUE(shown("buttStalking"));
}

TEST_F(Hunter, LeavingGivesThePlayerBack) {
    atThePanel();
    const Time t0 = rt().now();
    click("buttSayad2");
    runTo(t0, 20);
    // A greeting during a story shows the panel again, with the story still on.
    greet();
    // The greeting's panel needs 2 s from its press just after 20 s. Waiting until 23 s puts the
    // leave button on screen, which click insists on.
    runTo(t0, 23);
    ASSERT_TRUE(shown("panelSayad"));
    ASSERT_TRUE(shown("buttStalking"));
    click("buttSayadLeave");
    EXPECT_FALSE(locked());
    EXPECT_EQ(scene().screenCamera(), &object("camMain"));
    EXPECT_FALSE(shown("panelSayad"));
    EXPECT_FALSE(shown("buttStalking")) << "no stop control left on screen";
    EXPECT_FALSE(clip("auS6").isPlaying());
    EXPECT_FALSE(clip("auS1").isPlaying());
    EXPECT_FALSE(sAnim().getBool("isTalk"));
    EXPECT_FALSE(p().sayadIsTalking2);
    takeTrace();
    // Story 2 would have ended at 5 + 127 = 132 s. Neither its panel nor any change of the lock
    // may turn up after leaving.
    runTo(t0, 140);
    const std::string trace = takeTrace();
    EXPECT_EQ(trace.find("panelSayad"), std::string::npos) << trace;
    EXPECT_EQ(trace.find("lock"), std::string::npos) << trace;
}

// Shows the difference between the two calls: StopStalking keeps the player at the panel, while
// StopSayad closes it and lets him go.
TEST_F(Hunter, StopsWithNoStoryOnlyResetThePanel) {
    atThePanel();
    p().StopStalking();
    EXPECT_TRUE(shown("panelSayad"));
    EXPECT_TRUE(locked());
    p().StopSayad();
    EXPECT_FALSE(shown("panelSayad"));
    EXPECT_FALSE(locked());
}

// The forced pairs put the draws at 0, 7, 7 + 19 = 26, 26 + 7 = 33 and 33 + 10 = 43 s. Draw 1
// fires isTalk2, while 0 and 2 both fire isTalk3. The first and last draws fall outside the story
// and fire nothing, which leaves three gestures.
TEST_F(Hunter, GesturesOnlyWhileAStoryPlays) {
    // Greeting at 0: draws 1 and a wait of 7. Story 3 from 2 s to 37 s.
    for (double d : {1.0, 7.0, 1.0, 19.0, 0.0, 7.0, 2.0, 10.0, 1.0, 12.0})
        rt().random().force(d, "test");
    const Time t0 = greet();
    EXPECT_EQ(gestures(), 0) << "the greeting's own draw fires nothing";
    runTo(t0, 2);
    click("buttSayad3");
    runTo(t0, 6.98);
    EXPECT_EQ(gestures(), 0);
    runTo(t0, 7);
    EXPECT_EQ(sAnim().fires("isTalk2"), 1);
    EXPECT_EQ(p().strandom, 1);
    runTo(t0, 26);
    EXPECT_EQ(sAnim().fires("isTalk3"), 1);
    runTo(t0, 33);
    EXPECT_EQ(sAnim().fires("isTalk3"), 2);
    EXPECT_EQ(p().strandom, 2);
    runTo(t0, 43); // the story is over: the loop draws and stays silent
    EXPECT_EQ(gestures(), 3);
    EXPECT_EQ(p().strandom, 1);
    // All ten forced values are used up, so the silent draw at 43 s still took its pair.
    EXPECT_EQ(rt().random().forcedLeft(), 0u);
}

// A new greeting does not replace the loop of the one before, so the gestures of all three add up.
TEST_F(Hunter, EveryGreetingAddsALoop) {
    // Three greetings: three loops, waiting 7, 8 and 9 seconds.
    for (double wait : {7.0, 8.0, 9.0}) {
        rt().random().force(0, "test");
        rt().random().force(wait, "test");
    }
    // Each greeting takes two frames, so the presses are 0.04 s apart and the loops fire at about
    // 7, 8.04 and 9.08 s. The extra 0.1 s in the checks allows for this.
    const Time t0 = greet();
    greet();
    greet();
    // The question of story 5 lasts 9 s, so these gestures come while it is still playing: they
    // count from the button's action, not from the story's voice.
    p().sayadTalk5(); // the panel is not up yet: start the story as its button does
    runTo(t0, 7.1);
    EXPECT_EQ(gestures(), 1);
    runTo(t0, 8.1);
    EXPECT_EQ(gestures(), 2);
    runTo(t0, 9.1);
    EXPECT_EQ(gestures(), 3);
}

} // namespace
} // namespace village::testing
