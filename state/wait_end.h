#pragma once
// The end of a running wait on game time, kept by the script that waits, so that a continue
// (state/story_continue.h) can hand on what is left of it to the fresh game scene.

#include "engine/time.h"

namespace village {

class Script;

// Game time: the clock that a script's sequences wait on.
Time gameTime(const Script& s);

struct WaitEnd {
    Time at = 0; // game time
    void began(const Script& s, Time wait);
    Time left(const Script& s) const; // 0 once over
};

} // namespace village
