#pragma once
// The desktop game's sound: an SDL2_mixer channel for every clip the game plays, following the
// clips' state frame by frame. The game clock stays in charge: a clip starts and stops in the
// frame its script said so, and a clip whose length in the scene has passed is cut at the end
// of that frame, whatever its sound file holds. Looping clips loop; the rest play once.
//
// Each clip's sound is MEDIA/CLIP.wav (made by the build). A file that is missing or cannot be
// read is named once on the warnings stream and its clip plays silently for its length.
//
// With no audio device (CI, a headless machine) the mixer opens SDL's silent dummy driver and
// everything else runs the same. SDL_AUDIODRIVER, when set, is obeyed as it is (disk writes the
// mixed output to SDL_DISKAUDIOFILE).
//
// SDL_mixer is one per process: open one Mixer at a time.

#include "desktop/audio_out.h"
#include "desktop/sound_book.h"

#include <filesystem>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

struct Mix_Chunk;

namespace village {

class Scene;

struct MixerConfig {
    std::filesystem::path media;      // the folder of CLIP.wav files
    const SoundBook* book = nullptr;  // each clip's kind; without it every clip is an effect
    std::ostream* warnings = nullptr; // a sound file that cannot be read, once each
    std::ostream* log = nullptr;      // each request to the mixer, one line with the game time
    bool silent = false;              // the dummy driver even when there is a device
    int channels = 64;                // clips that can sound at once
};

class Mixer final : public AudioOut {
public:
    // Opens the audio device, else the silent driver. Null with `error` set when neither opens.
    static std::unique_ptr<Mixer> open(MixerConfig config, std::string& error);
    ~Mixer() override;
    Mixer(const Mixer&) = delete;
    Mixer& operator=(const Mixer&) = delete;

    void clipStarted(const Clip& clip) override;
    void clipStopped(const Clip& clip) override;
    void frameEnded(Time now) override;
    void sceneEnding() override;

    // Volume of a kind in percent (0-100, clamped); what plays changes at once.
    void setVolume(SoundKind kind, int percent);
    int volume(SoundKind kind) const { return volume_[static_cast<int>(kind)]; }

    // Holds every channel where it is, or lets them go on.
    void pause(bool paused);

    // Reads the sound of every clip of the scene now, so that no file is read while playing.
    void preload(Scene& scene);

    const std::string& driver() const { return driver_; } // "pulseaudio", "dummy", "disk", ...
    int sounding() const;                                 // channels playing a clip now
    bool sounding(const Clip& clip) const;
    bool held(const Clip& clip) const;         // its channel is paused, the game standing still
    int channelVolume(const Clip& clip) const; // SDL's 0-128 on the clip's channel; -1: none

private:
    struct Sound {
        Mix_Chunk* chunk = nullptr; // null: missing, plays silently
        SoundKind kind = SoundKind::effect;
    };
    struct Channel {
        const Clip* clip = nullptr;
        SoundKind kind = SoundKind::effect;
    };

    explicit Mixer(MixerConfig config) : config_(std::move(config)) {}
    const Sound& sound(const Clip& clip); // read on first use
    int channelOf(const Clip& clip) const;
    void halt(int channel);
    void logLine(Time at, const char* what, const Clip& clip, int channel = -1);
    int mixVolume(SoundKind kind) const;

    MixerConfig config_;
    std::string driver_;
    std::map<std::string, Sound, std::less<>> sounds_;
    std::vector<Channel> channels_;
    int volume_[3] = {100, 100, 100};
};

} // namespace village
