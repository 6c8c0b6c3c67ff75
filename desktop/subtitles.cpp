/*
 * Keeps the playing clips that have subtitles as a list in starting order, and builds the text
 * from it on demand. Clip events and the check after each frame change the list; version_ rises
 * with it. Lines hold a bare pointer to their clip, so a clip must outlive its line.
 */
#include "desktop/subtitles.h"

#include "engine/object.h"

#include <algorithm>

namespace village {

void Subtitles::clipStarted(const Clip& clip) {
    const std::string_view name = clip.object().name();
    if (!book_.subtitleOf(name)) return;
    drop(clip); // a line said again moves below the others
    lines_.push_back({&clip, name});
    ++version_;
}

void Subtitles::clipStopped(const Clip& clip) {
    drop(clip);
}

void Subtitles::frameEnded(Time) {
    // Clips that ran out without a stop event leave here, with one version step however many go.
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
    for (const Line& l : lines_) {
        const auto words = book_.subtitleOf(l.name, spoken_);
        out.push_back(std::string(words->speaker) + ": " + std::string(words->text));
    }
    return out;
}

} // namespace village
