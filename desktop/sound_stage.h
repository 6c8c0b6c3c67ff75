#pragma once
// Everything the desktop game hears and reads of the clips: the sound data, the mixer and the
// subtitles, which take the clip events of the game's frame output after every frame, with the
// sound settings and the pause the game presents applied there.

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

namespace village {

class SoundStage {
public:
    // Problems (a damaged data file, no sound device) go to `err` as warnings; the game plays
    // on, silently where it must.
    SoundStage(const std::filesystem::path& assets,
               const std::optional<std::filesystem::path>& media,
               const std::optional<std::filesystem::path>& log, std::ostream& err);

    AudioOut& out() { return outs_; }
    // After the frames the host ran: their clip events, the sound settings and the pause; the
    // output is drained.
    void take(FrameOutput& output);
    Mixer* mixer() { return mixer_.get(); }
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
    SoundBook book_;
    std::ofstream log_;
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
