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

#include <span>
#include <string_view>

namespace village {

// The rules for places where something is used do not use it themselves; they only open the bag,
// through the same handler as the menu's bag button, so key and button behave alike.
void scPlayer::openBag() {
    _scMenu->btnOpenBag();
}

// A side line starts the shared cool-down with it.
void scPlayer::sideLine(Sequence line) {
    // The sequence is handed over to start, hence the move. This method does not look at
    // peopleCanTalk itself: a rule must test it before calling, or side lines would ignore the
    // cool-down.
    start(std::move(line));
    start(peopleTimer());
}

// One rule of the talk key: when it holds, what it does, and what the player is told a press
// would do. The rules run in order; each reads the state as the rules before it left it.
struct scPlayer::TalkRule {
    // Takes the player as const because talkPrompt runs the same tests outside a key press; a test
    // must not change state.
    bool (*when)(const scPlayer&);
    // Plain function pointers, so the lambdas in the table cannot capture; all they need comes
    // through the player.
    void (*act)(scPlayer&);
    // Refers to string literals, so talkPrompt can hand it out without copying.
    std::string_view prompt;
};

namespace {
// Asked anew by each rule rather than once per press, so a code that changes during a press is
// seen by the rules further down.
std::int32_t front(const scPlayer& p) {
    return p.ft->code();
}
constexpr std::string_view kOpenBag = "T  Open the bag";
} // namespace

// One table serves both the key and its prompt, so the text shown and the action taken cannot
// drift apart. Position matters twice: it sets the order of the actions and decides which prompt
// wins.
std::span<const scPlayer::TalkRule> scPlayer::talkRules() {
    using P = scPlayer;
    using C = const scPlayer;
    // Static, because the returned span points into it; a local array would be gone by the time
    // the caller loops over it.
    static constexpr TalkRule kRules[] = {
        // 1 to 13: the villagers. A quest conversation already running is not started again.
        {[](C& p) {
             // pirTalk keeps the two Pir rules apart: this one needs 0, the next one 1, so they
             // cannot both hold for the same state.
             return front(p) == code::pir && p.pirTalk == 0 && !p.running(p.conversations_.pir);
         },
         [](P& p) { p.startConversation(p.conversations_.pir, &scPlayer::timer1); },
         "T  Talk to Pir"},
        {[](C& p) {
             // takeNaame is set by rule 14, further down. A press that picks up the letter has
             // therefore already passed this rule, and handing it over takes another press.
             return front(p) == code::pir && p.babaTalk == 1 && p.pirTalk == 1 &&
                    p._scBag->takeNaame == 1 && !p.running(p.conversations_.letter);
         },
         [](P& p) { p.startConversation(p.conversations_.letter, &scPlayer::timer3); },
         "T  Give Pir the letter"},
        {[](C& p) {
             // Babagoli's two rules split on pirTalk: at 0 or 2 he has a side line, at 1 the quest
             // conversation. With pirTalk 1 and babaTalk already 1, neither holds.
             return front(p) == code::babagoli && p.pirTalk == 1 && p.babaTalk == 0 &&
                    !p.running(p.conversations_.babagoli);
         },
         [](P& p) { p.startConversation(p.conversations_.babagoli, &scPlayer::timer2); },
         "T  Talk to Babagoli"},
        {[](C& p) { return front(p) == code::babagoli && p.pirTalk != 1 && p.peopleCanTalk; },
         [](P& p) { p.sideLine(p.timer2f()); }, "T  Talk to Babagoli"},
        {[](C& p) {
             // Three rules share Farman. pirTalk 1 gives a side line, pirTalk 2 with farmanTalk 0
             // the quest conversation, and farmanTalk 1 a side line again. While the quest
             // conversation runs and both values are still 2 and 0, none of them holds, so no side
             // line talks over it.
             return front(p) == code::farman && p.pirTalk == 2 && p.farmanTalk == 0 &&
                    !p.running(p.conversations_.farman);
         },
         [](P& p) { p.startConversation(p.conversations_.farman, &scPlayer::timer4); },
         "T  Talk to Farman"},
        {[](C& p) { return front(p) == code::farman && p.pirTalk != 2 && p.peopleCanTalk; },
         [](P& p) { p.sideLine(p.timer4f()); }, "T  Talk to Farman"},
        {[](C& p) { return front(p) == code::farman && p.farmanTalk != 0 && p.peopleCanTalk; },
         [](P& p) { p.sideLine(p.timer4f()); }, "T  Talk to Farman"},
        {[](C& p) {
             // The same pattern one step further along the story: farmanTalk opens the
             // conversation and halvaTalk closes it.
             return front(p) == code::halva && p.farmanTalk == 1 && p.halvaTalk == 0 &&
                    !p.running(p.conversations_.halva);
         },
         [](P& p) { p.startConversation(p.conversations_.halva, &scPlayer::timer5); },
         "T  Talk to Halva"},
        {[](C& p) { return front(p) == code::halva && p.farmanTalk != 1 && p.peopleCanTalk; },
         [](P& p) { p.sideLine(p.timer5f()); }, "T  Talk to Halva"},
        {[](C& p) { return front(p) == code::halva && p.halvaTalk != 0 && p.peopleCanTalk; },
         [](P& p) { p.sideLine(p.timer5f()); }, "T  Talk to Halva"},
        {[](C& p) {
             // Hasan has no side line. Until halvaTalk is 1, neither of his rules holds and the
             // key does nothing for him.
             return front(p) == code::hasan && p.halvaTalk == 1 && p.hasanTalk == 0 &&
                    !p.running(p.conversations_.hasan);
         },
         [](P& p) { p.startConversation(p.conversations_.hasan, &scPlayer::timer6); },
         "T  Talk to Hasan"},
        {[](C& p) {
             // The three car flags are the ones that rules 21, 29 and 31 test for being unset.
             // Those rules offer the bag while a part is missing, and once all three have fallen
             // silent this conversation can start.
             const scBag& bag = *p._scBag;
             return front(p) == code::hasan && bag.carHasBattery && bag.carHasGos &&
                    bag.carHasTire && p.hasanTalk == 1 && !p.running(p.conversations_.hasanCar);
         },
         [](P& p) { p.startConversation(p.conversations_.hasanCar, &scPlayer::timer7); },
         "T  Talk to Hasan"},
        // The hunter's greeting starts again on every request, by design.
        {[](C& p) { return front(p) == code::hunter; }, [](P& p) { p.start(p.timer8()); },
         "T  Talk to the hunter"},

        // 14: the letter
        {[](C& p) { return p._scTrigNameTake->trigNumber == scTrigNameTake::kCode && p.once1; },
         [](P& p) {
             p.takeAnim();
             p.auLaterTaek->play();
             p.naame->hide();
             // Each pickup sets the bag's flag and its save field together; setting only one would
             // let the bag and the saved story disagree.
             p._scBag->takeNaame = 1;
             p._scSave->SVname = 1;
             // This rule reads the letter's own trigger instead of front(), so the trigger is
             // reset by hand here. once1 then blocks a second pickup even if the trigger reports
             // its code again.
             p._scTrigNameTake->trigNumber = code::none;
             p.once1 = false;
         },
         "T  Pick up the letter"},
        // 15: the empty fuel can
        {[](C& p) { return front(p) == code::emptyCan && p.hasanTalk == 1 && p.once2; },
         [](P& p) {
             p.takeAnim();
             p.auTaek->play();
             p.kalon1->hide();
             p._scBag->takeKalonmpty = 1;
             p._scSave->SVkalonmpty = 1;
             // Once cleared, the rule no longer holds, so the prompt disappears together with the
             // object.
             p.once2 = false;
         },
         "T  Pick up the fuel can"},
        // 16
        {[](C& p) { return front(p) == code::emptyCanPlace; }, [](P& p) { p.openBag(); }, kOpenBag},
        // 17: the wrench
        {[](C& p) { return front(p) == code::wrench && p.hasanTalk == 1 && p.once3; },
         [](P& p) {
             p.dntakeAnim();
             p.auTaek->play();
             p.achar->hide();
             p._scBag->takeAchar = 1;
             p._scSave->SVachar = 1;
             p.once3 = false;
         },
         "T  Pick up the wrench"},
        // 18: the valve wheel
        {[](C& p) { return front(p) == code::valveWheel && p.hasanTalk == 1 && p.once4; },
         [](P& p) {
             p.takeAnim();
             p.falake->hide();
             p.auFalake->play();
             p._scBag->takeFalake = 1;
             p._scSave->SVfalake = 1;
             p.once4 = false;
         },
         "T  Pick up the valve wheel"},
        // 19
        {[](C& p) { return p._scUpfalake->trigNumber == scUpfalake::kCode; },
         [](P& p) { p.openBag(); }, kOpenBag},
        // 20: the full fuel can
        {[](C& p) { return front(p) == code::fullCan && p._scBag->existFullKalon == 1 && p.once5; },
         [](P& p) {
             // Gated by the bag's existFullKalon rather than by hasanTalk, unlike the empty can
             // above.
             p.takeAnim();
             p.auTaek->play();
             p.kalon2->hide();
             p._scBag->takeKalonfull = 1;
             p._scSave->SVkalonfull = 1;
             p.once5 = false;
         },
         "T  Pick up the full fuel can"},
        // 21
        {[](C& p) { return front(p) == code::fuelPlace && !p._scBag->carHasGos; },
         [](P& p) { p.openBag(); }, kOpenBag},
        // 22, 23: the ladder; the lock has begun before the player is moved
        {[](C& p) { return front(p) == code::ladderUp; },
         [](P& p) {
             p.animladerUp();
             p.auLader->play();
             // The climb-down rule follows directly and reads front() afresh. One press climbs one
             // way only as long as the code does not turn into ladderDown during the move.
             p.fps->setPosition(p.pointLadertop->position());
         },
         "T  Climb"},
        {[](C& p) { return front(p) == code::ladderDown; },
         [](P& p) {
             p.animladerDn();
             p.auLader->play();
             p.fps->setPosition(p.pointLaderdn->position());
         },
         "T  Climb down"},
        // 24: the block
        {[](C& p) { return front(p) == code::block && p.hasanTalk == 1 && p.once6; },
         [](P& p) {
             p.dntakeAnim();
             p.auTaek->play();
             p.bluk->hide();
             // takeBluk is not what rule 25 tests: that one looks at existBluk, so the bag opens
             // at the block's place whether or not the block has been picked up.
             p._scBag->takeBluk = 1;
             p._scSave->SVbluk = 1;
             p.once6 = false;
         },
         "T  Pick up the block"},
        // 25, 26
        {[](C& p) { return front(p) == code::blockPlace && p._scBag->existBluk == 0; },
         [](P& p) { p.openBag(); }, kOpenBag},
        {[](C& p) { return front(p) == code::cartWheel && p._scBag->existTirGary == 0; },
         [](P& p) { p.openBag(); }, kOpenBag},
        // 27: the jack
        {[](C& p) { return front(p) == code::jack && p.hasanTalk == 1 && p.once7; },
         [](P& p) {
             p.dntakeAnim();
             p.jak->hide();
             p.auTaek->play();
             p._scBag->takeJak = 1;
             p._scSave->SVjak = 1;
             p.once7 = false;
         },
         "T  Pick up the jack"},
        // 28, 29
        {[](C& p) { return p._scTrigJak->trigNumber == scTrigJak::kCode; },
         [](P& p) { p.openBag(); }, kOpenBag},
        {[](C& p) {
             // Asks for hasanTalk as well, which the fuel and battery places do not.
             return front(p) == code::carWheel && p.hasanTalk == 1 && !p._scBag->carHasTire;
         },
         [](P& p) { p.openBag(); }, kOpenBag},
        // 30: the battery, only while the saved story has not taken it
        {[](C& p) {
             return front(p) == code::battery && p.hasanTalk == 1 && p._scSave->SVbattery == 0 &&
                    p.once8;
         },
         [](P& p) {
             p.takeAnim();
             p.battery->hide();
             // The three lights go out and the electric sound stops along with the battery, so the
             // surroundings change in the same press.
             p.light1->hide();
             p.light2->hide();
             p.light3->hide();
             p.auBattery->play();
             p.say(p.auT24);
             p.auElectric->stop();
             p._scBag->takeBattery = 1;
             p._scSave->SVbattery = 1;
             p.once8 = false;
         },
         "T  Take the battery"},
        // 31, 32
        {[](C& p) { return front(p) == code::batteryPlace && !p._scBag->carHasBattery; },
         [](P& p) { p.openBag(); }, kOpenBag},
        {[](C& p) { return p._scTrigMap->trigNumber == scTrigMap::kCode; },
         [](P& p) { p.start(p.viewMap()); }, "T  Look at the map"},
        // 33: Zumi, at most once per cool-down
        {[](C& p) { return front(p) == code::zumi && p.zumiCanTalk; },
         [](P& p) { p.start(p.zumi()); }, "T  Talk to Zumi"},
        // 34 to 39: the doors; door S opens once a story has been finished
        {[](C& p) { return front(p) == code::doorM && p.dorOnce1 == 0; },
         [](P& p) {
             p.animDorM->fire("isDorM");
             p.auDor->play();
             // Nothing here sets it back, so an opened door no longer answers the key and shows no
             // prompt.
             p.dorOnce1 = 1;
         },
         "T  Open the door"},
        {[](C& p) { return front(p) == code::doorS && p.dorOnce2 == 0; },
         [](P& p) {
             // With endNumber 0 only the lock sounds and dorOnce2 stays 0, so the door can be
             // tried again and opens on a later press once endNumber has reached 1. The prompt is
             // the same in both cases.
             if (p._scMenu->endNumber >= 1) {
                 p.animDorS->fire("isDor");
                 p.auDor->play();
                 p.dorOnce2 = 1;
             }
             if (p._scMenu->endNumber == 0) p.auDorLock->play();
         },
         "T  Open the door"},
        {[](C& p) { return front(p) == code::doorH && p.dorOnce3 == 0; },
         [](P& p) {
             p.animDorH->fire("isDor");
             p.auDor->play();
             p.dorOnce3 = 1;
         },
         "T  Open the door"},
        {[](C& p) { return front(p) == code::doorB; }, [](P& p) { p.auDorLock->play(); },
         "T  Try the door"},
        {[](C& p) { return front(p) == code::doorG && p.dorOnce4 == 0; },
         [](P& p) {
             p.animDorG->fire("isDor");
             p.auDorMetal->play();
             p.dorOnce4 = 1;
         },
         "T  Open the gate"},
        {[](C& p) { return front(p) == code::lockedDoor; }, [](P& p) { p.auDorLock->play(); },
         "T  Try the door"},
        // 40, 41: the secret valves, no guard
        {[](C& p) { return front(p) == code::secretValve1; },
         [](P& p) {
             p.takeAnim();
             p.auValue->play();
             // Must be set before secretCheck, which reads it. Turning valve 1 first makes the
             // check return early; valve 2 then completes the pair, and the reverse order works
             // equally well.
             p.secValue1 = true;
             p.value1->hide();
             p.secretCheck();
         },
         "T  Turn the valve"},
        {[](C& p) { return front(p) == code::secretValve2; },
         [](P& p) {
             p.takeAnim();
             p.auValue->play();
             p.secValue2 = true;
             p.value2->hide();
             p.secretCheck();
         },
         "T  Turn the valve"},
        // 42
        {[](C& p) { return p._scTrigSec->trigNumber == scTrigSec::kCode; },
         [](P& p) {
             // Shown here and hidden by the sequence started next, which does only the waiting and
             // the hiding.
             p.camSec->show();
             p.start(p.camSecTimer());
         },
         "T  Look around"},
        // 43: Zumi's clip machine
        {[](C& p) { return front(p) == code::clipMachine; }, [](P& p) { p.zumiMachin(); },
         "T  Use the machine"},
    };
    // The span takes its length from the array, so a new rule needs no count to be updated.
    return kRules;
}

// Does not stop at the first match. Rules that read a trigger of their own, such as the map's, can
// hold together with a front() rule: facing a villager while inside the map trigger starts both.
void scPlayer::talk() {
    for (const TalkRule& rule : talkRules())
        if (rule.when(*this)) rule.act(*this);
}

// Names only the first rule that holds now, even where a press would run several, and changes
// nothing.
std::string_view scPlayer::talkPrompt() const {
    for (const TalkRule& rule : talkRules())
        if (rule.when(*this)) return rule.prompt;
    // Empty means that a press would do nothing.
    return {};
}

// Called after each valve and acts only when both are turned. The valves can be turned repeatedly,
// so the animation, the sound and the saving may repeat, but the reward may not.
void scPlayer::secretCheck() {
    if (!secValue1 || !secValue2) return;
    secAnim->fire("goup");
    aukhish->play();
    // secFind is read before it is set; the other way round, the 250 would never be awarded.
    if (_scMenu->secFind == 0) _scMenu->award(250);
    _scMenu->secFind = 1;
    // Comes last so that the award and secFind are already in place when the reward is saved.
    _scSave->saveReward();
}

// Holds the player for the four seconds the map is up. startWait and stopWait form a pair: a new
// early exit between them would have to hide the map and call stopWait too.
Sequence scPlayer::viewMap() {
    startWait();
    camMap->show();
    co_await seconds(4);
    camMap->hide();
    stopWait();
}

// Unlike viewMap, this calls no startWait, so it does not itself hold the player during the view.
Sequence scPlayer::camSecTimer() {
    co_await seconds(4);
    camSec->hide();
}

} // namespace village
