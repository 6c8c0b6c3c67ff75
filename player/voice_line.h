#pragma once
// A line of dialogue in both voice sets: the first set's clip ("auT2") and the second's
// ("auaT2"). The player's Language picks one of the two when the line starts (story/lines.cpp).

#include "engine/script.h"

namespace village {

struct VoiceLine {
    Clip* first = nullptr;
    Clip* second = nullptr;
};

// Declares a voice line to the scene as its two clip fields, one per voice set.
inline void describeVoice(Describe& d, const char* first, const char* second, VoiceLine& v,
                          Access a = Access::Public) {
    d.clip(first, v.first, a);
    d.clip(second, v.second, a);
}

} // namespace village
