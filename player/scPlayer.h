#pragma once
// The player script: per-frame input to animation flags and sounds, the face camera, the
// movement lock and its two short timers, the pick-up and ladder animations, the camera
// switches of the conversations, and the talk key.

#include "engine/controller.h"
#include "engine/object.h"
#include "engine/script.h"

namespace village {

class scFrontTest;

class scPlayer final : public Script {
public:
    static constexpr std::string_view kClass = "scPlayer";
    std::string_view className() const override { return kClass; }
    void describe(Describe& d) override;

    // Controller, animators and the lock
    FirstPersonController* _fps = nullptr;
    Animator* Anim = nullptr; // private: the animator of the player's own object
    Animator* laderAnim = nullptr;
    scFrontTest* ft = nullptr;
    Object* cantDoo = nullptr;
    // Voice language: 1 the first voice set, 2 the second
    std::int32_t Language = 1;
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
    // Footstep, run and jump sounds
    Clip* auStep = nullptr;
    Clip* auRun = nullptr;
    Clip* auJump = nullptr;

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

    // The talk key's dispatcher.
    void talk();

    // Started by the dance trigger and the end gate; the cinematics fill them in.
    Sequence demoPirDance();
    Sequence endDemo();
    // Leaving the clip machine's area; Zumi's machine fills it in.
    void stopAllLK();

private:
    void closeUps(Object* speaker);
    void traceStub(std::string_view op);
};

} // namespace village
