#include "player/scPlayer.h"

#include "engine/input.h"
#include "engine/runtime.h"
#include "menu/scMenu.h"
#include "player/place_triggers.h"
#include "player/scBag.h"
#include "player/scFrontTest.h"
#include "state/scSave.h"

namespace village {

void scPlayer::describe(Describe& d) {
    d.controller("_fps", _fps);
    d.ownAnimator("Anim", Anim);
    d.animator("laderAnim", laderAnim);
    d.animator("animDorM", animDorM);
    d.animator("animDorS", animDorS);
    d.animator("animDorH", animDorH);
    d.animator("animDorG", animDorG);
    d.animator("secAnim", secAnim);
    d.object("fps", fps);
    d.link("ft", ft);
    d.object("cantDoo", cantDoo);
    d.object("pointLadertop", pointLadertop);
    d.object("pointLaderdn", pointLaderdn);
    d.value("pirTalk", pirTalk);
    d.value("babaTalk", babaTalk);
    d.value("farmanTalk", farmanTalk);
    d.value("halvaTalk", halvaTalk);
    d.value("hasanTalk", hasanTalk);
    d.value("Language", Language);
    for (auto [name, slot] : {std::pair{"naame", &naame},
                              {"kalon1", &kalon1},
                              {"kalon2", &kalon2},
                              {"achar", &achar},
                              {"falake", &falake},
                              {"bluk", &bluk},
                              {"jak", &jak},
                              {"battery", &battery},
                              {"light1", &light1},
                              {"light2", &light2},
                              {"light3", &light3},
                              {"value1", &value1},
                              {"value2", &value2}})
        d.object(name, *slot);
    d.value("secValue1", secValue1);
    d.value("secValue2", secValue2);
    for (auto [name, slot] : {std::pair{"once1", &once1},
                              {"once2", &once2},
                              {"once3", &once3},
                              {"once4", &once4},
                              {"once5", &once5},
                              {"once6", &once6},
                              {"once7", &once7},
                              {"once8", &once8}})
        d.value(name, *slot, Access::Private);
    for (auto [name, slot] : {std::pair{"dorOnce1", &dorOnce1},
                              {"dorOnce2", &dorOnce2},
                              {"dorOnce3", &dorOnce3},
                              {"dorOnce4", &dorOnce4}})
        d.value(name, *slot, Access::Private);
    d.link("_scBag", _scBag);
    d.link("_scMenu", _scMenu);
    d.link("_scSave", _scSave);
    d.link("_scUpfalake", _scUpfalake);
    d.link("_scTrigNameTake", _scTrigNameTake);
    d.link("_scTrigJak", _scTrigJak);
    d.link("_scTrigSec", _scTrigSec);
    d.link("_scTrigMap", _scTrigMap);
    d.object("jam", jam);
    for (auto [name, slot] : {std::pair{"camTalk", &camTalk},
                              {"camNear", &camNear},
                              {"camMain", &camMain},
                              {"camPir", &camPir},
                              {"camBaba", &camBaba},
                              {"camFarman", &camFarman},
                              {"camHalva", &camHalva},
                              {"camHasan", &camHasan},
                              {"camSayad", &camSayad},
                              {"camFace", &camFace},
                              {"camLader", &camLader},
                              {"camMap", &camMap},
                              {"camSec", &camSec}})
        d.camera(name, *slot);
    for (auto [name, slot] : {std::pair{"auStep", &auStep},
                              {"auRun", &auRun},
                              {"auJump", &auJump},
                              {"auLaterTaek", &auLaterTaek},
                              {"auLader", &auLader},
                              {"auTaek", &auTaek},
                              {"auBattery", &auBattery},
                              {"auElectric", &auElectric},
                              {"auFalake", &auFalake},
                              {"auDor", &auDor},
                              {"auDorMetal", &auDorMetal},
                              {"auDorLock", &auDorLock},
                              {"auValue", &auValue},
                              {"aukhish", &aukhish},
                              {"auT24", &auT24},
                              {"auT25", &auT25},
                              {"auT26", &auT26},
                              {"auT27", &auT27},
                              {"auaT24", &auaT24},
                              {"auaT25", &auaT25},
                              {"auaT26", &auaT26},
                              {"auaT27", &auaT27}})
        d.clip(name, *slot);

    d.op<&scPlayer::startWait>("startWait");
    d.op<&scPlayer::stopWait>("stopWait");
    d.op<&scPlayer::takeAnim>("takeAnim");
    d.op<&scPlayer::dntakeAnim>("dntakeAnim");
    d.op<&scPlayer::talk>("talk");
    d.op<&scPlayer::waitForDoo3sec>("waitForDoo3sec");
    d.op<&scPlayer::waitForDoo4sec>("waitForDoo4sec");
    d.op<&scPlayer::demoPirDance>("demoPirDance");
    d.op<&scPlayer::endDemo>("endDemo");
    d.op<&scPlayer::stopAllLK>("stopAllLK");
}

void scPlayer::say(Clip* first, Clip* second) {
    if (Language == 1) first->play();
    if (Language == 2) second->play();
}

void scPlayer::onStart() {
    Anim = gameObject().animator();
    Anim->setBool("isIdle", true);
}

void scPlayer::onUpdate() {
    const Input& in = rt().input();
    const float v = in.axis(Axis::Vertical);
    const bool jumping = _fps->jumping();

    if (v > 0) {
        Anim->setBool("isWalk", true);
        Anim->setBool("isWalkb", false);
    }
    if (v < 0) {
        Anim->setBool("isWalkb", true);
        Anim->setBool("isWalk", false);
    }
    if (in.wentDown(Key::LeftShift)) Anim->setBool("isRun", true);
    if (in.wentUp(Key::LeftShift)) Anim->setBool("isRun", false);
    if (v == 0) {
        Anim->setBool("isWalk", false);
        Anim->setBool("isWalkb", false);
        Anim->setBool("isRun", false);
        auRun->stop();
        auStep->stop();
    }
    if (jumping) {
        auRun->stop();
        auStep->stop();
    }
    if (in.wentDown(Key::Space) && !jumping) {
        Anim->fire("isJump");
        auJump->play();
    }
    if (in.wentDown(Key::Alpha3) && !jumping) camFace->show();
    if (in.wentUp(Key::Alpha3)) camFace->hide();

    // The flags are read back, so a change above counts in this frame.
    const bool run = Anim->getBool("isRun");
    for (const char* walk : {"isWalk", "isWalkb"}) {
        if (Anim->getBool(walk) && !run && !auStep->isPlaying()) {
            auStep->play();
            if (auRun->isPlaying()) auRun->stop();
        }
    }
    if (run && !auRun->isPlaying()) {
        auRun->play();
        if (auStep->isPlaying()) auStep->stop();
    }

    if (in.wentDown(Key::T)) talk();
}

// ---- The movement lock

void scPlayer::startWait() {
    cantDoo->show();
    if (!_fps->stopMove) rt().trace().line("lock");
    _fps->stopMove = true;
}

void scPlayer::stopWait() {
    cantDoo->hide();
    if (_fps->stopMove) rt().trace().line("unlock");
    _fps->stopMove = false;
}

Sequence scPlayer::waitForDoo3sec() {
    startWait();
    co_await seconds(3);
    stopWait();
}

Sequence scPlayer::waitForDoo4sec() {
    startWait();
    camLader->show();
    co_await seconds(4);
    camLader->hide();
    stopWait();
}

// ---- Animations

void scPlayer::takeAnim() {
    start(waitForDoo3sec());
    Anim->setBool("isWalk", false);
    Anim->setBool("isRun", false);
    Anim->setBool("isIdle", false);
    Anim->fire("isTek");
}

void scPlayer::dntakeAnim() {
    start(waitForDoo3sec());
    Anim->setBool("isWalk", false);
    Anim->setBool("isRun", false);
    Anim->setBool("isIdle", false);
    Anim->fire("isDnTek");
}

void scPlayer::animladerUp() {
    start(waitForDoo4sec());
    laderAnim->fire("isUp");
}

void scPlayer::animladerDn() {
    start(waitForDoo4sec());
    laderAnim->fire("isDn");
}

void scPlayer::animStartTalk() {
    Anim->setBool("isWalk", false);
    Anim->setBool("isRun", false);
    Anim->setBool("isIdle", false);
    Anim->fire("isTalk");
}

void scPlayer::animStopTalk() {
    Anim->setBool("isIdle", true);
}

// ---- Camera switches

void scPlayer::camTalkActive() {
    for (Object* c : {camSayad, camHasan, camHalva, camFarman, camBaba, camPir, camMain, camNear})
        c->hide();
    camTalk->show();
}

void scPlayer::camMainActive() {
    for (Object* c : {camSayad, camHasan, camHalva, camFarman, camBaba, camPir}) c->hide();
    camMain->show();
    camNear->hide();
    camTalk->hide();
}

// A close-up leaves the other close-ups alone; the conversations go back through
// camTalkActive or camMainActive, which hide them all.
void scPlayer::closeUps(Object* speaker) {
    camMain->hide();
    camNear->hide();
    camTalk->hide();
    speaker->show();
}

void scPlayer::camPirActive() {
    closeUps(camPir);
}
void scPlayer::camBabaActive() {
    closeUps(camBaba);
}
void scPlayer::camFarmanActive() {
    closeUps(camFarman);
}
void scPlayer::camHalvaActive() {
    closeUps(camHalva);
}
void scPlayer::camHasanActive() {
    closeUps(camHasan);
}
void scPlayer::camSayadActive() {
    closeUps(camSayad);
}

// ---- Waiting for the dispatcher, the cinematics and Zumi's machine

void scPlayer::traceStub(std::string_view op) {
    if (rt().trace().on()) rt().trace().line("call", std::string(kClass) + "." + std::string(op));
}

void scPlayer::talk() {
    traceStub("talk");
}

Sequence scPlayer::demoPirDance() {
    traceStub("demoPirDance");
    co_return;
}

Sequence scPlayer::endDemo() {
    traceStub("endDemo");
    co_return;
}

void scPlayer::stopAllLK() {
    traceStub("stopAllLK");
}

} // namespace village
