// The talk key's dispatcher: every rule whose code and story condition hold runs, in order,
// each seeing what the rules before it changed.

#include "engine/runtime.h"
#include "menu/scMenu.h"
#include "player/interaction_codes.h"
#include "player/place_triggers.h"
#include "player/scBag.h"
#include "player/scFrontTest.h"
#include "player/scPlayer.h"
#include "state/scSave.h"

namespace village {

void scPlayer::openBag() {
    _scMenu->btnOpenBag();
}

// A side line starts the shared cool-down with it.
void scPlayer::sideLine(Sequence line) {
    start(std::move(line));
    start(peopleTimer());
}

void scPlayer::talk() {
    scBag& bag = *_scBag;
    scSave& save = *_scSave;
    const auto front = [this] { return ft->trigNumber; };

    // 1 to 13: the villagers. A quest conversation already running is not started again.
    if (front() == code::pir && pirTalk == 0)
        startConversation(conversations_.pir, &scPlayer::timer1);
    if (front() == code::pir && babaTalk == 1 && pirTalk == 1 && bag.takeNaame == 1)
        startConversation(conversations_.letter, &scPlayer::timer3);
    if (front() == code::babagoli && pirTalk == 1 && babaTalk == 0)
        startConversation(conversations_.babagoli, &scPlayer::timer2);
    if (front() == code::babagoli && pirTalk != 1 && peopleCanTalk) sideLine(timer2f());
    if (front() == code::farman && pirTalk == 2 && farmanTalk == 0)
        startConversation(conversations_.farman, &scPlayer::timer4);
    if (front() == code::farman && pirTalk != 2 && peopleCanTalk) sideLine(timer4f());
    if (front() == code::farman && farmanTalk != 0 && peopleCanTalk) sideLine(timer4f());
    if (front() == code::halva && farmanTalk == 1 && halvaTalk == 0)
        startConversation(conversations_.halva, &scPlayer::timer5);
    if (front() == code::halva && farmanTalk != 1 && peopleCanTalk) sideLine(timer5f());
    if (front() == code::halva && halvaTalk != 0 && peopleCanTalk) sideLine(timer5f());
    if (front() == code::hasan && halvaTalk == 1 && hasanTalk == 0)
        startConversation(conversations_.hasan, &scPlayer::timer6);
    if (front() == code::hasan && bag.carHasBattery && bag.carHasGos && bag.carHasTire &&
        hasanTalk == 1)
        startConversation(conversations_.hasanCar, &scPlayer::timer7);
    // The hunter's greeting starts again on every request, by design.
    if (front() == code::hunter) start(timer8());

    // 14: the letter
    if (_scTrigNameTake->trigNumber == scTrigNameTake::kCode && once1) {
        takeAnim();
        auLaterTaek->play();
        naame->hide();
        bag.takeNaame = 1;
        save.SVname = 1;
        _scTrigNameTake->trigNumber = code::none;
        once1 = false;
    }
    // 15: the empty fuel can
    if (front() == code::emptyCan && hasanTalk == 1 && once2) {
        takeAnim();
        auTaek->play();
        kalon1->hide();
        bag.takeKalonmpty = 1;
        save.SVkalonmpty = 1;
        once2 = false;
    }
    // 16
    if (front() == code::emptyCanPlace) openBag();
    // 17: the wrench
    if (front() == code::wrench && hasanTalk == 1 && once3) {
        dntakeAnim();
        auTaek->play();
        achar->hide();
        bag.takeAchar = 1;
        save.SVachar = 1;
        once3 = false;
    }
    // 18: the valve wheel
    if (front() == code::valveWheel && hasanTalk == 1 && once4) {
        takeAnim();
        falake->hide();
        auFalake->play();
        bag.takeFalake = 1;
        save.SVfalake = 1;
        once4 = false;
    }
    // 19
    if (_scUpfalake->trigNumber == scUpfalake::kCode) openBag();
    // 20: the full fuel can
    if (front() == code::fullCan && bag.existFullKalon == 1 && once5) {
        takeAnim();
        auTaek->play();
        kalon2->hide();
        bag.takeKalonfull = 1;
        save.SVkalonfull = 1;
        once5 = false;
    }
    // 21
    if (front() == code::fuelPlace && !bag.carHasGos) openBag();
    // 22, 23: the ladder; the lock has begun before the player is moved
    if (front() == code::ladderUp) {
        animladerUp();
        auLader->play();
        fps->setPosition(pointLadertop->position());
    }
    if (front() == code::ladderDown) {
        animladerDn();
        auLader->play();
        fps->setPosition(pointLaderdn->position());
    }
    // 24: the block
    if (front() == code::block && hasanTalk == 1 && once6) {
        dntakeAnim();
        auTaek->play();
        bluk->hide();
        bag.takeBluk = 1;
        save.SVbluk = 1;
        once6 = false;
    }
    // 25, 26
    if (front() == code::blockPlace && bag.existBluk == 0) openBag();
    if (front() == code::cartWheel && bag.existTirGary == 0) openBag();
    // 27: the jack
    if (front() == code::jack && hasanTalk == 1 && once7) {
        dntakeAnim();
        jak->hide();
        auTaek->play();
        bag.takeJak = 1;
        save.SVjak = 1;
        once7 = false;
    }
    // 28, 29
    if (_scTrigJak->trigNumber == scTrigJak::kCode) openBag();
    if (front() == code::carWheel && hasanTalk == 1 && !bag.carHasTire) openBag();
    // 30: the battery, only while the saved story has not taken it
    if (front() == code::battery && hasanTalk == 1 && save.SVbattery == 0 && once8) {
        takeAnim();
        battery->hide();
        light1->hide();
        light2->hide();
        light3->hide();
        auBattery->play();
        say(auT24);
        auElectric->stop();
        bag.takeBattery = 1;
        save.SVbattery = 1;
        once8 = false;
    }
    // 31, 32
    if (front() == code::batteryPlace && !bag.carHasBattery) openBag();
    if (_scTrigMap->trigNumber == scTrigMap::kCode) start(viewMap());
    // 33: Zumi, at most once per cool-down
    if (front() == code::zumi && zumiCanTalk) start(zumi());
    // 34 to 39: the doors; door S opens once a story has been finished
    if (front() == code::doorM && dorOnce1 == 0) {
        animDorM->fire("isDorM");
        auDor->play();
        dorOnce1 = 1;
    }
    if (front() == code::doorS && dorOnce2 == 0) {
        if (_scMenu->endNumber >= 1) {
            animDorS->fire("isDor");
            auDor->play();
            dorOnce2 = 1;
        }
        if (_scMenu->endNumber == 0) auDorLock->play();
    }
    if (front() == code::doorH && dorOnce3 == 0) {
        animDorH->fire("isDor");
        auDor->play();
        dorOnce3 = 1;
    }
    if (front() == code::doorB) auDorLock->play();
    if (front() == code::doorG && dorOnce4 == 0) {
        animDorG->fire("isDor");
        auDorMetal->play();
        dorOnce4 = 1;
    }
    if (front() == code::lockedDoor) auDorLock->play();
    // 40, 41: the secret valves, no guard
    if (front() == code::secretValve1) {
        takeAnim();
        auValue->play();
        secValue1 = true;
        value1->hide();
        secretCheck();
    }
    if (front() == code::secretValve2) {
        takeAnim();
        auValue->play();
        secValue2 = true;
        value2->hide();
        secretCheck();
    }
    // 42
    if (_scTrigSec->trigNumber == scTrigSec::kCode) {
        camSec->show();
        start(camSecTimer());
    }
    // 43: Zumi's clip machine
    if (front() == code::clipMachine) zumiMachin();
}

void scPlayer::secretCheck() {
    if (!secValue1 || !secValue2) return;
    secAnim->fire("goup");
    aukhish->play();
    if (_scMenu->secFind == 0) _scMenu->award(250);
    _scMenu->secFind = 1;
    _scSave->saveReward();
}

Sequence scPlayer::viewMap() {
    startWait();
    camMap->show();
    co_await seconds(4);
    camMap->hide();
    stopWait();
}

Sequence scPlayer::camSecTimer() {
    co_await seconds(4);
    camSec->hide();
}

} // namespace village
