#include "player/scPlayer.h"

#include "engine/input.h"
#include "engine/runtime.h"
#include "player/scFrontTest.h"

namespace village {

void scPlayer::describe(Describe& d) {
    d.controller("_fps", _fps);
    d.ownAnimator("Anim", Anim);
    d.animator("laderAnim", laderAnim);
    d.link("ft", ft);
    d.object("cantDoo", cantDoo);
    d.value("Language", Language);
    d.camera("camTalk", camTalk);
    d.camera("camNear", camNear);
    d.camera("camMain", camMain);
    d.camera("camPir", camPir);
    d.camera("camBaba", camBaba);
    d.camera("camFarman", camFarman);
    d.camera("camHalva", camHalva);
    d.camera("camHasan", camHasan);
    d.camera("camSayad", camSayad);
    d.camera("camFace", camFace);
    d.camera("camLader", camLader);
    d.clip("auStep", auStep);
    d.clip("auRun", auRun);
    d.clip("auJump", auJump);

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
