// The build's media generator on a small village of its own: the data checked against the
// scene with file:line, each sound fitted to its clip, the same bytes on every run.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace village {
namespace {

namespace fs = std::filesystem;

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class MediaGen : public ::testing::Test {
protected:
    MediaGen() {
        dir_ = fs::temp_directory_path() / ("village-media-" + std::to_string(getpid()));
        fs::create_directories(dir_ / "assets");
        write("scene0.toml", "[[object]]\n"
                             "name = \"auT2\"\n"
                             "clip = { length = 1.5 }\n"
                             "\n"
                             "[[object]]\n"
                             "name = \"auaT2\"\n"
                             "clip = { length = 0.5 }\n"
                             "\n"
                             "[[object]]\n"
                             "name = \"auDor\"\n"
                             "clip = { length = 0.3 }\n"
                             "\n"
                             "[[object]]\n"
                             "name = \"music1\"\n"
                             "clip = { length = 95, loop = true }\n");
        write("voices.txt", "speaker player \"You\" en+m3 165 48 en-us+m1 150 62\n"
                            "auT2/auaT2 player \"Peace be with you, Pir. I am back home.\"\n");
        write("sounds.txt", "effect auDor synth 1.0 sawtooth 300-220 gain -12\n"
                            "music music1 pluck 120 2 A2+C4+E4 F2+A3+C4\n");
    }
    ~MediaGen() override { fs::remove_all(dir_); }

    void write(const std::string& name, const std::string& text) {
        std::ofstream(dir_ / "assets" / name, std::ios::binary) << text;
    }
    // Runs the generator into OUT; its messages in `err`.
    int run(const std::string& out, std::string& err) {
        const std::string cmd = std::string(VILLAGE_MEDIA_GEN) + " --assets " +
                                (dir_ / "assets").string() + " --out " + (dir_ / out).string() +
                                " 2> " + (dir_ / "err.txt").string();
        const int status = std::system(cmd.c_str());
        err = slurp(dir_ / "err.txt");
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // A made file's length in seconds, from its WAV header (22 050 Hz, 16-bit, one channel).
    double seconds(const std::string& out, const std::string& clip) {
        const std::string wav = slurp(dir_ / out / (clip + ".wav"));
        const std::size_t data = wav.find("data");
        if (wav.substr(0, 4) != "RIFF" || data == std::string::npos) return -1;
        std::uint32_t bytes = 0;
        for (int i = 3; i >= 0; --i)
            bytes =
                bytes << 8 | static_cast<unsigned char>(wav[data + 4 + static_cast<unsigned>(i)]);
        return bytes / (22050.0 * 2);
    }

    fs::path dir_;
};

TEST_F(MediaGen, EachSoundIsFittedToItsClipAndMadeTheSameEveryTime) {
    std::string err;
    ASSERT_EQ(run("a", err), 0) << err;
    EXPECT_EQ(err, "");
    EXPECT_NEAR(seconds("a", "auT2"), 1.5, 1e-4);  // padded with silence
    EXPECT_NEAR(seconds("a", "auaT2"), 0.5, 1e-4); // trimmed
    EXPECT_NEAR(seconds("a", "auDor"), 0.3, 1e-4);
    EXPECT_NEAR(seconds("a", "music1"), 2.0, 1e-4); // a loop of two chords of a second each
    ASSERT_EQ(run("b", err), 0) << err;
    for (const char* clip : {"auT2", "auaT2", "auDor", "music1"})
        EXPECT_EQ(slurp(dir_ / "a" / (std::string(clip) + ".wav")),
                  slurp(dir_ / "b" / (std::string(clip) + ".wav")))
            << clip;
}

TEST_F(MediaGen, ALineWithoutItsClipAndAVoiceClipWithoutALineStopTheBuild) {
    write("voices.txt", "speaker player \"You\" en+m3 165 48 en-us+m1 150 62\n"
                        "\n"
                        "auT2 player \"Peace be with you.\"\n"
                        "auT9/auaT9 player \"Nobody hears this.\"\n");
    std::string err;
    EXPECT_EQ(run("a", err), 1);
    const std::string assets = (dir_ / "assets").string();
    EXPECT_NE(err.find(assets + "/voices.txt:4: no scene has the clip auT9\n"), std::string::npos)
        << err;
    EXPECT_NE(err.find(assets + "/voices.txt:4: no scene has the clip auaT9\n"), std::string::npos)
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
    ASSERT_EQ(run("a", err), 0) << err;
    EXPECT_NE(err.find("scene0.toml:9: the clip auDor has no sound in"), std::string::npos) << err;
    EXPECT_FALSE(fs::exists(dir_ / "a" / "auDor.wav"));
}

} // namespace
} // namespace village
