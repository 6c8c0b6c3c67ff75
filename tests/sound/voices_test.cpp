// The game's voices as the build made them: both sets heard in their own languages, and every
// speaker told apart from every other by his pitch or his speed, in each set.

#include "desktop/sound_book.h"
#include "desktop/utf8.h"
#include "tests/sound/voice_measure.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <iostream>

namespace village {
namespace {

namespace fs = std::filesystem;
using namespace measure;

// One speaker's totals within one set. Only pitch and letters decide whether two speakers differ;
// clips and seconds feed the rate and the printed table.
struct Voice {
    std::string speaker;
    int clips = 0;
    double pitch = 0;   // median, Hz
    double seconds = 0; // of words, all clips
    double letters = 0; // letters a second
};

// Each speaker's clips of one set, measured together.
std::vector<Voice> measureSet(const SoundBook& book, bool second) {
    std::vector<Voice> out;
    for (const Speaker& s : book.speakers()) {
        Voice v{s.id};
        // Pitches of all the clips are pooled before the median is taken, so a long clip weighs
        // more than a short one.
        std::vector<double> all;
        std::size_t letters = 0;
        for (const SpokenLine& l : book.lines()) {
            const std::string& clip = second ? l.secondClip : l.clip;
            if (l.speaker != s.id || clip.empty()) continue;
            const Sound snd = readWav(fs::path(VILLAGE_MEDIA) / (clip + ".wav"));
            // EXPECT rather than ASSERT: gtest's ASSERT macros return void, so they cannot stand
            // in a function that returns a value.
            EXPECT_FALSE(snd.samples.empty()) << clip;
            const std::vector<double> p = pitches(snd);
            all.insert(all.end(), p.begin(), p.end());
            v.seconds += spokenSeconds(snd);
            // Counts code points, not bytes, so ə adds one. The bound at @ drops spaces, digits
            // and most ASCII punctuation; the listed codes drop the zero-width non-joiner, the
            // Arabic comma and question mark, and the guillemets.
            for (const char32_t c : decodeUtf8(l.words(second ? Tongue::turki : Tongue::farsi)))
                letters +=
                    c > U'@' && c != 0x200c && c != 0x60c && c != 0x61f && c != 0xab && c != 0xbb;
            ++v.clips;
        }
        // A speaker without a clip in this set is left out, or his zeros would be compared as if
        // measured.
        if (v.clips == 0) continue;
        v.pitch = median(all);
        // Total letters over total seconds, not a mean of clip rates: 120 letters in 10 s give 12.
        v.letters = v.seconds > 0 ? static_cast<double>(letters) / v.seconds : 0;
        out.push_back(v);
    }
    return out;
}

class Voices : public ::testing::Test {
protected:
    // Gtest builds the fixture anew for each test, so each reads its own book. A problem in it
    // fails the test, but the body still runs.
    Voices() {
        std::vector<std::string> problems;
        book_ = SoundBook::read(VILLAGE_ASSETS, problems);
        for (const std::string& p : problems) ADD_FAILURE() << p;
    }
    SoundBook book_;
};

TEST_F(Voices, EachPairOfClipsSaysItsLineInTwoLanguages) {
    int pairs = 0;
    for (const SpokenLine& l : book_.lines()) {
        if (l.secondClip.empty()) continue;
        const Sound fa = readWav(fs::path(VILLAGE_MEDIA) / (l.clip + ".wav"));
        const Sound tr = readWav(fs::path(VILLAGE_MEDIA) / (l.secondClip + ".wav"));
        ASSERT_FALSE(fa.samples.empty()) << l.clip;
        ASSERT_FALSE(tr.samples.empty()) << l.secondClip;
        // Not one recording padded to two lengths: the first words already differ.
        const std::size_t n =
            std::min({fa.samples.size(), tr.samples.size(), static_cast<std::size_t>(fa.rate) / 2});
        double diff = 0, energy = 0;
        for (std::size_t i = 0; i < n; ++i) {
            diff += std::abs(fa.samples[i] - tr.samples[i]);
            energy += std::abs(fa.samples[i]);
        }
        // Measured against the first clip's loudness: identical openings give 0, a copy at
        // three-quarter volume about 0.25, and both fail. Two silent openings fail too, as 0 is
        // not greater than 0.
        EXPECT_GT(diff, 0.5 * energy) << l.clip << " and " << l.secondClip;
        ++pairs;
    }
    // Keeps the test from passing on a book with few or no pairs.
    EXPECT_GT(pairs, 60);
}

TEST_F(Voices, EverySpeakerIsToldApartByPitchOrSpeedInBothSets) {
    for (const bool second : {false, true}) {
        const std::vector<Voice> set = measureSet(book_, second);
        std::cout << (second ? "second set (Turki, az)\n" : "first set (Farsi, fa)\n");
        for (const Voice& v : set) {
            char row[160];
            std::snprintf(row, sizeof row,
                          "  %-9s %3d clips  median %6.1f Hz  %5.1f letters/s  %6.1f s\n",
                          v.speaker.c_str(), v.clips, v.pitch, v.letters, v.seconds);
            std::cout << row;
        }
        for (std::size_t a = 0; a < set.size(); ++a)
            for (std::size_t b = a + 1; b < set.size(); ++b) {
                // Larger over smaller, so the order of the pair does not matter. The floor avoids
                // dividing by zero when no voiced window was found.
                const double pitch = std::max(set[a].pitch, set[b].pitch) /
                                     std::max(1.0, std::min(set[a].pitch, set[b].pitch));
                const double speed = std::max(set[a].letters, set[b].letters) /
                                     std::max(0.1, std::min(set[a].letters, set[b].letters));
                // One difference is enough: 103 and 100 Hz give only 1.03, but 12 and 10 letters a
                // second give 1.2, which passes.
                EXPECT_TRUE(pitch >= 1.07 || speed >= 1.15)
                    << set[a].speaker << " and " << set[b].speaker << " sound alike in the "
                    << (second ? "second" : "first") << " set: pitch " << set[a].pitch << " and "
                    << set[b].pitch << " Hz, " << set[a].letters << " and " << set[b].letters
                    << " letters a second";
            }
    }
}

} // namespace
} // namespace village
