// The mixer on the real game, headless: the game host boots with the mixer plugged in as its
// sound, on SDL's silent driver, and the mixer's own log says what it was asked to do and when.

#include "app/scenario.h"
#include "app/scenario_player.h"
#include "desktop/mixer.h"
#include "tests/support/listening_game.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <sys/stat.h>

namespace village {
namespace {

namespace fs = std::filesystem;

class MixerTest : public ::testing::Test {
protected:
    // The game with a mixer on `media`; no frame has run yet.
    void launch(const fs::path& media = VILLAGE_MEDIA) {
        std::vector<std::string> problems;
        book_ = SoundBook::read(VILLAGE_ASSETS, problems);
        ASSERT_TRUE(problems.empty()) << problems.front();
        MixerConfig m;
        m.media = media;
        m.book = &book_;
        m.log = &log_;
        m.warnings = &warnings_;
        m.silent = true;
        std::string error;
        mixer_ = Mixer::open(m, error);
        ASSERT_NE(mixer_, nullptr) << error;
        game_.bootFeeding(*mixer_);
    }

    Clip& clip(std::string_view name) { return game_.clip(name); }
    // The clips' events since the last frame, told to the mixer now.
    void heard() { game_.tell(); }
    void seconds(double s) { game_.seconds(s); }
    // The log's lines about these clips, in order.
    std::vector<std::string> logOf(std::initializer_list<std::string_view> clips) const {
        std::vector<std::string> out;
        std::istringstream in(log_.str());
        for (std::string line; std::getline(in, line);) {
            std::istringstream words(line);
            std::string time, what, name;
            words >> time >> what >> name;
            for (std::string_view c : clips)
                if (name == c) out.push_back(time + " " + what + " " + name);
        }
        return out;
    }

    SoundBook book_;
    std::ostringstream log_;
    std::ostringstream warnings_;
    std::unique_ptr<Mixer> mixer_;
    test::ListeningGame game_; // goes before its sound
};

TEST_F(MixerTest, FirstMeetingAsksForEachLineAtItsTimeAndEndsItAtTheScenesLength) {
    launch();
    const fs::path file = fs::path(VILLAGE_ASSETS) / "scenarios" / "first_meeting.scn";
    std::vector<std::string> problems;
    Scenario s = parseScenario(file.string(), test::readFile(file), problems);
    ASSERT_TRUE(problems.empty()) << problems.front();
    ScenarioPlayer player(game_.host());
    // The player boots afresh on the same host; the mixer stays plugged in.
    player.play(s);

    // In from the menu at 0.02 s, T pressed a second later; lines at +4 and +17; each ends at
    // its length.
    EXPECT_EQ(logOf({"auT2", "auP1", "auT3", "auaT2", "auaP1", "auaT3"}),
              (std::vector<std::string>{"1.040 play auT2", "4.440 end auT2", "5.040 play auP1",
                                        "16.040 end auP1", "18.040 play auT3", "20.540 end auT3"}));
    EXPECT_EQ(warnings_.str(), "");
}

TEST_F(MixerTest, SoundLongerThanTheClipIsCutWhenTheClipEnds) {
    // A door whose file holds eleven seconds of Pir: the clip is a second and a half long.
    const test::TempDir media("village-mixer-long");
    fs::copy_file(fs::path(VILLAGE_MEDIA) / "auP1.wav", media / "auDor.wav",
                  fs::copy_options::overwrite_existing);
    launch(media);
    Clip& door = clip("auDor");
    door.play();
    seconds(1.4);
    EXPECT_TRUE(mixer_->sounding(door));
    seconds(0.2);
    EXPECT_FALSE(door.isPlaying());
    EXPECT_FALSE(mixer_->sounding(door));
    EXPECT_EQ(logOf({"auDor"}), (std::vector<std::string>{"0.000 play auDor", "1.500 end auDor"}));
}

TEST_F(MixerTest, LoopsLoopStopsStopAndAReplayStartsOver) {
    launch();
    seconds(0.1); // the menu starts its first track
    Clip& music = clip("music1");
    ASSERT_TRUE(music.isPlaying());
    seconds(100); // past its 95 s in the scene: a loop plays on
    EXPECT_TRUE(mixer_->sounding(music));
    music.stop();
    heard();
    EXPECT_FALSE(mixer_->sounding(music));

    Clip& line = clip("auT2");
    line.play();
    seconds(1);
    line.play();
    seconds(3.5);
    EXPECT_EQ(
        logOf({"music1", "auT2"}),
        (std::vector<std::string>{"0.020 play music1", "100.100 stop music1", "100.100 play auT2",
                                  "101.100 play auT2", "104.500 end auT2"}));
}

TEST_F(MixerTest, VolumeIsPerKindAndAppliesToWhatPlays) {
    launch();
    seconds(0.1);
    Clip& music = clip("music1");
    Clip& voice = clip("auT2");
    Clip& door = clip("auDor");
    voice.play();
    door.play();
    heard();
    mixer_->setVolume(SoundKind::music, 50);
    mixer_->setVolume(SoundKind::voice, 150); // clamped
    mixer_->setVolume(SoundKind::effect, 0);
    EXPECT_EQ(mixer_->channelVolume(music), 64);
    EXPECT_EQ(mixer_->channelVolume(voice), 128);
    EXPECT_EQ(mixer_->channelVolume(door), 0);
    EXPECT_EQ(mixer_->volume(SoundKind::voice), 100);
    // A clip started later takes its kind's volume.
    clip("auStep").play();
    heard();
    EXPECT_EQ(mixer_->channelVolume(clip("auStep")), 0);
}

TEST_F(MixerTest, MissingSoundPlaysSilentlyForItsLengthAndIsNamedOnce) {
    const test::TempDir media("village-mixer-empty");
    launch(media);
    Clip& line = clip("auT2");
    line.play();
    seconds(1);
    EXPECT_TRUE(line.isPlaying());
    line.play();
    seconds(3.5);
    EXPECT_FALSE(line.isPlaying());
    const std::string w = warnings_.str();
    const std::string file = (media / "auT2.wav").string();
    ASSERT_NE(w.find(file), std::string::npos) << w;
    EXPECT_EQ(w.find(file), w.rfind(file)) << "named once: " << w;
    EXPECT_EQ(logOf({"auT2"}),
              (std::vector<std::string>{"0.000 play-silent auT2", "1.000 play-silent auT2"}));
}

// A fifo or a folder where a sound goes is refused at once, never waited on: the start goes on
// and the clip plays silently, said with what the file is.
TEST_F(MixerTest, WhatIsNotASoundFileIsRefusedAtOnce) {
    const test::TempDir media("village-mixer-odd");
    ASSERT_EQ(::mkfifo((media / "auT2.wav").c_str(), 0644), 0);
    fs::create_directory(media / "auaT2.wav");
    launch(media);
    clip("auT2").play();
    clip("auaT2").play();
    heard();
    const std::string w = warnings_.str();
    EXPECT_NE(w.find((media / "auT2.wav").string() + " cannot be read (it is not a regular file)"),
              std::string::npos)
        << w;
    EXPECT_NE(w.find((media / "auaT2.wav").string() + " cannot be read (it is a folder"),
              std::string::npos)
        << w;
}

TEST_F(MixerTest, ANewSceneSilencesTheOldOnesClips) {
    launch();
    clip("auP1").play();
    clip("auT6").play();
    seconds(0.1);
    ASSERT_GE(mixer_->sounding(), 2);
    ASSERT_TRUE(game_.host().restart().empty());
    // The old clips are gone; only the new scene's own start-up sounds are left.
    EXPECT_FALSE(mixer_->sounding(clip("auP1")));
    seconds(1); // the frames look at no freed clip
    EXPECT_FALSE(mixer_->sounding(clip("auT6")));
}

} // namespace
} // namespace village
