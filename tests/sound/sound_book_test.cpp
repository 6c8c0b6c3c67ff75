// The sound data files: what a writer gets for a bad row, and what the game reads from good ones.

#include "desktop/sound_book.h"
#include "menu/scSound.h"

#include <gtest/gtest.h>

namespace village {
namespace {

const char* kSpeakers = "speaker player \"You\" en+m3 165 48 en-us+m1 150 62\n"
                        "speaker pir \"Pir\" en+m7 140 30 en-us+m7 130 22\n";

SoundBook parse(const std::string& voices, const std::string& sounds,
                std::vector<std::string>& problems) {
    return SoundBook::parse(voices, "voices.txt", sounds, "sounds.txt", problems);
}

struct BadRow {
    const char* voices;
    const char* sounds;
    const char* problem; // the whole message, with file and line
};

class SoundBookBadRow : public ::testing::TestWithParam<BadRow> {};

TEST_P(SoundBookBadRow, IsNamedWithItsLineAndTheRestIsRead) {
    std::vector<std::string> problems;
    const SoundBook book =
        parse(std::string(kSpeakers) + GetParam().voices + "\nauT3 player \"Fine.\"\n",
              GetParam().sounds, problems);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0], GetParam().problem);
    EXPECT_NE(book.lineOf("auT3"), nullptr) << "a bad row loses nothing else";
}

INSTANTIATE_TEST_SUITE_P(
    Rows, SoundBookBadRow,
    ::testing::Values(
        BadRow{"auT2 player \"Hello.", "", "voices.txt:3: a text is not closed with \""},
        BadRow{"auT2 nobody \"Hello.\"", "", "voices.txt:3: no speaker 'nobody'"},
        BadRow{"auT2 player Hello", "",
               "voices.txt:3: a line row is: CLIP[/SECOND-CLIP] SPEAKER \"line\" "
               "[\"second-set line\"]"},
        BadRow{"auT2 player \"Hi.\" \"Selam.\"", "",
               "voices.txt:3: a second-set line needs a second-set clip (auT2/CLIP)"},
        BadRow{"auT2 player \"\"", "",
               "voices.txt:3: the line of auT2 is empty or holds a tab or control character"},
        BadRow{"auT2/auaT2 player \"Hi.\"\nauT2 pir \"Again.\"", "",
               "voices.txt:4: clip auT2 already has its words or its sound"},
        BadRow{"speaker zumi \"Zumi\" en+m8 900 70 en-us+m8 175 80", "",
               "voices.txt:3: words a minute '900' is not a whole number from 80 to 450"},
        BadRow{"speaker zumi \"Zumi\" --help 180 70 en-us+m8 175 80", "",
               "voices.txt:3: '--help' is not an espeak-ng voice name (like en+m3)"},
        BadRow{"", "effect auDor synth 1 sine 300 ; rm",
               "sounds.txt:1: ';' is not a plain sox word (letters, digits, . : % + -)"},
        BadRow{"", "effect auDor synth 1 sine 300 /tmp/x.wav",
               "sounds.txt:1: '/tmp/x.wav' is not a plain sox word (letters, digits, . : % + -)"},
        BadRow{"", "effect auDor vol 2",
               "sounds.txt:1: an effect is made by sox's synth: its words begin with synth"},
        BadRow{"", "music music1 pluck 80 4 C4+E4+H4",
               "sounds.txt:1: 'C4+E4+H4' is not a chord of up to six notes (C3+E4+G4)"},
        BadRow{"auDor player \"Creak.\"", "effect auDor synth 1 sine 300",
               "sounds.txt:1: clip auDor already has its words or its sound"}));

TEST(SoundBook, SubtitleIsTheSpeakersNameAndTheWordsOfTheClipsOwnSet) {
    std::vector<std::string> problems;
    const SoundBook book = parse(std::string(kSpeakers) +
                                     "auT2/auaT2 player \"Peace, Pir.\"  # a note\n"
                                     "auP1/auaP1 pir \"Welcome, child.\" \"Welcome home, child.\"\n"
                                     "auS1 pir \"Say \\\"sit\\\".\"\n",
                                 "music music1 pluck 80 4 A2+C4+E4 F#2+A3+C4\n"
                                 "effect auDor synth 1 sine 300 gain -6\n",
                                 problems);
    ASSERT_TRUE(problems.empty()) << problems[0];
    struct Case {
        const char* clip;
        const char* speaker;
        const char* text;
    };
    for (const Case c :
         {Case{"auT2", "You", "Peace, Pir."}, Case{"auaT2", "You", "Peace, Pir."},
          Case{"auP1", "Pir", "Welcome, child."}, Case{"auaP1", "Pir", "Welcome home, child."},
          Case{"auS1", "Pir", "Say \"sit\"."}}) {
        auto s = book.subtitleOf(c.clip);
        ASSERT_TRUE(s) << c.clip;
        EXPECT_EQ(s->speaker, c.speaker) << c.clip;
        EXPECT_EQ(s->text, c.text) << c.clip;
    }
    EXPECT_FALSE(book.subtitleOf("auDor"));
    EXPECT_EQ(book.kindOf("auaP1"), SoundKind::voice);
    EXPECT_EQ(book.kindOf("music1"), SoundKind::music);
    EXPECT_EQ(book.kindOf("auDor"), SoundKind::effect);
    EXPECT_EQ(book.kindOf("auUnknown"), SoundKind::effect);
}

TEST(SoundBook, VoiceClipNames) {
    for (const char* v : {"auT2", "auaT31", "auHL1", "auaHL2", "auH5", "auL1", "auS9", "lk3",
                          "alk25", "auP4", "auB3", "auF1"})
        EXPECT_TRUE(isVoiceClipName(v)) << v;
    for (const char* e : {"auStep", "auDor", "auTir", "auHL", "music1", "lkmk", "auaT", "auT2x",
                          "auLaterReady", "auSec"})
        EXPECT_FALSE(isVoiceClipName(e)) << e;
}

TEST(SoundLevels, TheStoreReadsAsPercentAndASwitch) {
    auto store = makeMemoryStore();
    EXPECT_EQ(readSoundLevels(*store), (SoundLevels{100, 100, 100, true}));
    store->setInt(kMusicVolumeKey, 0);
    store->setInt(kVoiceVolumeKey, 250);
    store->setInt(kEffectsVolumeKey, -5);
    store->setInt(kSubtitlesKey, 2);
    EXPECT_EQ(readSoundLevels(*store), (SoundLevels{0, 100, 0, false}));
    store->setInt(kSubtitlesKey, 1);
    EXPECT_TRUE(readSoundLevels(*store).subtitles);
    store->setString(kMusicVolumeKey, "loud"); // not a number: as if nothing were chosen
    EXPECT_EQ(readSoundLevels(*store).music, 100);
}

} // namespace
} // namespace village
