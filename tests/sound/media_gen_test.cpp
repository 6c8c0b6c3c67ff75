// The build's media generator on a small village of its own: the data checked against the
// scene with file:line, each sound fitted to its clip, the same bytes on every run, each voice
// set in its own language and each speaker in his own voice.

#include "tests/sound/voice_measure.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/wait.h>

namespace village {
namespace {

namespace fs = std::filesystem;

constexpr const char* kSpeaker =
    "speaker player \"You\" \"شما\" \"Sən\" fa+m3 165 48 0 az+m3 165 48 0\n";

class MediaGen : public ::testing::Test {
protected:
    // Each test gets its own fixture and so starts from these files again, whatever another test
    // overwrote. A message about a scene clip gives the line of its [[object]] header: 5 for
    // auaT2, 9 for auDor.
    MediaGen() {
        fs::create_directories(dir_ / "assets");
        write("scene0.toml", "[[object]]\n"
                             "name = \"auT2\"\n"
                             "clip = { length = 1.5 }\n"
                             "\n"
                             "[[object]]\n"
                             "name = \"auaT2\"\n"
                             "clip = { length = 2.5 }\n"
                             "\n"
                             "[[object]]\n"
                             "name = \"auDor\"\n"
                             "clip = { length = 0.3 }\n"
                             "\n"
                             "[[object]]\n"
                             "name = \"music1\"\n"
                             "clip = { length = 95, loop = true }\n");
        write("voices.txt", std::string(kSpeaker) +
                                "auT2/auaT2 player \"Peace be with you, Pir.\"\n"
                                "    fa \"سلام، پیر.\"\n"
                                "    tr \"Salam, Pir.\"\n");
        write("sounds.txt", "effect auDor synth 1.0 sawtooth 300-220 gain -12\n"
                            "music music1 pluck 120 2 A2+C4+E4 F2+A3+C4\n");
    }
    // Replaces the whole file if it exists. The stream is a temporary, closed at the end of the
    // statement, so the text is written out before the generator starts.
    void write(const std::string& name, const std::string& text) {
        std::ofstream(dir_ / "assets" / name, std::ios::binary) << text;
    }
    // Runs the generator into OUT; its messages in `err`.
    int run(const std::string& out, std::string& err) {
        const std::string cmd = std::string(VILLAGE_MEDIA_GEN) + " --assets " +
                                (dir_ / "assets").string() + " --out " + (dir_ / out).string() +
                                " 2> " + (dir_ / "err.txt").string();
        // system() returns a wait status, not the exit code, so the macros below take it apart.
        // The -1 for an abnormal end matches neither the 0 nor the 1 that the tests expect.
        const int status = std::system(cmd.c_str());
        err = test::readFile(dir_ / "err.txt");
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // A made file's length in seconds, from its WAV header (22 050 Hz, 16-bit, one channel).
    double seconds(const std::string& out, const std::string& clip) {
        const std::string wav = test::readFile(dir_ / out / (clip + ".wav"));
        const std::size_t data = wav.find("data");
        if (wav.substr(0, 4) != "RIFF" || data == std::string::npos) return -1;
        std::uint32_t bytes = 0;
        // The size after the tag is stored low byte first, so the loop runs from its fourth byte
        // down. For 1.5 s the bytes are 66 02 01 00 in hex, which gives 0x10266 = 66150, and 66150
        // / 44100 = 1.5. The cast keeps bytes from 0x80 up from turning negative where char is
        // signed.
        for (int i = 3; i >= 0; --i)
            bytes =
                bytes << 8 | static_cast<unsigned char>(wav[data + 4 + static_cast<unsigned>(i)]);
        return bytes / (22050.0 * 2);
    }

    test::TempDir dir_{"village-media"};
};

TEST_F(MediaGen, EachSoundIsFittedToItsClipAndMadeTheSameEveryTime) {
    std::string err;
    ASSERT_EQ(run("a", err), 0) << err;
    // Status 0 alone would not show that the data is clean of complaints: a clip without a sound
    // is reported with status 0 too.
    EXPECT_EQ(err, "");
    EXPECT_NEAR(seconds("a", "auT2"), 1.5, 1e-4); // padded with silence
    EXPECT_NEAR(seconds("a", "auaT2"), 2.5, 1e-4);
    EXPECT_NEAR(seconds("a", "auDor"), 0.3, 1e-4);  // trimmed
    // With loop = true the 95 s in the scene do not stretch the file.
    EXPECT_NEAR(seconds("a", "music1"), 2.0, 1e-4); // a loop of two chords of a second each
    ASSERT_EQ(run("b", err), 0) << err;
    for (const char* clip : {"auT2", "auaT2", "auDor", "music1"})
        EXPECT_EQ(test::readFile(dir_ / "a" / (std::string(clip) + ".wav")),
                  test::readFile(dir_ / "b" / (std::string(clip) + ".wav")))
            << clip;
}

TEST_F(MediaGen, ALineWithoutItsClipAndAVoiceClipWithoutALineStopTheBuild) {
    write("voices.txt", std::string(kSpeaker) + "\n"
                                                "auT2 player \"Peace be with you.\"\n"
                                                "    fa \"سلام.\"\n"
                                                "auT9/auaT9 player \"Nobody hears this.\"\n"
                                                "    fa \"کسی این را نمی‌شنود.\"\n"
                                                "    tr \"Bunu heç kim eşitmir.\"\n");
    std::string err;
    EXPECT_EQ(run("a", err), 1);
    const std::string assets = (dir_ / "assets").string();
    EXPECT_NE(err.find(assets + "/voices.txt:5: no scene has the clip auT9\n"), std::string::npos)
        << err;
    EXPECT_NE(err.find(assets + "/voices.txt:5: no scene has the clip auaT9\n"), std::string::npos)
        << err;
    EXPECT_NE(err.find(assets + "/scene0.toml:5: the voice clip auaT2 has no line in " + assets +
                       "/voices.txt\n"),
              std::string::npos)
        << err;
    EXPECT_FALSE(fs::exists(dir_ / "a" / "auT2.wav")) << "nothing is made from bad data";
}

TEST_F(MediaGen, AnEffectWithoutASoundIsSaidToPlaySilently) {
    write("sounds.txt", "music music1 pluck 120 2 A2+C4+E4 F2+A3+C4\n");
    std::string err;
    // Unlike a voice clip without its line, a missing effect brings only a message, and the rest
    // is still made.
    ASSERT_EQ(run("a", err), 0) << err;
    EXPECT_NE(err.find("scene0.toml:9: the clip auDor has no sound in"), std::string::npos) << err;
    EXPECT_FALSE(fs::exists(dir_ / "a" / "auDor.wav"));
}

TEST_F(MediaGen, WordsLongerThanTheirClipStopTheBuildAtTheirRow) {
    // Only the Farsi row is too long: it has to fit the 1.5 s of auT2, while the short Turki row
    // has the 2.5 s of auaT2.
    write("voices.txt", std::string(kSpeaker) +
                            "auT2/auaT2 player \"Peace be with you, Pir.\"\n"
                            "    fa \"سلام علیکم، پیر. بالاخره برگشتم، و خیلی خوشحالم.\"\n"
                            "    tr \"Salam, Pir.\"\n");
    std::string err;
    EXPECT_EQ(run("a", err), 1);
    const std::string voices = (dir_ / "assets" / "voices.txt").string();
    EXPECT_NE(err.find(voices + ":3: the Farsi words of auT2 take "), std::string::npos) << err;
    EXPECT_NE(err.find("longer than the clip (1.50 s)"), std::string::npos) << err;
    EXPECT_EQ(err.find("auaT2"), std::string::npos) << "the Turki words fit: " << err;
    EXPECT_FALSE(fs::exists(dir_ / "a" / "auT2.wav"));
}

// The sets speak their own words, and a speaker's shift moves his voice by as much as it says.
TEST_F(MediaGen, TheTwoSetsSpeakTheirOwnWordsAndAShiftRaisesTheVoice) {
    write("voices.txt",
          std::string(kSpeaker) +
              "speaker zumi \"Zumi\" \"زومی\" \"Zumi\" fa+m3 165 48 700 az+m3 165 48 0\n"
              "auT2/auaT2 player \"Peace be with you, Pir.\"\n"
              "    fa \"سلام، پیر.\"\n"
              "    tr \"Salam, Pir.\"\n");
    // All four clips are 2.5 s long, so the comparisons below have to measure the speech inside
    // the files and not their lengths.
    write("scene0.toml", "[[object]]\nname = \"auT2\"\nclip = { length = 2.5 }\n"
                         "[[object]]\nname = \"auaT2\"\nclip = { length = 2.5 }\n"
                         "[[object]]\nname = \"auL1\"\nclip = { length = 2.5 }\n"
                         "[[object]]\nname = \"auaL1\"\nclip = { length = 2.5 }\n");
    // The old text is read while the argument is built, before write() opens the file and empties
    // it.
    write("voices.txt", test::readFile(dir_ / "assets" / "voices.txt") +
                            "auL1/auaL1 zumi \"Peace be with you, Pir.\"\n"
                            "    fa \"سلام، پیر.\"\n"
                            "    tr \"Salam, Pir.\"\n");
    write("sounds.txt", "");
    std::string err;
    ASSERT_EQ(run("a", err), 0) << err;
    using namespace measure;
    const Sound fa = readWav(dir_ / "a" / "auT2.wav"), tr = readWav(dir_ / "a" / "auaT2.wav");
    const Sound shifted = readWav(dir_ / "a" / "auL1.wav");
    ASSERT_FALSE(fa.samples.empty());
    ASSERT_FALSE(tr.samples.empty());
    EXPECT_NE(fa.samples, tr.samples);
    // Farsi's "salām, pir" and Turki's "salam, pir" are near in sound but not the same speech.
    EXPECT_GT(std::abs(spokenSeconds(fa) - spokenSeconds(tr)), 0.02);
    // 700 cents up: half as high again, the words as long as before.
    EXPECT_NEAR(median(pitches(shifted)) / median(pitches(fa)), 1.5, 0.12);
    // Raising the pitch by playing faster would cut the words to two thirds of their length, which
    // this rules out.
    EXPECT_NEAR(spokenSeconds(shifted), spokenSeconds(fa), 0.1);
}

} // namespace
} // namespace village
