// What the subtitles show while the game plays its voice lines, on the real scene, headless.

#include "desktop/subtitles.h"
#include "menu/scSound.h"
#include "tests/support/listening_game.h"

#include <gtest/gtest.h>

namespace village {
namespace {

class SubtitlesTest : public ::testing::Test {
protected:
    SubtitlesTest() {
        std::vector<std::string> problems;
        book_ = SoundBook::read(VILLAGE_ASSETS, problems);
        EXPECT_TRUE(problems.empty());
        subtitles_ = std::make_unique<Subtitles>(book_);
        game_.bootFeeding(*subtitles_);
    }

    Clip& clip(std::string_view name) { return game_.clip(name); }
    void seconds(double s) { game_.seconds(s); }
    using Lines = std::vector<std::string>;
    // What is shown once the clips' events since the last frame are told.
    Lines shown() {
        game_.tell();
        return subtitles_->shown();
    }

    SoundBook book_;
    std::unique_ptr<Subtitles> subtitles_;
    test::ListeningGame game_; // the desktop's way: the frame output told after every frame
};

TEST_F(SubtitlesTest, OverlappingLinesShowTogetherNewestBelowEachUntilItsClipEnds) {
    clip("auP2").play(); // 6 s
    seconds(1);
    clip("auT5").play();  // 2.5 s
    clip("auDor").play(); // an effect has no subtitle
    EXPECT_EQ(shown(), (Lines{"Pir: My eyes are old. Read it to me, and read it slowly.",
                              "You: Pir, I brought the letter."}));
    seconds(2.6);
    EXPECT_EQ(shown(), (Lines{"Pir: My eyes are old. Read it to me, and read it slowly."}));
    clip("auP2").play(); // said again: below, and on for its whole length again
    clip("auT5").play();
    clip("auP2").play();
    EXPECT_EQ(shown(), (Lines{"You: Pir, I brought the letter.",
                              "Pir: My eyes are old. Read it to me, and read it slowly."}));
    clip("auP2").stop();
    EXPECT_EQ(shown(), (Lines{"You: Pir, I brought the letter."}));
}

TEST_F(SubtitlesTest, EnglishOrTheSpokenLanguageAndTheSwitchHidesThem) {
    clip("auaT1").play(); // the second set: Turki
    clip("auP2").play();  // the first: Farsi
    EXPECT_EQ(shown(), (Lines{"You: Home at last. First I should find old Pir.",
                              "Pir: My eyes are old. Read it to me, and read it slowly."}))
        << "English unless the player chooses";
    unsigned before = subtitles_->version();
    subtitles_->setSpoken(true);
    EXPECT_NE(subtitles_->version(), before) << "the lines on screen change language at once";
    EXPECT_EQ(
        shown(),
        (Lines{
            "Sən: Nəhayət evdəyəm. Əvvəl qoca Piri tapmalıyam.",
            "پیر: چشم‌هایم پیر شده‌اند. برایم بخوانش، آرام "
            "بخوان."}));
    clip("auS1").play(); // the hunter has one set, spoken in Farsi
    EXPECT_EQ(shown().back(), "صیاد: بنشین. کدام قصه؟");
    before = subtitles_->version();
    subtitles_->setEnabled(false);
    EXPECT_NE(subtitles_->version(), before);
    EXPECT_TRUE(shown().empty());
    seconds(1);
    subtitles_->setEnabled(true); // still playing: back on the screen
    EXPECT_EQ(shown().size(), 3u);
    ASSERT_TRUE(game_.host().restart().empty());
    EXPECT_TRUE(shown().empty()) << "a new scene starts with none";
}

// The settings page's button: English, as spoken, English; kept in the store, shown on its
// readout and handed to the host, and read again at the next start.
TEST_F(SubtitlesTest, TheLanguageButtonSwitchesAndIsKept) {
    GameHost& host = game_.host();
    Runtime& rt = host.runtime();
    Object& button = *rt.scene().find("buttSubtitleLanguage");
    Label& readout = *rt.scene().find("txtSubtitleLanguage")->label();
    host.frame();
    EXPECT_EQ(readout.text(), "Subtitles in English");
    EXPECT_EQ(rt.output().presentation().sound.subtitleLanguage, 0);
    rt.scene().find("panelSetting")->show();
    rt.scene().find("panelSettingPage2")->show();
    ASSERT_TRUE(host.click(button));
    host.frame();
    EXPECT_EQ(readout.text(), "Subtitles as spoken");
    EXPECT_EQ(game_.store().getInt(kSubtitleLanguageKey), 1);
    EXPECT_EQ(rt.output().presentation().sound.subtitleLanguage, 1);
    EXPECT_EQ(readSoundLevels(game_.store()).subtitleLanguage, 1);
    ASSERT_TRUE(host.restart().empty());
    host.frame();
    EXPECT_EQ(host.runtime().scene().find("txtSubtitleLanguage")->label()->text(),
              "Subtitles as spoken");
    EXPECT_EQ(host.runtime().output().presentation().sound.subtitleLanguage, 1);
    Scene& again = host.runtime().scene();
    again.find("panelSetting")->show();
    again.find("panelSettingPage2")->show();
    ASSERT_TRUE(host.click(*again.find("buttSubtitleLanguage")));
    EXPECT_EQ(game_.store().getInt(kSubtitleLanguageKey), 0);
}

} // namespace
} // namespace village
