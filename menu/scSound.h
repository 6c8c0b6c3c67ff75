#pragma once
// The sound settings of the desktop game, on the settings panel's second page: the volume of
// the music, the voices and the effects, and the subtitles switch. Each button applies at once
// and keeps its choice in the preference store and in the settings the game presents to its
// host (Presentation::sound), which the desktop game's mixer and subtitles follow; a headless
// run records the same choices.

#include "engine/frame_output.h"
#include "engine/object.h"
#include "engine/prefs.h"
#include "engine/script.h"

#include <string_view>

namespace village {

// The store's keys of these settings. A volume is a percentage, 0-100; absent means 100. The
// subtitles are on unless the key holds 2 (1 on; absent, as on a fresh install, on too). The
// subtitles' language is English unless its key holds 1: the language being spoken.
inline constexpr std::string_view kMusicVolumeKey = "DeskVolumeMusic";
inline constexpr std::string_view kVoiceVolumeKey = "DeskVolumeVoice";
inline constexpr std::string_view kEffectsVolumeKey = "DeskVolumeEffects";
inline constexpr std::string_view kSubtitlesKey = "DeskSubtitles";
inline constexpr std::string_view kSubtitleLanguageKey = "DeskSubtitleLanguage";

// What the store holds; a volume outside 0-100 reads as the nearest end of it. Only the
// volumes and the subtitles switch are read; the rest keeps its default.
using SoundLevels = SoundSettings;
SoundLevels readSoundLevels(const PrefStore& store);

class scSound final : public Script {
public:
    static constexpr std::string_view kClass = "scSound";
    std::string_view className() const override { return kClass; }
    void describe(Describe& d) override;
    void onAwake() override; // the host hears the stored settings from the scene's start
    void onStart() override;

    // The page's readouts: "Music 80%", "Subtitles on", "Subtitles in English".
    Label *txtMusicVolume = nullptr, *txtVoiceVolume = nullptr, *txtEffectsVolume = nullptr,
          *txtSubtitles = nullptr, *txtSubtitleLanguage = nullptr;

    // A step of the volume buttons, in percent.
    static constexpr int kStep = 10;

    void buttMusicLouder();
    void buttMusicSofter();
    void buttVoiceLouder();
    void buttVoiceSofter();
    void buttEffectsLouder();
    void buttEffectsSofter();
    void buttSubtitles();        // on, off, on...
    void buttSubtitleLanguage(); // English, as spoken, English...

private:
    void change(std::string_view key, int by);
    void show();
    void present(); // the stored settings into the presentation
};

} // namespace village
