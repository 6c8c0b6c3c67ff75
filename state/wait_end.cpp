#include "state/wait_end.h"

#include "engine/scene.h"
#include "engine/script.h"

#include <algorithm>

namespace village {

Time gameTime(const Script& s) {
    return s.scene().scheduler().now();
}

void WaitEnd::began(const Script& s, Time wait) {
    at = gameTime(s) + wait;
}

Time WaitEnd::left(const Script& s) const {
    return std::max<Time>(0, at - gameTime(s));
}

} // namespace village
