// The two cinematics: Pir's dance, found once Halva has spoken, and the ending drive at the
// gate, which hands over to the end titles. Both lock the player and cut their own cameras
// directly: the conversation camera switches would show the play camera in between.

#include "menu/scMenu.h"
#include "player/scPlayer.h"

namespace village {

void scPlayer::describeCinematics(Describe& d) {
    d.animator("carAnim", carAnim);
    for (auto [name, slot] : {std::pair{"car1", &car1},
                              {"car2", &car2},
                              {"pirDancing", &pirDancing},
                              {"baybay", &baybay}})
        d.object(name, *slot);
    for (auto [name, slot] : {std::pair{"camGate", &camGate},
                              {"camJuy", &camJuy},
                              {"camCarView", &camCarView},
                              {"camDance", &camDance}})
        d.camera(name, *slot);
    d.clip("auCar", auCar);
    describeVoice(d, "auP4", "auaP4", auP4);
    describeVoice(d, "auT28", "auaT28", auT28);
}

// Pir's dance (22 s). The trigger goes first, so walking through the spot again starts nothing.
Sequence scPlayer::demoPirDance() {
    demoDanceTrig->hide();
    startWait();
    camDance->show();
    pirSit->hide();
    pirDancing->show();
    say(auP4);
    co_await seconds(22);

    pirSit->show();
    pirDancing->hide();
    camDance->hide();
    stopWait();
}

// The ending drive (39 s): the repaired car takes the broken one's place before the first cut,
// drives off past the gate, and the end titles follow once the player can move again.
Sequence scPlayer::endDemo() {
    startWait();
    camJuy->show();
    car1->hide();
    car2->show();
    co_await seconds(10);

    camJuy->hide();
    camGate->show();
    co_await seconds(15);

    camGate->hide();
    baybay->show();
    camCarView->show();
    carAnim->fire("isGo");
    auCar->play();
    co_await seconds(4);

    say(auT28);
    co_await seconds(10);

    camCarView->hide();
    baybay->hide();
    stopWait();
    _scMenu->endTitr();
}

} // namespace village
