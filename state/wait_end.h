#pragma once
// The ends of running waits on game time, kept by the scripts that wait, so that a continue
// (state/story_continue.h) can hand on what is left of them to the fresh game scene.

#include "engine/time.h"

namespace village {

class Script;

// Game time: the clock that a script's sequences wait on.
Time gameTime(const Script& s);
// The game time left until `end`; 0 once it has come.
Time leftUntil(const Script& s, Time end);

} // namespace village
