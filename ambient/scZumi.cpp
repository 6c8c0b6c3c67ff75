/*
 * Binds two clips and two operations by name; each operation plays its own clip and keeps no
 * state, so calls may come in either order.
 */
#include "ambient/scZumi.h"

namespace village {

void scZumi::describe(Describe& d) {
    d.clip("auZumitakeston", auZumitakeston);
    d.clip("auZumiFreeston", auZumiFreeston);
    d.op<&scZumi::zumiSondInAnimator_takeston>("zumiSondInAnimator_takeston");
    d.op<&scZumi::zumiSondInAnimator_freeston>("zumiSondInAnimator_freeston");
}

void scZumi::zumiSondInAnimator_takeston() {
    auZumitakeston->play();
}

void scZumi::zumiSondInAnimator_freeston() {
    auZumiFreeston->play();
}

} // namespace village
