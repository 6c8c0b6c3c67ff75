#pragma once
// The player script: per-frame input to animation flags and sounds, the face camera, the
// movement lock and its two short timers, the pick-up and ladder animations, the camera
// switches of the conversations, and the talk key. It also carries the conversations, the
// hunter, the cinematics and Zumi, whose members are defined in the folders of their subsystems.
//
// Fields, in the order of the data model, by group (each opens with a one-line comment below),
// with the file that works with them most:
//   controller, animators, lock  _fps, Anim, the villagers', doors, ladder  player/scPlayer.cpp
//   story counters, Language     pirTalk ... hasanTalk; the voice set       story/quest.cpp
//   items in the world           pickups, lamps, secret valves, guards      player/talk.cpp
//   linked scripts               bag, menu, save, the trigger scripts       player/talk.cpp
//   story props, cup, cameras    what the stories and the restore show      story/quest.cpp
//   sounds                       footsteps and effects                      player/scPlayer.cpp
//   voice lines                  pairs of both voice sets (VoiceLine)       story/lines.cpp
//   the hunter                   his one-set clips and his state            story/hunter.cpp
//   side lines                   peopleCanTalk                              story/side_lines.cpp
//   cinematics                   the car, the dance, cameras, lines         story/cinematics.cpp
//   Zumi                         his conversation, the clip machine         ambient/zumi.cpp
// Operations follow in the same order: the lock, the animations, the camera switches, talk,
// the quest chain (timer1 to timer7), the side lines, the hunter, the cinematics and Zumi.

#include "engine/controller.h"
#include "engine/object.h"
#include "engine/script.h"
#include "player/voice_line.h"

#include <array>
#include <span>
#include <string_view>
#include <vector>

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
    // The villagers' animators: Pir, Babagoli, Farman, Halva, the hunter
    Animator* pAnim = nullptr;
    Animator* bAnim = nullptr;
    Animator* fAnim = nullptr;
    Animator* hlAnim = nullptr;
    Animator* sAnim = nullptr;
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
    Object* pointSayadHome = nullptr; // where the player stands at the hunter's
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
    // Story props the conversations, the hunter and the restore show and hide
    Object* hasanSitModel = nullptr;
    Object* hasanTalkModel = nullptr;
    Object* houseEndTrig = nullptr;
    Object* pirStand = nullptr;
    Object* pirSit = nullptr;
    Object* demoDanceTrig = nullptr;
    Object* panelSayad = nullptr;
    Object* buttStalking = nullptr;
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
    Object* camNaame = nullptr;    // the letter put out
    Object* camPlayName = nullptr; // the letter read out to Pir
    Object* camMenu = nullptr;     // shown by the returns to the main menu
    // Footstep, run and jump sounds
    Clip* auStep = nullptr;
    Clip* auRun = nullptr;
    Clip* auJump = nullptr;
    // Effects
    Clip* auLaterReady = nullptr; // the letter unfolded, whatever the language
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
    // Voice lines in both voice sets: the repair's
    VoiceLine auT24, auT25, auT26, auT27;
    // The quest chain's and the side lines'
    VoiceLine auT2, auT3, auT4, auT5, auT6, auT7, auT8, auT9, auT10, auT11, auT12, auT13;
    VoiceLine auT14, auT15, auT16, auT17, auT18, auT19, auT20, auT23;
    VoiceLine auP1, auP2, auP3, auB1, auB2, auB3, auF1, auF2, auF3, auHL1, auHL2;
    VoiceLine auH1, auH2, auH3, auH4;
    // The hunter's conversation has one voice set: the greetings, the questions, the stories
    Clip *auT21 = nullptr, *auS1 = nullptr;
    Clip *auT32 = nullptr, *auT33 = nullptr, *auT34 = nullptr, *auT35 = nullptr;
    Clip *auT36 = nullptr, *auT37 = nullptr, *auT38 = nullptr;
    Clip *auS3 = nullptr, *auS4 = nullptr, *auS5 = nullptr, *auS6 = nullptr, *auS7 = nullptr;
    Clip *auS8 = nullptr, *auS9 = nullptr;
    // The hunter's state (private): a flag per story while it plays, the gesture loop's draw
    bool sayadIsTalking1 = false, sayadIsTalking2 = false, sayadIsTalking3 = false;
    bool sayadIsTalking4 = false, sayadIsTalking5 = false, sayadIsTalking6 = false;
    bool sayadIsTalking7 = false;
    std::int32_t strandom = 0;
    // Side lines may start (private): cleared for 20 seconds after any side line starts
    bool peopleCanTalk = true;
    // The cinematics: Pir's dance and the ending drive, with their cameras and lines
    Animator* carAnim = nullptr;
    Object *car1 = nullptr, *car2 = nullptr, *pirDancing = nullptr, *baybay = nullptr;
    Object *camGate = nullptr, *camJuy = nullptr, *camCarView = nullptr, *camDance = nullptr;
    Clip* auCar = nullptr;
    VoiceLine auP4;  // Pir during the dance
    VoiceLine auT28; // the player's closing line as the car drives off
    // Zumi's conversation and his clip machine (ambient/zumi.cpp)
    Object* camZumi = nullptr;
    VoiceLine auT30, auT31, auL1; // the player's two lines and Zumi's
    bool zumiTalking = false;
    bool zumiCanTalk = true;     // private
    std::array<Clip*, 26> lk{};  // lk1 ... lk26, the machine's clips, first voice set
    std::array<Clip*, 25> alk{}; // alk1 ... alk25, second voice set; it has no 26th
    Clip* lkmk = nullptr;        // the machine's own sound, at every use
    Clip* auError = nullptr;     // the machine used during its cool-down
    bool lkplay = true;          // private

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
    // What a press of the talk key would do now ("T  Talk to Pir"), from the same rules talk()
    // runs; empty when it would do nothing.
    std::string_view talkPrompt() const;
    Sequence viewMap();
    Sequence camSecTimer();

    // A voice line in the voice set Language names when it starts: 1 the first, 2 the second.
    void say(const VoiceLine& line);

    // The quest chain, one conversation per meeting; each changes its counter at its end.
    Sequence timer1(); // Pir, first meeting
    Sequence timer2(); // Babagoli puts out the letter
    Sequence timer3(); // the letter delivered to Pir
    Sequence timer4(); // Farman
    Sequence timer5(); // Halva
    Sequence timer6(); // Hasan, first conversation
    Sequence timer7(); // Hasan, after the car is repaired

    // Side lines of Babagoli, Farman and Halva, met out of turn.
    Sequence timer2f();
    Sequence timer4f();
    Sequence timer5f();

    // The hunter: the greeting, the panel's seven stories, the stop and the leave controls.
    Sequence timer8();
    void sayadTalk1();
    void sayadTalk2();
    void sayadTalk3();
    void sayadTalk4();
    void sayadTalk5();
    void sayadTalk6();
    void sayadTalk7();
    void StopStalking();
    void StopSayad();

    // The cinematics: Pir's dance (22 s), started by the dance trigger, and the ending drive
    // (39 s), started by the end gate, which hands over to the end titles.
    Sequence demoPirDance();
    Sequence endDemo();
    // Zumi: the conversation and its cool-down, the clip machine and its cool-down, and the
    // silence when the player leaves the machine's area (ambient/zumi.cpp).
    Sequence zumi();
    Sequence zumyiTimer();
    void zumiMachin();
    Sequence lkmtimer();
    void stopAllLK();
    void describeZumi(Describe& d);
    // What a continue hands on of Zumi's two waits and the side lines' one: game time left, 0
    // when none holds; and the fresh scene holding them for what is left (ambient/zumi.cpp).
    Time zumiTalkLeft() const;
    Time machineLeft() const;
    Time peopleLeft() const;
    void waitsGoOn(Time zumiTalk, Time machine, Time people);

private:
    // The talk flag of every villager's animator, and the player's talk animation.
    static constexpr std::string_view kIsTalk = "isTalk";

    // A player line: the talk animation, the talk camera, the line. The hunter's conversation
    // has one voice set: its clips play whatever the language.
    void playerLine(const VoiceLine& line);
    void playerLine(Clip* line);
    // A villager line: the player stops talking, the villager's close-up, the villager talks
    // (Hasan has no animator and only gets the close-up), the line.
    void villagerLine(Object* camera, Animator* villager, const VoiceLine& line);
    void villagerLine(Object* camera, Animator* villager, Clip* line);
    void villagerLine(Object* camera, const VoiceLine& line);
    // The villager's talk animation ends with his line.
    void villagerDone(Animator* villager);
    // Starts a quest conversation unless its previous start is still running.
    void startConversation(SeqHandle& h, Sequence (scPlayer::*conversation)());
    Sequence peopleTimer(); // the side lines' shared cool-down
    // The three cool-downs for the given time: whole, or what a continue left of them.
    Sequence peopleQuiet(Time wait);
    Sequence zumiQuiet(Time wait);
    Sequence machineRest(Time wait);
    Time peopleCanTalkEnd_ = 0, zumiCanTalkEnd_ = 0, lkplayEnd_ = 0; // game time

    Sequence timer81();
    Sequence timer82();
    Sequence timer83();
    Sequence timer84();
    Sequence timer85();
    Sequence timer86();
    Sequence timer87();
    Sequence tellStory(int story); // the shape all seven stories share
    void startStory(Sequence story);
    void cancelStories();
    void stopHunterClips();
    void clearStoryFlags();
    bool hunterTelling() const;
    Sequence sayadTalkAnimManag(); // the hunter's gestures while he tells a story
    void startGestureLoop();

    struct TalkRule;
    static std::span<const TalkRule> talkRules();

    void closeUps(Object* speaker);
    void openBag();
    void sideLine(Sequence line);
    void secretCheck();
    void describeCinematics(Describe& d);

    // One per quest conversation: a second start while one runs is ignored.
    struct Conversations {
        SeqHandle pir;      // timer1
        SeqHandle babagoli; // timer2
        SeqHandle letter;   // timer3
        SeqHandle farman;   // timer4
        SeqHandle halva;    // timer5
        SeqHandle hasan;    // timer6
        SeqHandle hasanCar; // timer7
    };
    Conversations conversations_;
    // The running stories; a greeting during a story reopens the panel, so more than one can run.
    std::vector<SeqHandle> stories_;
};

} // namespace village
