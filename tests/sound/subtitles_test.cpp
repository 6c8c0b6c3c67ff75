// What the subtitles show while the game plays its voice lines, on the real scene, headless.

#include "app/game_host.h"
#include "desktop/subtitles.h"
#include "engine/object.h"
#include "engine/runtime.h"
#include "menu/scSound.h"

#include <gtest/gtest.h>

namespace village {
namespace {

class SubtitlesTest : public ::testing::Test {
protected:
    SubtitlesTest() : store_(makeMemoryStore()) {
        std::vector<std::string> problems;
        book_ = SoundBook::read(VILLAGE_ASSETS, problems);
        EXPECT_TRUE(problems.empty());
        subtitles_ = std::make_unique<Subtitles>(book_);
        GameConfig c;
        c.assets = VILLAGE_ASSETS;
        c.listens = true;
        host_ = std::make_unique<GameHost>(*store_, trace_, c);
        feed_.to = subtitles_.get();
        feed_.host = host_.get();
        host_->setFrameListener(&feed_);
        for (auto& p : host_->boot()) ADD_FAILURE() << p;
    }
    ~SubtitlesTest() override { host_.reset(); }

    Clip& clip(std::string_view name) { return *host_->runtime().scene().find(name)->clip(); }
    void seconds(double s) {
        for (int i = 0; i < static_cast<int>(s * 50 + 0.5); ++i) host_->frame();
    }
    using Lines = std::vector<std::string>;
    // What is shown once the clips' events since the last frame are told.
    Lines shown() {
        feed_.afterFrame();
        return subtitles_->shown();
    }

    // The desktop's way: the frame output is told to the subtitles after every frame.
    struct Feed final : FrameListener {
        GameHost* host = nullptr;
        AudioOut* to = nullptr;
        void afterFrame() override { to->take(host->runtime().output()); }
        void runtimeEnding() override { afterFrame(); }
    } feed_;

    std::unique_ptr<PrefStore> store_;
    Trace trace_;
    SoundBook book_;
    std::unique_ptr<Subtitles> subtitles_;
    std::unique_ptr<GameHost> host_;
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
    ASSERT_TRUE(host_->restart().empty());
    EXPECT_TRUE(shown().empty()) << "a new scene starts with none";
}

// The settings page's button: English, as spoken, English; kept in the store, shown on its
// readout and handed to the host, and read again at the next start.
TEST_F(SubtitlesTest, TheLanguageButtonSwitchesAndIsKept) {
    Runtime& rt = host_->runtime();
    Object& button = *rt.scene().find("buttSubtitleLanguage");
    Label& readout = *rt.scene().find("txtSubtitleLanguage")->label();
    host_->frame();
    EXPECT_EQ(readout.text(), "Subtitles in English");
    EXPECT_EQ(rt.output().presentation().sound.subtitleLanguage, 0);
    rt.scene().find("panelSetting")->show();
    rt.scene().find("panelSettingPage2")->show();
    ASSERT_TRUE(host_->click(button));
    host_->frame();
    EXPECT_EQ(readout.text(), "Subtitles as spoken");
    EXPECT_EQ(store_->getInt(kSubtitleLanguageKey), 1);
    EXPECT_EQ(rt.output().presentation().sound.subtitleLanguage, 1);
    EXPECT_EQ(readSoundLevels(*store_).subtitleLanguage, 1);
    ASSERT_TRUE(host_->restart().empty());
    host_->frame();
    EXPECT_EQ(host_->runtime().scene().find("txtSubtitleLanguage")->label()->text(),
              "Subtitles as spoken");
    EXPECT_EQ(host_->runtime().output().presentation().sound.subtitleLanguage, 1);
    Scene& again = host_->runtime().scene();
    again.find("panelSetting")->show();
    again.find("panelSettingPage2")->show();
    ASSERT_TRUE(host_->click(*again.find("buttSubtitleLanguage")));
    EXPECT_EQ(store_->getInt(kSubtitleLanguageKey), 0);
}

} // namespace
} // namespace village
