/*
 * Hides its button on the press, then asks the runtime for scene 0.
 */
#include "menu/scScene1.h"

#include "engine/runtime.h"

namespace village {

void scScene1::describe(Describe& d) {
    d.object("button", button);
    d.op<&scScene1::gamescene>("gamescene");
}

void scScene1::gamescene() {
    button->hide();
    rt().requestScene(0);
}

} // namespace village
