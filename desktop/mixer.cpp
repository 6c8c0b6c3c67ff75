#include "desktop/mixer.h"

#include "engine/object.h"
#include "engine/read_file.h"
#include "engine/runtime.h"
#include "engine/scene.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace village {

namespace {
// Twelve minutes of CD-quality sound: longer than any clip of the game.
constexpr std::uint64_t kMaxSoundFileBytes = 128ull << 20;
} // namespace

namespace {

// The voices are made at this rate, in one channel; the mixer plays them as they are.
constexpr int kRate = 22050;

bool openDevice() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    if (Mix_OpenAudio(kRate, AUDIO_S16SYS, 1, 1024) == 0) return true;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
}

} // namespace

std::unique_ptr<Mixer> Mixer::open(MixerConfig config, std::string& error) {
    // SDL would take Ctrl+C for an event of its own that the game never reads.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    const bool named = std::getenv("SDL_AUDIODRIVER") != nullptr;
    bool opened = false;
    if (!config.silent || named) opened = openDevice();
    // No device here (or silence asked for): the dummy driver keeps time and plays nothing.
    if (!opened && !named) {
        SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
        opened = openDevice();
    }
    if (!opened) {
        error = std::string("no sound: ") + SDL_GetError();
        return nullptr;
    }
    std::unique_ptr<Mixer> m(new Mixer(std::move(config)));
    const char* driver = SDL_GetCurrentAudioDriver();
    m->driver_ = driver ? driver : "";
    const int n = Mix_AllocateChannels(std::max(1, m->config_.channels));
    m->channels_.resize(static_cast<std::size_t>(n));
    return m;
}

Mixer::~Mixer() {
    Mix_HaltChannel(-1);
    for (auto& [name, s] : sounds_)
        if (s.chunk) Mix_FreeChunk(s.chunk);
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    // Only SDL_Quit lets go of what SDL's start took beside the subsystem (its D-Bus link).
    if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
}

const Mixer::Sound& Mixer::sound(const Clip& clip) {
    const std::string& name = clip.object().name();
    if (auto it = sounds_.find(name); it != sounds_.end()) return it->second;
    Sound s;
    s.kind = config_.book ? config_.book->kindOf(name) : SoundKind::effect;
    const std::filesystem::path file = config_.media / (name + ".wav");
    // Read by the game first: a fifo is never waited on, /dev/zero never read without end.
    std::string why;
    const std::optional<std::string> bytes = readWholeFile(file, &why, kMaxSoundFileBytes);
    if (bytes)
        s.chunk =
            Mix_LoadWAV_RW(SDL_RWFromConstMem(bytes->data(), static_cast<int>(bytes->size())), 1);
    if (!s.chunk && config_.warnings)
        *config_.warnings << "sound: " << file.string() << " cannot be read ("
                          << (bytes ? std::string(Mix_GetError()) : why) << "); " << name
                          << " plays silently\n";
    return sounds_.emplace(name, s).first->second;
}

void Mixer::preload(Scene& scene) {
    for (Object& o : scene.objects())
        if (const Clip* c = o.clip()) sound(*c);
}

int Mixer::channelOf(const Clip& clip) const {
    for (std::size_t i = 0; i < channels_.size(); ++i)
        if (channels_[i].clip == &clip) return static_cast<int>(i);
    return -1;
}

void Mixer::halt(int channel) {
    Mix_HaltChannel(channel);
    channels_[static_cast<std::size_t>(channel)].clip = nullptr;
}

int Mixer::mixVolume(SoundKind kind) const {
    return volume(kind) * MIX_MAX_VOLUME / 100;
}

void Mixer::logLine(Time at, const char* what, const Clip& clip, int channel) {
    if (!config_.log) return;
    char time[32];
    std::snprintf(time, sizeof time, "%.3f", toSeconds(at));
    *config_.log << time << ' ' << what << ' ' << clip.object().name();
    if (channel >= 0) *config_.log << " channel " << channel;
    *config_.log << '\n';
}

void Mixer::clipStarted(const Clip& clip) {
    const Time now = eventTime();
    // A clip started again starts over: the old sound of it goes first.
    if (int ch = channelOf(clip); ch >= 0) halt(ch);
    const Sound& s = sound(clip);
    if (!s.chunk) {
        logLine(now, "play-silent", clip);
        return;
    }
    const int ch = Mix_PlayChannel(-1, s.chunk, clip.loops() ? -1 : 0);
    if (ch < 0 || ch >= static_cast<int>(channels_.size())) {
        logLine(now, "no-channel", clip); // every channel busy: this one goes unheard
        return;
    }
    Mix_Volume(ch, mixVolume(s.kind));
    channels_[static_cast<std::size_t>(ch)] = {&clip, s.kind};
    logLine(now, "play", clip, ch);
}

void Mixer::clipStopped(const Clip& clip) {
    const int ch = channelOf(clip);
    if (ch < 0) return;
    halt(ch);
    logLine(eventTime(), "stop", clip, ch);
}

void Mixer::frameEnded(Time now) {
    for (std::size_t i = 0; i < channels_.size(); ++i) {
        const Clip* c = channels_[i].clip;
        if (!c || c->isPlaying()) continue;
        // Its length in the scene has passed: the sound ends with it, cut if it runs longer.
        halt(static_cast<int>(i));
        logLine(now, "end", *c, static_cast<int>(i));
    }
}

void Mixer::sceneEnding() {
    Mix_HaltChannel(-1);
    for (Channel& c : channels_) c.clip = nullptr;
}

void Mixer::setVolume(SoundKind kind, int percent) {
    volume_[static_cast<int>(kind)] = std::clamp(percent, 0, 100);
    for (std::size_t i = 0; i < channels_.size(); ++i)
        if (channels_[i].clip && channels_[i].kind == kind)
            Mix_Volume(static_cast<int>(i), mixVolume(kind));
}

void Mixer::pause(bool paused) {
    if (paused)
        Mix_Pause(-1);
    else
        Mix_Resume(-1);
}

int Mixer::sounding() const {
    int n = 0;
    for (std::size_t i = 0; i < channels_.size(); ++i)
        if (channels_[i].clip && Mix_Playing(static_cast<int>(i))) ++n;
    return n;
}

bool Mixer::held(const Clip& clip) const {
    const int ch = channelOf(clip);
    return ch >= 0 && Mix_Paused(ch);
}

bool Mixer::sounding(const Clip& clip) const {
    const int ch = channelOf(clip);
    return ch >= 0 && Mix_Playing(ch);
}

int Mixer::channelVolume(const Clip& clip) const {
    const int ch = channelOf(clip);
    return ch >= 0 ? Mix_Volume(ch, -1) : -1;
}

} // namespace village
