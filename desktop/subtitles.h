#pragma once
// What the subtitles show: while a voice line's clip plays, its speaker and words, in English
// or, when the player chooses, in the language the clip speaks (Farsi or Turki). Lines that overlap
// are shown together, the newest below; a line goes when its clip stops or its length has passed.
// Switched off, nothing is shown, and lines still playing appear again when switched back on.

#include "desktop/audio_out.h"
#include "desktop/sound_book.h"

#include <string>
#include <vector>

namespace village {

class Subtitles final : public AudioOut {
public:
    explicit Subtitles(const SoundBook& book) : book_(book) { lines_.reserve(16); }

    void clipStarted(const Clip& clip) override;
    void clipStopped(const Clip& clip) override;
    void frameEnded(Time now) override;
    void sceneEnding() override {
        lines_.clear();
        ++version_;
    }

    void setEnabled(bool on) { enabled_ = on; }
    bool enabled() const { return enabled_; }
    // The words as spoken (true) or in English (false, the default); lines on screen change.
    void setSpoken(bool spoken) {
        if (spoken == spoken_) return;
        spoken_ = spoken;
        ++version_;
    }
    bool spoken() const { return spoken_; }

    // The lines on screen, oldest first, each "Speaker: words"; empty when switched off.
    std::vector<std::string> shown() const;
    // Changes whenever what is shown changes, so a view redraws only then.
    unsigned version() const { return version_ * 2 + (enabled_ ? 1 : 0); }

private:
    struct Line {
        const Clip* clip;
        std::string_view name; // the clip's, for its words in either language
    };
    void drop(const Clip& clip);

    const SoundBook& book_;
    std::vector<Line> lines_;
    bool enabled_ = true;
    bool spoken_ = false;
    unsigned version_ = 0;
};

} // namespace village
