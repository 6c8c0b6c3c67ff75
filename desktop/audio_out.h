#pragma once
// The desktop's listeners of the clips (the mixer, the subtitles): they take the clip events of
// the frame output after each frame the host ran, in the order they happened. The clip's own
// timing stays the game clock's, so a clip ends for the scripts at the scene's length on every
// host; a mixer cuts its sound there, in the frame it ends.

#include "engine/frame_output.h"
#include "engine/time.h"

#include <vector>

namespace village {

class Clip;

class AudioOut {
public:
    virtual ~AudioOut() = default;
    virtual void clipStarted(const Clip& clip) = 0;
    virtual void clipStopped(const Clip& clip) = 0;
    // After the events of a frame: a clip whose length has passed on the clock has ended
    // without a stop.
    virtual void frameEnded(Time now) { (void)now; }
    // Every clip of the scene is about to go (another scene loads, or the game ends): a mixer
    // silences them and forgets them before they are freed.
    virtual void sceneEnding() {}

    // The game time of the event being told: the frame (or the call between frames) it
    // happened in, not the time it is told.
    Time eventTime() const { return eventTime_; }

    // Tells the output's events, then frameEnded at the output's time, and drains it. Starts
    // and stops of a scene that ended later in the same batch are not told: their clips are
    // freed already.
    void take(FrameOutput& output);

protected:
    void tell(AudioOut& to, const ClipEvent& e);

private:
    Time eventTime_ = 0;
};

// Tells several listeners what one is told.
class AudioOuts final : public AudioOut {
public:
    void add(AudioOut* out) { outs_.push_back(out); }
    void clipStarted(const Clip& c) override {
        for (AudioOut* o : outs_) tell(*o, {ClipEvent::Kind::started, &c, eventTime()});
    }
    void clipStopped(const Clip& c) override {
        for (AudioOut* o : outs_) tell(*o, {ClipEvent::Kind::stopped, &c, eventTime()});
    }
    void frameEnded(Time now) override {
        for (AudioOut* o : outs_) o->frameEnded(now);
    }
    void sceneEnding() override {
        for (AudioOut* o : outs_) tell(*o, {ClipEvent::Kind::sceneEnding, nullptr, eventTime()});
    }

private:
    std::vector<AudioOut*> outs_;
};

} // namespace village
