#pragma once
// What the frames produced, as a host reads it: the one channel from the simulation to the
// desktop. The runtime fills it while frames run; the host reads it after each frame it ran and
// then drains it. Events are kept only once a host listens (headless runs keep none); a host
// that falls behind by more than kMaxClipEvents loses the oldest starts and stops (never a
// scene's end). Nothing here is traced.
//
// Two kinds of content:
//   - events, in the order they happened: clip starts and stops, scene ends;
//   - runtime state, as it stands after the last frame: the quality level, the camera on
//     screen, the sound and window settings, the pause, the prompt, the count of scenes loaded.
// The scripts write the state through ScriptServices::presentation(); they never see a host.

#include "engine/math.h"
#include "engine/time.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace village {

class Clip;
class Object;

// The game's sound settings in force (the settings panel's second page writes them).
struct SoundSettings {
    int music = 100, voice = 100, effects = 100; // percent, 0-100
    bool subtitles = true;
    // 0: the subtitles in English; 1: in the language being spoken.
    int subtitleLanguage = 0;
    bool operator==(const SoundSettings&) const = default;
};

// The window the player chose on the settings page; the host applies each new version (0: no
// choice yet, the window stays as it opened).
struct WindowChoice {
    bool fullscreen = false;
    int width = 1280, height = 720; // the size as a window
    int version = 0;
    bool operator==(const WindowChoice&) const = default;
};

// Runtime state the game writes for a host to show; none of it changes the simulation.
struct Presentation {
    SoundSettings sound;
    WindowChoice window;
    // What a press of the interaction key would do now ("T  Talk to Pir"), empty when nothing;
    // a static text of the game, so no frame allocates for it.
    std::string_view prompt;
    // The story's pause panel is up: game time stands still (the user interface runs on).
    bool paused = false;
    // In the race: the point the player runs to, for an arrow and a distance on screen.
    std::optional<Vec3> goal;
};

struct ClipEvent {
    enum class Kind : std::uint8_t { started, stopped, sceneEnding };
    Kind kind = Kind::started;
    const Clip* clip = nullptr; // none for sceneEnding
    Time at = 0;                // the frame's time, µs
};

class FrameOutput {
public:
    static constexpr std::size_t kMaxClipEvents = 256;

    // Events since the last drain, oldest first.
    std::span<const ClipEvent> clipEvents() const { return {events_.data(), count_}; }
    // Events dropped because no host drained them (headless, or a stalled host).
    std::uint64_t droppedEvents() const { return dropped_; }

    const Presentation& presentation() const { return presentation_; }
    int qualityLevel() const { return quality_; }
    const Object* camera() const { return camera_; }         // on screen; none before a frame
    std::uint64_t sceneLoads() const { return sceneLoads_; } // a host rebuilds its mirror on change
    Time now() const { return now_; }                        // the time of the last frame

    void drain() { count_ = 0; }
    void listen() { listening_ = true; }
    bool listening() const { return listening_; }

    // The runtime's side.
    void push(ClipEvent e) {
        if (!listening_) return;
        if (count_ == events_.size()) { // keep the newest: shift out the oldest
            // A scene's end is kept: a host that missed it would hold on to freed clips.
            std::size_t out = 0;
            while (out + 1 < count_ && events_[out].kind == ClipEvent::Kind::sceneEnding) ++out;
            for (std::size_t i = out + 1; i < count_; ++i) events_[i - 1] = events_[i];
            --count_;
            ++dropped_;
        }
        events_[count_++] = e;
    }
    Presentation& presentation() { return presentation_; }
    void setFrame(Time now, int quality, const Object* camera, std::uint64_t sceneLoads) {
        now_ = now, quality_ = quality, camera_ = camera, sceneLoads_ = sceneLoads;
    }

private:
    std::array<ClipEvent, kMaxClipEvents> events_{};
    std::size_t count_ = 0;
    std::uint64_t dropped_ = 0;
    bool listening_ = false;
    Presentation presentation_;
    int quality_ = 0;
    const Object* camera_ = nullptr;
    std::uint64_t sceneLoads_ = 0;
    Time now_ = 0;
};

} // namespace village
