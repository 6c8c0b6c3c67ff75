#pragma once
// Everything the desktop game hears and reads of the clips: the sound data, the mixer and the
// subtitles, which take the clip events of the game's frame output after every frame, with the
// sound settings and the pause the game presents applied there.
//
// Opening the sound device can take a tenth of a second (SDL's probe waits for a device that is
// not there), so the stage opens it on a thread of its own while the game makes its window.

#include "desktop/mixer.h"
#include "desktop/subtitle_bar.h"
#include "desktop/subtitles.h"
#include "engine/frame_output.h"

#include "desktop/irr.h"
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

struct SDL_Thread;

namespace village {

class SoundStage {
public:
    // Problems (a damaged data file, no sound device) go to `err` as warnings; the game plays
    // on, silently where it must.
    SoundStage(const std::filesystem::path& assets,
               const std::optional<std::filesystem::path>& media,
               const std::optional<std::filesystem::path>& log, std::ostream& err);
    ~SoundStage();
    SoundStage(const SoundStage&) = delete;
    SoundStage& operator=(const SoundStage&) = delete;

    // Waits for the device to be open (or found missing, which is said on `err`). Every use of
    // the stage below waits for it too.
    void settle() {
        if (!settled_) finishOpening();
    }

    AudioOut& out() {
        settle();
        return outs_;
    }
    // After the frames the host ran: their clip events, the sound settings and the pause; the
    // output is drained.
    void take(FrameOutput& output);
    Mixer* mixer() {
        settle();
        return mixer_.get();
    }
    Subtitles& subtitles() { return subtitles_; }

    // The settings in force, applied where they changed.
    void follow(const SoundSettings& settings);
    // While the game stands still its clips are held where they are, then go on.
    void pause(bool paused);
    // The subtitles over the picture drawn, in the game's font.
    void drawSubtitles(irr::video::IVideoDriver& driver, irr::gui::IGUIFont& font) {
        bar_.draw(driver, font, subtitles_);
    }

private:
    static int openMixer(void* stage); // on the opening thread
    void finishOpening();

    SoundBook book_;
    std::ofstream log_;
    std::ostream& err_;
    MixerConfig config_;
    // An SDL thread, not a std::thread: SDL lets go of what it keeps for a thread (its error
    // text) only when it ran the thread itself.
    SDL_Thread* opening_ = nullptr;
    std::string openError_;
    bool settled_ = false;
    std::unique_ptr<Mixer> mixer_;
    Subtitles subtitles_;
    AudioOuts outs_;
    std::optional<SoundSettings> applied_;
    bool paused_ = false;
    SubtitleBar bar_;
};

// The folder of the built sounds: MEDIA when given, else ASSETS/media as installed, else the
// media folder beside the running binary (the build tree).
std::filesystem::path findMedia(const std::filesystem::path& assets);

} // namespace village
