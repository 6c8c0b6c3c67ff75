#include "ambient/scOther.h"

#include "player/scPlayer.h"

namespace village {

void scOther::describe(Describe& d) {
    d.animator("bAnim", bAnim);
    d.animator("lAnim", lAnim);
    d.object("player", player);
    d.object("pir", pir);
    d.link("_scPlayer", _scPlayer);
    d.op<&scOther::babagoliMoveHandAnimDoo>("babagoliMoveHandAnimDoo");
    d.op<&scOther::zumyStonMoved>("zumyStonMoved");
    d.op<&scOther::timer1>("timer1");
}

void scOther::onStart() {
    start(babagoliMoveHandAnimDoo());
    start(zumyStonMoved());
}

// At Pir's own height, so he turns about the vertical axis and never tilts.
void scOther::onUpdate() {
    const Vec3 p = player->position();
    pir->lookAt(Vec3{p.x, pir->position().y, p.z});
}

// Also while Babagoli talks in a conversation.
Sequence scOther::babagoliMoveHandAnimDoo() {
    bAnim->fire("isFun");
    co_await seconds(14);

    startFresh(&scOther::babagoliMoveHandAnimDoo);
}

// A loop's next round is a new sequence, started as this one ends.
void scOther::startFresh(Sequence (scOther::*loop)()) {
    start((this->*loop)());
}

Sequence scOther::zumyStonMoved() {
    if (_scPlayer->zumiTalking) {
        start(timer1());
        co_return;
    }
    lAnim->fire("isSton");
    co_await seconds(40);

    start(zumyStonMoved());
}

Sequence scOther::timer1() {
    co_await seconds(8);

    start(zumyStonMoved());
}

} // namespace village
