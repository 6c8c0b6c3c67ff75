#pragma once
// The player script: per-frame input to animation flags and sounds, the face camera, the
// movement lock and its two short timers, the pick-up and ladder animations, the camera
// switches of the conversations, and the talk key.

#include "engine/controller.h"
#include "engine/object.h"
#include "engine/script.h"

namespace village {

class scFrontTest;
class scBag;
class scMenu;
class scSave;
class scUpfalake;
class scTrigNameTake;
class scTrigJak;
class scTrigSec;
class scTrigMap;

class scPlayer final : public Script {
public:
    static constexpr std::string_view kClass = "scPlayer";
    std::string_view className() const override { return kClass; }
    void describe(Describe& d) override;

    // Controller, animators and the lock
    FirstPersonController* _fps = nullptr;
    Animator* Anim = nullptr; // private: the animator of the player's own object
    Animator* laderAnim = nullptr;
    // Doors and the secret
    Animator* animDorM = nullptr;
    Animator* animDorS = nullptr;
    Animator* animDorH = nullptr;
    Animator* animDorG = nullptr;
    Animator* secAnim = nullptr;
    Object* fps = nullptr; // the player object the ladder moves
    scFrontTest* ft = nullptr;
    Object* cantDoo = nullptr;
    Object* pointLadertop = nullptr;
    Object* pointLaderdn = nullptr;
    // Story counters
    std::int32_t pirTalk = 0;
    std::int32_t babaTalk = 0;
    std::int32_t farmanTalk = 0;
    std::int32_t halvaTalk = 0;
    std::int32_t hasanTalk = 0;
    // Voice language: 1 the first voice set, 2 the second
    std::int32_t Language = 1;
    // Items lying in the world, the lamps, the secret valves and the one-time guards
    Object* naame = nullptr;
    Object* kalon1 = nullptr;
    Object* kalon2 = nullptr;
    Object* achar = nullptr;
    Object* falake = nullptr;
    Object* bluk = nullptr;
    Object* jak = nullptr;
    Object* battery = nullptr;
    Object* light1 = nullptr;
    Object* light2 = nullptr;
    Object* light3 = nullptr;
    Object* value1 = nullptr;
    Object* value2 = nullptr;
    bool secValue1 = false;
    bool secValue2 = false;
    bool once1 = true, once2 = true, once3 = true, once4 = true;         // private
    bool once5 = true, once6 = true, once7 = true, once8 = true;         // private
    std::int32_t dorOnce1 = 0, dorOnce2 = 0, dorOnce3 = 0, dorOnce4 = 0; // private
    // The scripts the dispatcher works with
    scBag* _scBag = nullptr;
    scMenu* _scMenu = nullptr;
    scSave* _scSave = nullptr;
    scUpfalake* _scUpfalake = nullptr;
    scTrigNameTake* _scTrigNameTake = nullptr;
    scTrigJak* _scTrigJak = nullptr;
    scTrigSec* _scTrigSec = nullptr;
    scTrigMap* _scTrigMap = nullptr;
    // The golden cup
    Object* jam = nullptr;
    // Cameras
    Object* camTalk = nullptr;
    Object* camNear = nullptr;
    Object* camMain = nullptr;
    Object* camPir = nullptr;
    Object* camBaba = nullptr;
    Object* camFarman = nullptr;
    Object* camHalva = nullptr;
    Object* camHasan = nullptr;
    Object* camSayad = nullptr;
    Object* camFace = nullptr;
    Object* camLader = nullptr;
    Object* camMap = nullptr;
    Object* camSec = nullptr;
    // Footstep, run and jump sounds
    Clip* auStep = nullptr;
    Clip* auRun = nullptr;
    Clip* auJump = nullptr;
    // Effects
    Clip* auLaterTaek = nullptr;
    Clip* auLader = nullptr;
    Clip* auTaek = nullptr;
    Clip* auBattery = nullptr;
    Clip* auElectric = nullptr;
    Clip* auFalake = nullptr;
    Clip* auDor = nullptr;
    Clip* auDorMetal = nullptr;
    Clip* auDorLock = nullptr;
    Clip* auValue = nullptr;
    Clip* aukhish = nullptr;
    // Voice lines of the repair, first and second voice set
    Clip* auT24 = nullptr;
    Clip* auT25 = nullptr;
    Clip* auT26 = nullptr;
    Clip* auT27 = nullptr;
    Clip* auaT24 = nullptr;
    Clip* auaT25 = nullptr;
    Clip* auaT26 = nullptr;
    Clip* auaT27 = nullptr;

    void onStart() override;
    void onUpdate() override;

    // The movement lock, shown by cantDoo.
    void startWait();
    void stopWait();
    Sequence waitForDoo3sec(); // the hand lock
    Sequence waitForDoo4sec(); // the ladder lock

    void takeAnim();
    void dntakeAnim();
    void animladerUp();
    void animladerDn();
    void animStartTalk();
    void animStopTalk();

    void camTalkActive();
    void camMainActive();
    void camPirActive();
    void camBabaActive();
    void camFarmanActive();
    void camHalvaActive();
    void camHasanActive();
    void camSayadActive();

    // The talk key's dispatcher and its two sequences.
    void talk();
    Sequence viewMap();
    Sequence camSecTimer();

    // A voice line: the first-set clip when Language is 1, the second-set clip when it is 2.
    void say(Clip* first, Clip* second);

    // Started by the dance trigger and the end gate; the cinematics fill them in.
    Sequence demoPirDance();
    Sequence endDemo();
    // Leaving the clip machine's area; Zumi's machine fills it in.
    void stopAllLK();

private:
    void closeUps(Object* speaker);
    void openBag();
    void secretCheck();
    void traceStub(std::string_view op);
};

} // namespace village
