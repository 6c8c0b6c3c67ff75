/*
 * Trigger callbacks that act directly on the player script, a clip or a pair of cameras: the first
 * two react only to the linked player object, the others to whichever body the engine reports.
 */
#include "player/action_volumes.h"

#include "player/scPlayer.h"

namespace village {

void scTrigPlayerStartVoice::describe(Describe& d) {
    d.object("player", player);
    d.link("_scPlayer", _scPlayer);
    d.clip("auT1", auT1);
    d.clip("auaT1", auaT1);
}

void scTrigPlayerStartVoice::onTriggerEnter(Object& other) {
    if (&other != player) return;
    // Language 1 picks auT1 and 2 picks auaT1; with another value no line plays, yet the volume is
    // spent all the same.
    if (_scPlayer->Language == 1) auT1->play();
    if (_scPlayer->Language == 2) auaT1->play();
    gameObject().destroy();
}

void scGateTrig::describe(Describe& d) {
    d.object("player", player);
    d.link("_scPlayer", _scPlayer);
}

void scGateTrig::onTriggerEnter(Object& other) {
    if (&other != player) return;
    _scPlayer->start(_scPlayer->endDemo());
    gameObject().hide();
}

void scTriglkp::describe(Describe& d) {
    d.link("_scPlayer", _scPlayer);
}

void scTriglkp::onTriggerExit(Object&) {
    _scPlayer->stopAllLK();
}

void scCamWallTest::describe(Describe& d) {
    d.camera("Pcam", Pcam);
    d.camera("Ncam", Ncam);
}

void scCamWallTest::onTriggerEnter(Object&) {
    Pcam->hide();
    Ncam->show();
}

void scCamWallTest::onTriggerExit(Object&) {
    Ncam->hide();
    Pcam->show();
}

} // namespace village
