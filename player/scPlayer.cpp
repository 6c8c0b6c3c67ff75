/*
 * Drives the player each frame, publishes the script's members by name and supplies the building
 * blocks that longer sequences are put together from. onUpdate turns the movement axis and keys
 * into animator flags, reads those flags back to choose the footstep or running sound, and calls
 * talk() last. The pick-up and ladder animations each start a timed sequence that sets the
 * movement lock, waits and releases it. The camera methods work on one shared set of camera
 * objects by hiding and showing them. onStart has to fetch the animator before onUpdate runs.
 */
#include "player/scPlayer.h"

#include "engine/input.h"
#include "engine/runtime.h"
#include "menu/scMenu.h"
#include "player/place_triggers.h"
#include "player/scBag.h"
#include "player/scFrontTest.h"
#include "state/scSave.h"

namespace village {

// The strings are the only tie between a published name and a member. Renaming a member in C++
// leaves its published name as it was, while editing a string changes the name that the outside
// sees, so the two can be changed separately but not carelessly.
void scPlayer::describe(Describe& d) {
    d.controller("_fps", _fps);
    d.ownAnimator("Anim", Anim);
    d.animator("laderAnim", laderAnim);
    d.animator("pAnim", pAnim);
    d.animator("bAnim", bAnim);
    d.animator("fAnim", fAnim);
    d.animator("hlAnim", hlAnim);
    d.animator("sAnim", sAnim);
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
    d.object("pointSayadHome", pointSayadHome);
    d.value("pirTalk", pirTalk);
    d.value("babaTalk", babaTalk);
    d.value("farmanTalk", farmanTalk);
    d.value("halvaTalk", halvaTalk);
    d.value("hasanTalk", hasanTalk);
    d.value("Language", Language);
    // The first entry spells out std::pair so that the list's element type can be deduced; the
    // bare braces after it convert to that type. slot is a pointer, so although each pair is
    // copied, *slot is still the member itself and not a copy of it.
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
    for (auto [name, slot] : {std::pair{"hasanSitModel", &hasanSitModel},
                              {"hasanTalkModel", &hasanTalkModel},
                              {"houseEndTrig", &houseEndTrig},
                              {"pirStand", &pirStand},
                              {"pirSit", &pirSit},
                              {"demoDanceTrig", &demoDanceTrig},
                              {"panelSayad", &panelSayad},
                              {"buttStalking", &buttStalking}})
        d.object(name, *slot);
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
                              {"camSec", &camSec},
                              {"camNaame", &camNaame},
                              {"camPlayName", &camPlayName},
                              {"camMenu", &camMenu}})
        d.camera(name, *slot);
    for (auto [name, slot] : {std::pair{"auStep", &auStep},
                              {"auRun", &auRun},
                              {"auJump", &auJump},
                              {"auLaterReady", &auLaterReady},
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
                              {"aukhish", &aukhish}})
        d.clip(name, *slot);
    // The voice lines, each by its first-set and second-set name; the hunter's one set after.
    struct Named {
        // Both published names of one line, next to the member that holds its two clips. The
        // member is kept as a pointer so that describeVoice receives the real VoiceLine even
        // though the list holds temporary entries.
        const char* first;
        const char* second;
        VoiceLine* line;
    };
    // The second name is the first with an extra "a" after "au": auT24 pairs with auaT24. One
    // VoiceLine stands behind both, so a new line needs one member and two names here.
    for (const Named& v : {Named{"auT24", "auaT24", &auT24}, {"auT25", "auaT25", &auT25},
                           {"auT26", "auaT26", &auT26},      {"auT27", "auaT27", &auT27},
                           {"auT2", "auaT2", &auT2},         {"auT3", "auaT3", &auT3},
                           {"auT4", "auaT4", &auT4},         {"auT5", "auaT5", &auT5},
                           {"auT6", "auaT6", &auT6},         {"auT7", "auaT7", &auT7},
                           {"auT8", "auaT8", &auT8},         {"auT9", "auaT9", &auT9},
                           {"auT10", "auaT10", &auT10},      {"auT11", "auaT11", &auT11},
                           {"auT12", "auaT12", &auT12},      {"auT13", "auaT13", &auT13},
                           {"auT14", "auaT14", &auT14},      {"auT15", "auaT15", &auT15},
                           {"auT16", "auaT16", &auT16},      {"auT17", "auaT17", &auT17},
                           {"auT18", "auaT18", &auT18},      {"auT19", "auaT19", &auT19},
                           {"auT20", "auaT20", &auT20},      {"auT23", "auaT23", &auT23},
                           {"auP1", "auaP1", &auP1},         {"auP2", "auaP2", &auP2},
                           {"auP3", "auaP3", &auP3},         {"auB1", "auaB1", &auB1},
                           {"auB2", "auaB2", &auB2},         {"auB3", "auaB3", &auB3},
                           {"auF1", "auaF1", &auF1},         {"auF2", "auaF2", &auF2},
                           {"auF3", "auaF3", &auF3},         {"auHL1", "auaHL1", &auHL1},
                           {"auHL2", "auaHL2", &auHL2},      {"auH1", "auaH1", &auH1},
                           {"auH2", "auaH2", &auH2},         {"auH3", "auaH3", &auH3},
                           {"auH4", "auaH4", &auH4}})
        describeVoice(d, v.first, v.second, *v.line);
    // These are single clips and not VoiceLine pairs, so they are published under one name and
    // cannot be passed to say(), which is where Language is looked at.
    for (auto [name, slot] : {std::pair{"auT21", &auT21},
                              {"auS1", &auS1},
                              {"auT32", &auT32},
                              {"auT33", &auT33},
                              {"auT34", &auT34},
                              {"auT35", &auT35},
                              {"auT36", &auT36},
                              {"auT37", &auT37},
                              {"auT38", &auT38},
                              {"auS3", &auS3},
                              {"auS4", &auS4},
                              {"auS5", &auS5},
                              {"auS6", &auS6},
                              {"auS7", &auS7},
                              {"auS8", &auS8},
                              {"auS9", &auS9}})
        d.clip(name, *slot);
    for (auto [name, slot] : {std::pair{"sayadIsTalking1", &sayadIsTalking1},
                              {"sayadIsTalking2", &sayadIsTalking2},
                              {"sayadIsTalking3", &sayadIsTalking3},
                              {"sayadIsTalking4", &sayadIsTalking4},
                              {"sayadIsTalking5", &sayadIsTalking5},
                              {"sayadIsTalking6", &sayadIsTalking6},
                              {"sayadIsTalking7", &sayadIsTalking7}})
        d.value(name, *slot, Access::Private);
    d.value("strandom", strandom, Access::Private);
    d.value("peopleCanTalk", peopleCanTalk, Access::Private);
    describeCinematics(d);
    describeZumi(d);

    // The member pointer is checked when compiling, the string is not: removing a method breaks
    // the build here, but a misspelt name does not. Plain methods and sequences are registered
    // through the same call.
    d.op<&scPlayer::startWait>("startWait");
    d.op<&scPlayer::stopWait>("stopWait");
    d.op<&scPlayer::takeAnim>("takeAnim");
    d.op<&scPlayer::dntakeAnim>("dntakeAnim");
    d.op<&scPlayer::talk>("talk");
    d.op<&scPlayer::waitForDoo3sec>("waitForDoo3sec");
    d.op<&scPlayer::waitForDoo4sec>("waitForDoo4sec");
    d.op<&scPlayer::timer1>("timer1");
    d.op<&scPlayer::timer2>("timer2");
    d.op<&scPlayer::timer3>("timer3");
    d.op<&scPlayer::timer4>("timer4");
    d.op<&scPlayer::timer5>("timer5");
    d.op<&scPlayer::timer6>("timer6");
    d.op<&scPlayer::timer7>("timer7");
    d.op<&scPlayer::timer2f>("timer2f");
    d.op<&scPlayer::timer4f>("timer4f");
    d.op<&scPlayer::timer5f>("timer5f");
    d.op<&scPlayer::timer8>("timer8");
    d.op<&scPlayer::sayadTalk1>("sayadTalk1");
    d.op<&scPlayer::sayadTalk2>("sayadTalk2");
    d.op<&scPlayer::sayadTalk3>("sayadTalk3");
    d.op<&scPlayer::sayadTalk4>("sayadTalk4");
    d.op<&scPlayer::sayadTalk5>("sayadTalk5");
    d.op<&scPlayer::sayadTalk6>("sayadTalk6");
    d.op<&scPlayer::sayadTalk7>("sayadTalk7");
    d.op<&scPlayer::StopStalking>("StopStalking");
    d.op<&scPlayer::StopSayad>("StopSayad");
    d.op<&scPlayer::demoPirDance>("demoPirDance");
    d.op<&scPlayer::endDemo>("endDemo");
}

// Only the chosen clip is touched, so the other may be null. Any Language other than 1 or 2 plays
// nothing. The call neither waits for the clip to end nor stops another that is sounding; pacing
// is up to the caller.
void scPlayer::say(const VoiceLine& line) {
    if (Language == 1) line.first->play();
    if (Language == 2) line.second->play();
}

void scPlayer::onStart() {
    // This replaces whatever describe put into Anim. The player's own object must carry an
    // animator, because the next line and every onUpdate use it without a null test.
    Anim = gameObject().animator();
    Anim->setBool("isIdle", true);
}

void scPlayer::onUpdate() {
    const Input& in = rt().input();
    const float v = in.axis(Axis::Vertical);
    const bool jumping = _fps->jumping();

    // The two walk flags exclude each other: each direction sets its own and clears the opposite
    // one, so going straight from forward to backward needs no frame at zero in between.
    if (v > 0) {
        Anim->setBool("isWalk", true);
        Anim->setBool("isWalkb", false);
    }
    if (v < 0) {
        Anim->setBool("isWalkb", true);
        Anim->setBool("isWalk", false);
    }
    // Shift counts on the frame it goes down or up, not while it is held. Since the zero-axis
    // block below clears isRun, a run begins only when Shift is pressed with the axis already away
    // from 0; pressing it at a standstill sets the flag and loses it in the same frame.
    if (in.wentDown(Key::LeftShift)) Anim->setBool("isRun", true);
    if (in.wentUp(Key::LeftShift)) Anim->setBool("isRun", false);
    // The comparison is with exactly 0, so even a very small axis value still counts as walking.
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
    // jumping was read once at the top of the frame, so a press in mid-air neither fires the
    // trigger nor plays the sound again.
    if (in.wentDown(Key::Space) && !jumping) {
        Anim->fire("isJump");
        auJump->play();
    }
    if (in.wentDown(Key::Alpha3) && !jumping) camFace->show();
    // Hiding does not depend on jumping, unlike showing; otherwise a key released in mid-air would
    // leave the face camera on.
    if (in.wentUp(Key::Alpha3)) camFace->hide();

    // The flags are read back, so a change above counts in this frame.
    const bool run = Anim->getBool("isRun");
    // Both walk directions share one footstep clip, started only when it is silent so that it is
    // not restarted every frame. If Shift goes down during a walk, isRun is already true here:
    // this loop does nothing, and the block below starts auRun and stops auStep in the same frame.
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
    // The lock is a flag and not a count, so one stopWait ends it however often startWait was
    // called. The trace line is written only when the flag really changes, which keeps repeated
    // calls from filling the trace.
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
    // The wait suspends this sequence alone; frames go on, and onUpdate keeps running during the
    // three seconds.
    co_await seconds(3);
    stopWait();
}

Sequence scPlayer::waitForDoo4sec() {
    startWait();
    // The ladder camera is up for exactly as long as the lock: it comes on after locking and goes
    // off just before the player can move again.
    camLader->show();
    co_await seconds(4);
    camLader->hide();
    stopWait();
}

// ---- Animations

void scPlayer::takeAnim() {
    // The lock runs as its own sequence, so this method returns at once and the trigger fires
    // without waiting for the three seconds. The flags are cleared before the trigger, so no walk,
    // run or idle flag set earlier is still up when it fires.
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
    // Only the lock, the ladder camera and the ladder's animator are dealt with here; moving the
    // player object is left to the caller. The four seconds are a fixed time and are not read from
    // the animation, so a change in the animation's length has to be matched in waitForDoo4sec.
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
    Anim->fire(kIsTalk);
}

void scPlayer::animStopTalk() {
    // Talking was started by a trigger, so there is no talk flag to clear; this only gives back
    // the idle flag that animStartTalk took away.
    Anim->setBool("isIdle", true);
}

// ---- Camera switches

void scPlayer::camTalkActive() {
    // Hides every close-up as well as the main and near cameras, so camTalk is the only one of
    // this group left on, whichever was showing before. The face, ladder, map and other special
    // cameras are not in the group and keep their state.
    for (Object* c : {camSayad, camHasan, camHalva, camFarman, camBaba, camPir, camMain, camNear})
        c->hide();
    camTalk->show();
}

void scPlayer::camMainActive() {
    // The same group as in camTalkActive, with camMain as the one left on. It can be called from
    // any conversation state, and calling it twice changes nothing further.
    for (Object* c : {camSayad, camHasan, camHalva, camFarman, camBaba, camPir}) c->hide();
    camMain->show();
    camNear->hide();
    camTalk->hide();
}

// A close-up leaves the other close-ups alone; the conversations go back through
// camTalkActive or camMainActive, which hide them all.
void scPlayer::closeUps(Object* speaker) {
    // After camPirActive and then camBabaActive both camPir and camBaba are shown, until one of
    // those two methods clears them.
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

} // namespace village
