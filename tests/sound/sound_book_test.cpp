// The sound data files: what a writer gets for a bad row, and what the game reads from good ones.

#include "desktop/sound_book.h"
#include "menu/scSound.h"

#include <gtest/gtest.h>

namespace village {
namespace {

const char* kSpeakers = "speaker player \"You\" \"شما\" \"Sən\" fa+m3 165 48 0 az+m1 150 62 0\n"
                        "speaker pir \"Pir\" \"پیر\" \"Pir\" fa+m7 140 30 -200 az+m7 130 22 -200\n";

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

// An intact auT3/auaT3 line follows each bad row. Finding it in the book shows that the reader
// went on past the mistake, and the single problem shows that a refused row draws no further
// complaints, for instance about the fa row under the unknown speaker nobody.
TEST_P(SoundBookBadRow, IsNamedWithItsLineAndTheRestIsRead) {
    std::vector<std::string> problems;
    const SoundBook book =
        parse(std::string(kSpeakers) + GetParam().voices +
                  "\nauT3/auaT3 player \"Fine.\"\n fa \"خوب.\"\n tr \"Yaxşı.\"\n",
              GetParam().sounds, problems);
    // Has to stop the test when it fails, since the next check reads problems[0].
    ASSERT_EQ(problems.size(), 1u) << (problems.size() > 1 ? problems[1] : "");
    EXPECT_EQ(problems[0], GetParam().problem);
    EXPECT_NE(book.lineOf("auT3"), nullptr) << "a bad row loses nothing else";
}

// Missing words are reported at the row of their line (3), as they have no row of their own, while
// wrong, repeated or unwanted words are reported where they stand (4 or 5). The byte d8 opens a
// two-byte UTF-8 character and the closing quote cannot be its second byte, so that text is
// invalid though properly quoted. The voice en+m8 has the right form and fails on its language,
// unlike --help. In the last case the sounds row gets the message because the voice row already
// holds auDor.
INSTANTIATE_TEST_SUITE_P(
    Rows, SoundBookBadRow,
    ::testing::Values(
        BadRow{"auT2 player \"Hello.", "", "voices.txt:3: a text is not closed with \""},
        BadRow{"auT2 nobody \"Hello.\"\n fa \"سلام.\"", "", "voices.txt:3: no speaker 'nobody'"},
        BadRow{"auT2 player Hello", "",
               "voices.txt:3: a line row is: CLIP[/SECOND-CLIP] SPEAKER \"English line\", then "
               "its rows fa \"...\" and tr \"...\""},
        BadRow{"auT2 player \"\"", "",
               "voices.txt:3: the line of auT2 is empty, not UTF-8, or holds a tab or control "
               "character"},
        BadRow{"auT2/auaT2 player \"Hi.\"\n fa \"سلام.\"\n tr \"Salam.\"\nauT2 pir \"Again.\"\n"
               " fa \"باز.\"",
               "", "voices.txt:6: clip auT2 already has its words or its sound"},
        // Each language's words: there, once, in its own script.
        BadRow{"auT2/auaT2 player \"Hi.\"\n tr \"Salam.\"", "",
               "voices.txt:3: the line of auT2 has no Farsi words (a row fa \"...\" under it)"},
        BadRow{"auT2/auaT2 player \"Hi.\"\n fa \"سلام.\"", "",
               "voices.txt:3: the line of auT2/auaT2 has no Turki words (a row tr \"...\" under "
               "it)"},
        BadRow{"auS1 pir \"Sit.\"\n fa \"بنشین.\"\n tr \"Otur.\"", "",
               "voices.txt:5: auS1 has one voice set, spoken in Farsi: it takes no Turki words"},
        BadRow{"auT2/auaT2 player \"Hi.\"\n fa \"Salam.\"\n tr \"Salam.\"", "",
               "voices.txt:4: the Farsi words of auT2 are not all in Persian script: the Latin "
               "letter 'S' is there"},
        BadRow{"auT2/auaT2 player \"Hi.\"\n fa \"سلام Pir.\"\n tr \"Salam.\"", "",
               "voices.txt:4: the Farsi words of auT2 are not all in Persian script: the Latin "
               "letter 'P' is there"},
        BadRow{"auT2/auaT2 player \"Hi.\"\n fa \"سلام.\"\n tr \"سلام.\"", "",
               "voices.txt:5: the Turki words of auT2 are not in Latin script, which espeak-ng's "
               "az voice reads: 'س' is there"},
        BadRow{"auT2/auaT2 player \"Hi.\"\n fa \"سلام.\"\n fa \"درود.\"\n tr \"Salam.\"", "",
               "voices.txt:5: auT2 has its Farsi words already (line 4)"},
        BadRow{"auT2/auaT2 player \"Hi.\"\n fa \"\xd8\"\n tr \"Salam.\"", "",
               "voices.txt:4: the Farsi words of auT2 are not valid UTF-8"},
        BadRow{" fa \"سلام.\"", "",
               "voices.txt:3: the Farsi words come under the row of their line (CLIP SPEAKER "
               "\"English line\")"},
        // The voices: the first set speaks Farsi, the second Turki.
        BadRow{"speaker zumi \"Zumi\" \"زومی\" \"Zumi\" fa+m8 900 70 0 az+m8 175 80 0", "",
               "voices.txt:3: words a minute '900' is not a whole number from 80 to 450"},
        BadRow{"speaker zumi \"Zumi\" \"زومی\" \"Zumi\" --help 180 70 0 az+m8 175 80 0", "",
               "voices.txt:3: '--help' is not an espeak-ng voice name (like fa+m3)"},
        BadRow{"speaker zumi \"Zumi\" \"زومی\" \"Zumi\" en+m8 180 70 0 az+m8 175 80 0", "",
               "voices.txt:3: the first set's voice is fa or fa+VARIANT, not 'en+m8'"},
        BadRow{"speaker zumi \"Zumi\" \"زومی\" \"Zumi\" fa+m8 180 70 0 fa+m8 175 80 0", "",
               "voices.txt:3: the second set's voice is az or az+VARIANT, not 'fa+m8'"},
        BadRow{"speaker zumi \"Zumi\" \"زومی\" \"Zumi\" fa+m8 180 70 0 az+m8 175 80 2400", "",
               "voices.txt:3: shift '2400' is not a whole number of cents from -1200 to 1200"},
        BadRow{
            "speaker zumi \"Zumi\" \"Zumi\" \"Zumi\" fa+m8 180 70 0 az+m8 175 80 0", "",
            "voices.txt:3: the Farsi name of zumi is not all in Persian script: the Latin letter "
            "'Z' is there"},
        BadRow{"", "effect auDor synth 1 sine 300 ; rm",
               "sounds.txt:1: ';' is not a plain sox word (letters, digits, . : % + -)"},
        BadRow{"", "effect auDor synth 1 sine 300 /tmp/x.wav",
               "sounds.txt:1: '/tmp/x.wav' is not a plain sox word (letters, digits, . : % + -)"},
        BadRow{"", "effect auDor vol 2",
               "sounds.txt:1: an effect is made by sox's synth: its words begin with synth"},
        BadRow{"", "music music1 pluck 80 4 C4+E4+H4",
               "sounds.txt:1: 'C4+E4+H4' is not a chord of up to six notes (C3+E4+G4)"},
        BadRow{"auDor player \"Creak.\"\n fa \"جیر.\"", "effect auDor synth 1 sine 300",
               "sounds.txt:1: clip auDor already has its words or its sound"}));

TEST(SoundBook, SubtitleIsTheSpeakersNameAndTheWordsInEnglishOrAsTheClipSpeaksThem) {
    std::vector<std::string> problems;
    // The text also holds a note after #, a blank line, and escaped quotes inside the English
    // words. In the music row the # is part of the note F#2.
    const SoundBook book =
        parse(std::string(kSpeakers) + "auT2/auaT2 player \"Peace, Pir.\"  # a note\n"
                                       "    fa \"سلام، پیر.\"\n"
                                       "    tr \"Salam, Pir.\"\n"
                                       "\n"
                                       "auS1 pir \"Say \\\"sit\\\".\"\n"
                                       "    fa \"بگو «بنشین».\"\n",
              "music music1 pluck 80 4 A2+C4+E4 F#2+A3+C4\n"
              "effect auDor synth 1 sine 300 gain -6\n",
              problems);
    ASSERT_TRUE(problems.empty()) << problems[0];
    struct Case {
        const char* clip;
        bool spoken;
        const char* speaker;
        const char* text;
    };
    // With spoken false, both clips of a line give the English words; with spoken true the clip
    // decides, so auT2 and auaT2 differ in the words and in the speaker's name.
    for (const Case c :
         {Case{"auT2", false, "You", "Peace, Pir."}, Case{"auaT2", false, "You", "Peace, Pir."},
          Case{"auT2", true, "شما", "سلام، پیر."}, Case{"auaT2", true, "Sən", "Salam, Pir."},
          Case{"auS1", false, "Pir", "Say \"sit\"."}, Case{"auS1", true, "پیر", "بگو «بنشین»."}}) {
        auto s = book.subtitleOf(c.clip, c.spoken);
        ASSERT_TRUE(s) << c.clip;
        EXPECT_EQ(s->speaker, c.speaker) << c.clip << c.spoken;
        EXPECT_EQ(s->text, c.text) << c.clip << c.spoken;
    }
    EXPECT_EQ(book.tongueOf("auT2"), Tongue::farsi);
    EXPECT_EQ(book.tongueOf("auaT2"), Tongue::turki);
    EXPECT_EQ(book.speaker("pir")->first.shift, -200);
    EXPECT_FALSE(book.subtitleOf("auDor"));
    EXPECT_EQ(book.kindOf("auaT2"), SoundKind::voice);
    EXPECT_EQ(book.kindOf("music1"), SoundKind::music);
    EXPECT_EQ(book.kindOf("auDor"), SoundKind::effect);
    // A clip that neither text mentions counts as an effect.
    EXPECT_EQ(book.kindOf("auUnknown"), SoundKind::effect);
}

// The game's own words: every line in English and Farsi, and in Turki when it has a second
// clip, each in its script (the build stops otherwise; this names the line at once).
TEST(SoundBook, EveryLineOfTheGameHasItsWordsInEachOfItsLanguages) {
    std::vector<std::string> problems;
    const SoundBook book = SoundBook::read(VILLAGE_ASSETS, problems);
    // Reported without stopping, so one run names every problem and not just the first.
    for (const std::string& p : problems) ADD_FAILURE() << p;
    // An empty book would let the loop over the lines pass without checking anything.
    ASSERT_GT(book.lines().size(), 80u);
    for (const SpokenLine& l : book.lines()) {
        EXPECT_FALSE(l.words(Tongue::english).empty()) << l.clip;
        EXPECT_FALSE(l.words(Tongue::farsi).empty()) << l.clip;
        // Compares two answers about emptiness: a line with a second clip must have Turki words,
        // and a line without one must have none.
        EXPECT_EQ(l.words(Tongue::turki).empty(), l.secondClip.empty()) << l.clip;
        EXPECT_NE(l.words(Tongue::farsi), l.words(Tongue::english)) << l.clip;
        // Holds for a line with one clip too, whose empty Turki text differs from its English;
        // elsewhere it catches English left untranslated.
        EXPECT_NE(l.words(Tongue::turki), l.words(Tongue::english)) << l.clip;
    }
    for (const Speaker& s : book.speakers()) {
        EXPECT_TRUE(s.first.voice.starts_with("fa")) << s.id;
        EXPECT_TRUE(s.second.voice.starts_with("az")) << s.id;
    }
}

TEST(SoundBook, VoiceClipNames) {
    for (const char* v : {"auT2", "auaT31", "auHL1", "auaHL2", "auH5", "auL1", "auS9", "lk3",
                          "alk25", "auP4", "auB3", "auF1"})
        EXPECT_TRUE(isVoiceClipName(v)) << v;
    // Near misses: auTir, auSec and auLaterReady start like voice clips but go on with letters,
    // auHL and auaT lack the number, auT2x has a letter after it, and music1 has a number but
    // another start.
    for (const char* e : {"auStep", "auDor", "auTir", "auHL", "music1", "lkmk", "auaT", "auT2x",
                          "auLaterReady", "auSec"})
        EXPECT_FALSE(isVoiceClipName(e)) << e;
}

TEST(SoundLevels, TheStoreReadsAsPercentAndASwitch) {
    auto store = makeMemoryStore();
    EXPECT_EQ(readSoundLevels(*store), (SoundLevels{100, 100, 100, true, 0}));
    store->setInt(kMusicVolumeKey, 0);
    store->setInt(kVoiceVolumeKey, 250);
    store->setInt(kEffectsVolumeKey, -5);
    store->setInt(kSubtitlesKey, 2);
    store->setInt(kSubtitleLanguageKey, 1);
    // 250 comes back as 100 and -5 as 0, so volumes are held to 0 to 100, and a stored 0 is kept
    // as a choice and not replaced by the default. A stored 2 turns subtitles off, while 1 below
    // turns them on.
    EXPECT_EQ(readSoundLevels(*store), (SoundLevels{0, 100, 0, false, 1}));
    store->setInt(kSubtitleLanguageKey, 7); // not a choice: English
    EXPECT_EQ(readSoundLevels(*store).subtitleLanguage, 0);
    store->setInt(kSubtitlesKey, 1);
    EXPECT_TRUE(readSoundLevels(*store).subtitles);
    // Brings back the default of 100, not the 0 that was stored under this key before.
    store->setString(kMusicVolumeKey, "loud"); // not a number: as if nothing were chosen
    EXPECT_EQ(readSoundLevels(*store).music, 100);
}

} // namespace
} // namespace village
