#pragma once
// The game's sound data: who says what in every voice clip (assets/voices.txt) and how the build
// makes every effect and music track (assets/sounds.txt). The build's media generator speaks
// and synthesizes from it; the desktop game takes each clip's kind (for its volume) and its
// subtitle from it. Both files are documented at their top.
//
// Nothing here plays sound; it is plain data, read once.

#include <array>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace village {

// Each kind has its own volume setting.
enum class SoundKind { voice, effect, music };

// The languages of the words: English is the writer's reference and the default subtitles;
// the first voice set speaks Farsi, the second Turki (Iranian Azerbaijani).
enum class Tongue : int { english = 0, farsi = 1, turki = 2 };
inline constexpr int kTongues = 3;

// One espeak-ng voice: its name ("fa+m3"), words a minute, pitch (0-99) and a shift of the
// spoken voice by sox, in cents (0: none), where espeak-ng's variants alone sound too alike.
struct SpeechVoice {
    std::string voice;
    int wpm = 160;
    int pitch = 50;
    int shift = 0;
};

struct Speaker {
    std::string id;                          // as the lines name it ("pir")
    std::array<std::string, kTongues> shown; // as the subtitles show it, by Tongue ("Pir")
    SpeechVoice first;                       // the first voice set, in Farsi
    SpeechVoice second;                      // the second, in Turki
    int line = 0;
};

// One voice line: its first-set clip, its second-set clip if it has one, and its words in
// each language. A line of one set has no Turki words: its one clip speaks Farsi.
struct SpokenLine {
    std::string clip;
    std::string secondClip; // empty: the line has one set only
    std::string speaker;
    std::array<std::string, kTongues> text; // by Tongue
    std::array<int, kTongues> textLine{};   // the row of each text, for messages
    int line = 0;

    const std::string& words(Tongue t) const { return text[static_cast<std::size_t>(t)]; }
    int rowOf(Tongue t) const { return textLine[static_cast<std::size_t>(t)]; }
};

// How the build makes an effect or a music track.
//   effect: `args` are sox's synth effect chain ("synth 0.1 brownnoise fade 0 0.1 0.05").
//   music:  a loop of chords; `wave`, `bpm`, `beats` (per chord) and the chords ("C3+E4+G4").
struct SoundRecipe {
    std::string clip;
    SoundKind kind = SoundKind::effect;
    std::vector<std::string> args;
    std::string wave;
    int bpm = 0;
    int beats = 0;
    int line = 0;
};

struct Subtitle {
    std::string_view speaker; // the shown name
    std::string_view text;
};

class SoundBook {
public:
    // Reads DIR/voices.txt and DIR/sounds.txt. Each problem is appended as "file:line: what";
    // a bad row is left out and the rest is read.
    static SoundBook read(const std::filesystem::path& assets, std::vector<std::string>& problems);
    static SoundBook parse(std::string_view voices, const std::string& voicesPath,
                           std::string_view sounds, const std::string& soundsPath,
                           std::vector<std::string>& problems);

    // Voice for a clip of a line, music for a music track, effect for anything else.
    SoundKind kindOf(std::string_view clip) const;
    // The speaker's shown name and the clip's words, in English or in the language the clip
    // speaks (`spoken`); none for a clip of no line.
    std::optional<Subtitle> subtitleOf(std::string_view clip, bool spoken = false) const;
    // The language a voice clip speaks: Farsi for the first set, Turki for the second.
    Tongue tongueOf(std::string_view clip) const;
    const SpokenLine* lineOf(std::string_view clip) const;
    const SoundRecipe* recipeOf(std::string_view clip) const;
    const Speaker* speaker(std::string_view id) const;

    const std::vector<Speaker>& speakers() const { return speakers_; }
    const std::vector<SpokenLine>& lines() const { return lines_; }
    const std::vector<SoundRecipe>& recipes() const { return recipes_; }

    // Where each data file came from, for messages.
    const std::string& voicesPath() const { return voicesPath_; }
    const std::string& soundsPath() const { return soundsPath_; }

private:
    struct Entry {
        int line = -1;   // index into lines_, or
        int recipe = -1; // into recipes_
        bool second = false;
    };
    void index(std::vector<std::string>& problems);

    std::vector<Speaker> speakers_;
    std::vector<SpokenLine> lines_;
    std::vector<SoundRecipe> recipes_;
    std::map<std::string, Entry, std::less<>> byClip_;
    std::string voicesPath_;
    std::string soundsPath_;
};

// The clip names the scene gives voice lines: au or aua, a speaker's letters, a number
// ("auT2", "auaHL1"), and the clip machine's recordings ("lk3", "alk25").
bool isVoiceClipName(std::string_view clip);

} // namespace village
