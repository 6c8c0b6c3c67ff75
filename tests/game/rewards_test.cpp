// The end of a story and what it earns: the end titles that roll while their music plays, the
// reward panel and its notices, its close, the extras gallery's locks, and counters read back
// from a damaged store.

#include "game_fixture.h"
#include "menu/scMenu.h"
#include "player/scPlayer.h"
#include "script_fields.h"
#include "state/scSave.h"
#include "tests/support/temp_dir.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <set>

namespace village::testing {
namespace {

using Lines = std::vector<std::string>;

// Follows a finished story from the end titles to the reward panel, its saving and the extras it
// unlocks. The titles lead to the reward panel, which raises the counters in memory; closing it
// writes them to the store, deletes the story's keys and asks for the other scene. Tests either
// set the menu's counters directly after the first frame or fill the store before it, because the
// script reads the store when it starts. Traces are used where the order of effects matters.
class Rewards : public GameTest {
protected:
    scMenu& menu() { return script<scMenu>(); }
    scSave& save() { return script<scSave>(); }
    bool shown(std::string_view name) { return object(name).activeSelf(); }
};

// ---- The end titles

// The game's assets with the end-titles music cut to 7 seconds.
class ShortTitles : public Rewards {
protected:
    // Sets up a second game on a temporary copy of the assets and puts it in place of the
    // fixture's own host. Both scene files are needed there, since the new host takes its assets
    // from that folder.
    ShortTitles() {
        namespace fs = std::filesystem;
        fs::copy_file(fs::path(VILLAGE_ASSETS) / "scene1.toml", dir_ / "scene1.toml");
        std::string cut = test::readFile(fs::path(VILLAGE_ASSETS) / "scene0.toml");
        // Looks for the clip's name first and then for the next length after it, so the lengths of
        // other clips stay as they are.
        const auto at = cut.find("length = ", cut.find("name = \"auEndTitr\""));
        EXPECT_NE(at, std::string::npos) << "the end-titles clip was not found";
        // The 9 is the number of characters in "length = ", so the search for the closing space
        // starts at the number itself.
        if (at != std::string::npos) cut.replace(at, cut.find(' ', at + 9) - at, "length = 7.0");
        // The temporary stream closes at the end of this statement, so the file is complete before
        // the host boots from it.
        std::ofstream(dir_ / "scene0.toml") << cut;

        GameConfig c;
        c.assets = dir_;
        host_ = std::make_unique<GameHost>(*store_, trace_, c);
        for (auto& p : host_->boot()) ADD_FAILURE() << p;
        frames(1);
    }
    // Members of a derived class are destroyed before those of its base. Without the reset, dir_
    // would be gone while host_ was still alive.
    ~ShortTitles() override { host_.reset(); } // the game goes before its folder
    test::TempDir dir_{"village-titles"};
};

TEST_F(ShortTitles, RollWhileTheirMusicPlaysLookedAtEveryThreeSeconds) {
    // Started so that the test can see the titles stop it.
    object("music1").clip()->play();
    menu().endTitr();
    EXPECT_TRUE(object("auEndTitr").clip()->isPlaying());
    EXPECT_TRUE(shown("panelEndTitr"));
    EXPECT_EQ(object("AnimTitr").animator()->fires("move"), 1);
    EXPECT_FALSE(object("music1").clip()->isPlaying());

    // The music ends at 7 s; the looks at 3 and at 6 s find it playing and wait on.
    for (int look = 1; look <= 3; ++look) {
        // Stops one frame before each look at 3, 6 and 9 s. The first two find the 7 s music
        // playing; the third finds it over and opens the reward panel.
        seconds(2.98);
        EXPECT_TRUE(shown("panelEndTitr")) << look;
        EXPECT_FALSE(shown("panelReward")) << look;
        if (look < 3) frames(1);
    }
    frames(1); // 9 s
    EXPECT_FALSE(shown("panelEndTitr"));
    EXPECT_TRUE(shown("panelReward"));
    // Opening the reward panel is what counts the story, so a second look that opened it again
    // would make this 2.
    EXPECT_EQ(menu().endNumber, 1);
    // Nothing looks again afterwards.
    seconds(6);
    EXPECT_EQ(menu().endNumber, 1);
}

TEST_F(Rewards, TitlesMessageShowsForThreeSecondsBesideTheTitles) {
    frames(1);
    menu().endTitr();
    // Called by name, the way a button's operation is looked up.
    callOp(menu(), "btnMassEndTitr");
    EXPECT_TRUE(shown("titrText"));
    seconds(2.98);
    EXPECT_TRUE(shown("titrText"));
    frames(1);
    EXPECT_FALSE(shown("titrText"));
    EXPECT_TRUE(shown("panelEndTitr"));
}

// ---- The reward panel

struct Completion {
    std::int32_t before;
    std::int32_t score;
    bool doorNotice, extraNotice;
    std::int32_t scoreAfter;
};

class RewardNotices : public Rewards, public ::testing::WithParamInterface<Completion> {};

TEST_P(RewardNotices, EachCompletionCountsAndTellsWhatItOpened) {
    const Completion& c = GetParam();
    frames(1);
    menu().endNumber = c.before;
    menu().score = c.score;
    // Drops the entries written while the scene started, leaving the trace of rewardPanel alone.
    takeTrace();
    menu().rewardPanel();
    EXPECT_TRUE(shown("panelReward"));
    // The count stops at the largest value instead of wrapping; the condition also keeps the
    // test's own sum from overflowing.
    EXPECT_EQ(menu().endNumber, c.before == INT32_MAX ? INT32_MAX : c.before + 1);
    EXPECT_EQ(menu().score, c.scoreAfter);
    EXPECT_EQ(shown("txtOpenSayad"), c.doorNotice);
    EXPECT_EQ(shown("txtOpenTN"), c.extraNotice);
    // The completion is stored only when the panel closes.
    Lines expected{"show panelReward"};
    if (c.doorNotice) expected.push_back("show txtOpenSayad");
    if (c.extraNotice) expected.push_back("show txtOpenTN");
    // The lists must match exactly, so a pref-set written at this stage would fail the test.
    EXPECT_EQ(effects(takeTrace(), {"call"}), expected);
}

// Each completion adds 100 points and stops at the top: INT32_MAX - 40 becomes INT32_MAX. The door
// notice belongs to a count of 1 and the extra notice shows in the rows that reach 2 and 9; the
// tenth brings neither.
INSTANTIATE_TEST_SUITE_P(
    Completions, RewardNotices,
    ::testing::Values(Completion{0, 20, true, false, 120},     // the first: door S is open
                      Completion{1, 120, false, true, 220},    // the second: E3
                      Completion{8, 800, false, true, 900},    // the ninth: E10
                      Completion{9, 1400, false, false, 1500}, // the tenth: nothing new
                      Completion{30, 0, false, false, 100},
                      Completion{INT32_MAX, INT32_MAX - 40, false, false, INT32_MAX}));

TEST_F(Rewards, ClosingThePanelSavesTheRewardsDeletesTheStoryAndLeavesForTheReturnScene) {
    frames(1);
    store_->setInt("IntPir", 2);
    store_->setInt("IntHasan", 2);
    menu().rewardPanel();
    takeTrace();
    rt().call(menu(), *findOperation(menu(), "buttCloseRewardPanel"), "scMenu");
    const Lines e = effects(takeTrace(), {"call"});
    // Guards the slice below, which takes the first eight effects.
    ASSERT_GE(e.size(), 8u);
    // The order is part of the rule: the rewards are written before the first story key is
    // deleted, so stopping in between would not lose the earned counts.
    EXPECT_EQ(Lines(e.begin(), e.begin() + 8),
              (Lines{"hide panelReward", "hide txtOpenSayad", "pref-set SVendNumber 1",
                     "pref-set SVscore 100", "pref-set SVsecFind 0", "pref-set SVgoldCup 0",
                     "hide delButt", "pref-delete trigStartVoice"}));
    EXPECT_FALSE(store_->has("IntPir"));
    EXPECT_FALSE(store_->has("IntHasan"));
    EXPECT_EQ(store_->getInt("SVendNumber"), 1);
    // Closing the panel just requests the change of scene; it takes effect here.
    rt().applyPendingScene();
    EXPECT_EQ(rt().scene().index(), 1);
}

// ---- The extras gallery

struct Unlock {
    const char* name;
    std::int32_t endNumber, secFind, goldCup;
    std::set<int> open; // the extras whose lock is hidden
};
void PrintTo(const Unlock& u, std::ostream* os) {
    *os << u.name;
}

class ExtrasUnlock : public Rewards, public ::testing::WithParamInterface<Unlock> {};

TEST_P(ExtrasUnlock, LocksFollowTheCounters) {
    const Unlock& u = GetParam();
    frames(1);
    menu().endNumber = u.endNumber;
    menu().secFind = u.secFind;
    menu().goldCup = u.goldCup;
    menu().score = 40;
    callOp(menu(), "cheakExtraPanel");
    // An fbutt object is the lock over an extra, so shown means still closed.
    for (int n = 1; n <= 11; ++n)
        EXPECT_EQ(shown("fbutt" + std::to_string(n)), !u.open.contains(n)) << "fbutt" << n;
    EXPECT_EQ(object("uiEndNumber").label()->text(), " " + std::to_string(u.endNumber));
    // The cup needs nine stories and the secret and is given once. It adds 500 points, so the 40
    // set above become 540; a store that already has it stays at 40.
    const bool cup = u.endNumber >= 9 && u.secFind == 1 && u.goldCup == 0;
    EXPECT_EQ(object("uiEscore").label()->text(), cup ? " 540" : " 40");
}

// The first extra needs one story, the second the secret, the eleventh the cup. Extras 3 to 10
// open one story before their own number, so five stories reach E6 and nine reach E10.
INSTANTIATE_TEST_SUITE_P(
    Table, ExtrasUnlock,
    ::testing::Values(Unlock{"Fresh", 0, 0, 0, {}}, Unlock{"OneStory", 1, 0, 0, {1}},
                      Unlock{"TwoStories", 2, 0, 0, {1, 3}}, Unlock{"SecretOnly", 0, 1, 0, {2}},
                      Unlock{"FiveAndSecret", 5, 1, 0, {1, 2, 3, 4, 5, 6}},
                      Unlock{"EightStories", 8, 0, 0, {1, 3, 4, 5, 6, 7, 8, 9}},
                      Unlock{"NineNoSecret", 9, 0, 0, {1, 3, 4, 5, 6, 7, 8, 9, 10}},
                      // The cup is won on opening the panel, so its page opens with it.
                      Unlock{"NineAndSecret", 9, 1, 0, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
                      Unlock{"ManyStories", 40, 0, 0, {1, 3, 4, 5, 6, 7, 8, 9, 10}},
                      Unlock{"CupFromAnOldStore", 0, 0, 1, {11}}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(Rewards, EveryExtraHasItsOpenAndCloseButton) {
    frames(1);
    for (int n = 1; n <= 11; ++n) {
        const std::string page = "panelE" + std::to_string(n);
        callOp(menu(), "buttOpenE" + std::to_string(n));
        EXPECT_TRUE(shown(page));
        for (int other = 1; other <= 11; ++other)
            if (other != n) {
                EXPECT_FALSE(shown("panelE" + std::to_string(other))) << page;
            }
        callOp(menu(), "buttCloseE" + std::to_string(n));
        EXPECT_FALSE(shown(page));
    }
}

// ---- Counters read back from a damaged store

struct Stored {
    const char* name;
    PrefValue endNumber, score, secFind;
    std::int32_t endNumberShown, scoreShown, secFindShown;
};
void PrintTo(const Stored& s, std::ostream* os) {
    *os << s.name;
}

class DamagedRewards : public Rewards, public ::testing::WithParamInterface<Stored> {};

TEST_P(DamagedRewards, StartWithWhatCanBeReadAndSaveValidCountsAgain) {
    const Stored& s = GetParam();
    // Stores the value under the type it holds, so that a text can be put where the game expects a
    // number.
    auto put = [&](const char* key, const PrefValue& v) {
        if (const auto* i = std::get_if<std::int32_t>(&v))
            store_->setInt(key, *i);
        else
            store_->setString(key, std::get<std::string>(v));
    };
    put("SVendNumber", s.endNumber);
    put("SVscore", s.score);
    put("SVsecFind", s.secFind);
    // The script starts in this frame and reads the store, so the damaged values have to be in
    // place before it.
    frames(1);
    EXPECT_EQ(menu().endNumber, s.endNumberShown);
    EXPECT_EQ(menu().score, s.scoreShown);
    EXPECT_EQ(menu().secFind, s.secFindShown);
    callOp(menu(), "cheakExtraPanel");
    EXPECT_EQ(object("uiEndNumber").label()->text(), " " + std::to_string(s.endNumberShown));

    // A finished story counts on from there, and the score never wraps.
    menu().rewardPanel();
    menu().buttCloseRewardPanel();
    EXPECT_EQ(store_->getInt("SVendNumber"), s.endNumberShown + 1);
    // Compares before adding, because the sum itself could overflow. With INT32_MAX - 30 the
    // expected score is INT32_MAX.
    EXPECT_EQ(store_->getInt("SVscore"),
              s.scoreShown > INT32_MAX - 100 ? INT32_MAX : s.scoreShown + 100);
    // Saving must leave integers under these keys, even where a text was stored before.
    for (const char* key : {"SVendNumber", "SVscore", "SVsecFind", "SVgoldCup"})
        EXPECT_TRUE(std::holds_alternative<std::int32_t>(*store_->find(key))) << key;
}

// Negative numbers and texts read as 0, and one bad value does not spoil its neighbours: a count
// of -3 becomes 0 while the score of 250 beside it is kept.
INSTANTIATE_TEST_SUITE_P(
    Stores, DamagedRewards,
    ::testing::Values(Stored{"NegativeCount", -3, 250, 1, 0, 250, 1},
                      Stored{"NegativeScore", 2, -900, 0, 2, 0, 0},
                      Stored{"ScoreNearTheTop", 4, INT32_MAX - 30, 0, 4, INT32_MAX - 30, 0},
                      Stored{"TextsInPlaceOfNumbers", std::string("three"), std::string("lots"),
                             std::string("yes"), 0, 0, 0}),
    [](const auto& p) { return std::string(p.param.name); });

} // namespace
} // namespace village::testing
