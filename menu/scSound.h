#pragma once
// The sound and window settings of the desktop game, on the settings panel's second page: the
// volume of the music, the voices and the effects, the subtitles switch, the window mode and
// the window's size. Each button applies at once and keeps its choice in the preference store
// and in the settings the game presents to its host (Presentation::sound and ::window), which
// the desktop game's mixer, subtitles and window follow; a headless run records the same
// choices.

#include "engine/frame_output.h"
#include "engine/object.h"
#include "engine/prefs.h"
#include "engine/script.h"
#include "engine/window_settings.h"

#include <array>
#include <optional>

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

    // The window's readouts: "In a window" or "Full screen", and "Window size 1280x720".
    Label *txtWindowMode = nullptr, *txtResolution = nullptr;

    // The sizes the resolution button goes through, smallest first.
    struct Size {
        int width, height;
    };
    static constexpr std::array<Size, 4> kWindowSizes{
        {{800, 600}, {1280, 720}, {1600, 900}, {1920, 1080}}};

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
    void buttWindowMode();       // a window, the whole screen, a window...
    // The next of kWindowSizes after the one in force, after the last the first; a size of
    // the player's own (a window dragged larger) goes on to the next larger one, and one the
    // display cut down from the size asked for last to the one after that.
    void buttResolution();
    // F11 on the desktop changes the store behind the page: its readouts follow.
    void onUpdate() override;

private:
    void change(std::string_view key, int by);
    void show();
    void present(); // the stored settings into the presentation
    void chooseWindow(const WindowSettings& w);
    void showWindow();
    WindowSettings shownWindow_;       // what the window's readouts say
    std::optional<std::size_t> asked_; // the size of kWindowSizes the button asked for last
};

} // namespace village
