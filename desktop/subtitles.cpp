#include "desktop/subtitles.h"

#include "engine/object.h"

#include <algorithm>

namespace village {

void Subtitles::clipStarted(const Clip& clip) {
    auto words = book_.subtitleOf(clip.object().name());
    if (!words) return;
    drop(clip); // a line said again moves below the others
    lines_.push_back({&clip, *words});
    ++version_;
}

void Subtitles::clipStopped(const Clip& clip) {
    drop(clip);
}

void Subtitles::frameEnded(Time) {
    const auto ended = std::remove_if(lines_.begin(), lines_.end(),
                                      [](const Line& l) { return !l.clip->isPlaying(); });
    if (ended == lines_.end()) return;
    lines_.erase(ended, lines_.end());
    ++version_;
}

void Subtitles::drop(const Clip& clip) {
    const auto it =
        std::find_if(lines_.begin(), lines_.end(), [&](const Line& l) { return l.clip == &clip; });
    if (it == lines_.end()) return;
    lines_.erase(it);
    ++version_;
}

std::vector<std::string> Subtitles::shown() const {
    std::vector<std::string> out;
    if (!enabled_) return out;
    for (const Line& l : lines_)
        out.push_back(std::string(l.words.speaker) + ": " + std::string(l.words.text));
    return out;
}

} // namespace village
