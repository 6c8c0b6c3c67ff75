#pragma once
// What a host plugs into the runtime to make the game seen, heard and played. Headless runs
// plug nothing: the simulated clips, the virtual input and the traced device are the whole game.
// The scripts never see these; they go through clips, Input and Device as always.

#include "engine/time.h"

namespace village {

class Clip;
class Input;

// Told when a clip starts from its beginning or is stopped. The clip's own timing stays the
// game clock's, so a clip ends for the scripts at the scene's length on every host; a mixer cuts
// its sound there.
class AudioOut {
public:
    virtual ~AudioOut() = default;
    virtual void clipStarted(const Clip& clip) = 0;
    virtual void clipStopped(const Clip& clip) = 0;
    // Once a frame, after the scripts and sequences ran: a clip whose length has passed on the
    // clock has ended without a stop, and a mixer cuts it here, in the same frame.
    virtual void frameEnded(Time now) { (void)now; }
    // Every clip of the scene is about to go (another scene loads, or the game ends): a mixer
    // silences them and forgets them before they are freed.
    virtual void sceneEnding() {}
};

// Fills the virtual input from real devices at the start of each frame, before it is sampled.
class InputSource {
public:
    virtual ~InputSource() = default;
    virtual void poll(Input& input) = 0;
};

} // namespace village
