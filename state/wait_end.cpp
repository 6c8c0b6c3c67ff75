/*
 * Measures a wait's remaining time against the scene scheduler's clock.
 */
#include "state/wait_end.h"

#include "engine/scene.h"
#include "engine/script.h"

#include <algorithm>

namespace village {

Time gameTime(const Script& s) {
    return s.scene().scheduler().now();
}

Time leftUntil(const Script& s, Time end) {
    // End 50 at time 60 gives 0, not -10.
    return std::max<Time>(0, end - gameTime(s));
}

} // namespace village
