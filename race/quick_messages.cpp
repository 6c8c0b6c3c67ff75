// Quick messages after a race result: the opponent's canned message a few seconds after the
// result, and the player's one answer per race. Nothing leaves the device.

#include "engine/object.h"
#include "engine/runtime.h"
#include "race/scOnline.h"

namespace village {

Sequence scOnline::timerforMassage() {
    massage->hide();
    for (Object* m : winMass) m->hide();
    for (Object* m : loseMass) m->hide();
    const float delay = rt().random().range(2.0f, 7.0f);
    co_await seconds(delay);
    selectMassage();
}

// The draws 0, 9 and 10 bring the empty box. Both flags are read before either is cleared, so
// a finish touched right after a loss shows one message of each set.
void scOnline::selectMassage() {
    massage->show();
    nomMassage = rt().random().range(0, 11);
    const bool fromSet = nomMassage >= 1 && nomMassage <= kMessages;
    const auto n = static_cast<std::size_t>(nomMassage - 1);
    if (youLose && fromSet) winMass[n]->show();
    if (youWin && fromSet) loseMass[n]->show();
    youWin = false;
    youLose = false;
}

void scOnline::buttMassage() {
    if (objYouWin->activeSelf()) winMassages->show();
    if (objYoulose->activeSelf()) loseMassages->show();
}

void scOnline::buttCloseMassBox() {
    buttMass->hide();
    winMassages->hide();
    loseMassages->hide();
    txtMassSend->show();
    start(timerMass());
}

Sequence scOnline::timerMass() {
    co_await seconds(3);
    txtMassSend->hide();
}

} // namespace village
