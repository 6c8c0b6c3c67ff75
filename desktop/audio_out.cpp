/*
 * Passes a frame's clip events to the listener's callbacks in order, leaving out clips whose scene
 * has ended, then drains the output and reports the frame's end.
 */
#include "desktop/audio_out.h"

namespace village {

void AudioOut::tell(AudioOut& to, const ClipEvent& e) {
    // Set before the callback, which may ask for eventTime().
    to.eventTime_ = e.at;
    switch (e.kind) {
    case ClipEvent::Kind::started:
        to.clipStarted(*e.clip);
        break;
    case ClipEvent::Kind::stopped:
        to.clipStopped(*e.clip);
        break;
    case ClipEvent::Kind::sceneEnding:
        to.sceneEnding();
        break;
    }
}

void AudioOut::take(FrameOutput& output) {
    const auto events = output.clipEvents();
    std::size_t from = 0; // the events after the last scene end refer to living clips
    // For start A, scene end, start B, from is 1: the end and B are told, A is not.
    for (std::size_t i = 0; i < events.size(); ++i)
        if (events[i].kind == ClipEvent::Kind::sceneEnding) from = i;
    bool ended = false;
    for (std::size_t i = 0; i < events.size(); ++i) {
        const ClipEvent& e = events[i];
        if (e.kind == ClipEvent::Kind::sceneEnding) {
            if (!ended) tell(*this, e); // one silence is enough for several ends
            ended = true;
        } else if (i >= from) {
            tell(*this, e);
        }
    }
    output.drain();
    frameEnded(output.now());
}

} // namespace village
