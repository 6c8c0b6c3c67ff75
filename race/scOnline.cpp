#include "race/scOnline.h"

#include "engine/runtime.h"

namespace village {

void scOnline::describe(Describe& d) {
    d.value("activeOnlineGame", activeOnlineGame);
    d.value("playerName", playerName);
    d.object("playerHomeTrig", playerHomeTrig);
    d.op<&scOnline::endHomeTrig>("endHomeTrig");
}

void scOnline::endHomeTrig() {
    rt().trace().call(kClass, "endHomeTrig");
}

} // namespace village
