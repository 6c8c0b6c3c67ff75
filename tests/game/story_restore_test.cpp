// The world restore after a story is loaded: every key into its field one second later, the
// rules in their order where two of them touch one value, and records it does not expect.

#include "game_fixture.h"
#include "player/interaction_codes.h"
#include "player/scBag.h"
#include "player/scFrontTest.h"
#include "player/scPlayer.h"
#include "state/scSave.h"

#include <string>
#include <vector>

namespace village::testing {
namespace {

// Base of the restore tests: a test writes its record with store(), calls load(), then compares
// script fields and scene objects with what the record asks for. A key that a test doesn't store
// is absent for the restore and reads as 0.
class Restore : public GameTest {
protected:
    // One frame runs before each test body, so what the scene does in its first frame is over
    // before a test sets fields or collects a trace.
    Restore() { frames(1); }
    scPlayer& p() { return script<scPlayer>(); }
    scBag& bag() { return script<scBag>(); }
    scSave& save() { return script<scSave>(); }
    void store(const char* key, std::int32_t value) { rt().prefs().setInt(key, value); }
    // Loads the story and runs the frames up to the restore's step.
    void load() {
        // loadGame() only starts the wait; fields and objects change one second later. A check
        // placed straight after this call would still see the old values.
        save().loadGame();
        seconds(1);
    }
};

TEST_F(Restore, NoSavedStoryZeroesTheStoryAndTouchesNoObject) {
    // The starting values differ from 0 so that a field the restore skipped would still read 1 and
    // fail the checks below.
    p().pirTalk = p().hasanTalk = 1;
    bag().takeNaame = bag().existBluk = bag().putFalake = 1;
    bag().carHasGos = true;
    save().loadGame();
    // Stops just short of the one-second mark, so that the single frame further down is the one in
    // which the restore runs.
    seconds(0.98);
    EXPECT_EQ(p().pirTalk, 1) << "the restore waits a second";
    // Throws away the trace collected so far; what is searched below then comes from the restore's
    // frame alone.
    takeTrace();
    frames(1);
    const std::string trace = takeTrace();
    EXPECT_EQ(trace.find(" show "), std::string::npos) << trace;
    EXPECT_EQ(trace.find(" hide "), std::string::npos) << trace;
    EXPECT_EQ(p().pirTalk, 0);
    EXPECT_EQ(p().hasanTalk, 0);
    EXPECT_EQ(bag().takeNaame, 0);
    EXPECT_EQ(bag().existBluk, 0);
    EXPECT_EQ(bag().putFalake, 0);
    EXPECT_TRUE(bag().carHasGos) << "a fitted part is never taken off";
    // Without a record the opening counts as not yet played, so its trigger has to stay in place.
    EXPECT_TRUE(object("trigStartVoice").activeSelf());
}

// Every key gets its own value outside the rules' range: each lands in its field, no rule
// applies, and the next Save writes back what the game now holds.
TEST_F(Restore, EveryKeyReachesItsFieldAndOutOfRangeValuesApplyNoRule) {
    // Pairs a stored key with the field it should land in. The pointer leads into the live script,
    // so the same table serves before the load, after it and after the save.
    struct Key {
        const char* name;
        std::int32_t* field;
    };
    scSave& s = save();
    scBag& b = bag();
    // The position in this table decides the value a key gets: 3 for SVname, 4 for SVbluk, up to
    // 36 for IntputFalake. The literal values checked further down depend on it, so a key inserted
    // before IntHalva shifts them.
    const std::vector<Key> keys = {
        {"SVname", &s.SVname},
        {"SVbluk", &s.SVbluk},
        {"SVjak", &s.SVjak},
        {"SVachar", &s.SVachar},
        {"SVtire", &s.SVtire},
        {"SVfalake", &s.SVfalake},
        {"SVbattery", &s.SVbattery},
        {"SVkalonmpty", &s.SVkalonmpty},
        {"SVkalonfull", &s.SVkalonfull},
        {"trigStartVoice", &s.trigStartVoice},
        {"IntPir", &p().pirTalk},
        {"IntBaba", &p().babaTalk},
        {"IntFarman", &p().farmanTalk},
        {"IntHasan", &p().hasanTalk},
        {"IntHalva", &p().halvaTalk},
        {"IntExistKalon", &b.existKalon},
        {"IntExistFullKalon", &b.existFullKalon},
        {"IntExistBluk", &b.existBluk},
        {"IntExistTirGary", &b.existTirGary},
        {"IntExistJackUp", &b.existJackUp},
        {"IntExistMptyTire", &b.existMptyTire},
        {"IntcarHasGos", &s.IntcarHasGos},
        {"IntcarHasBattery", &s.IntcarHasBattery},
        {"IntcarHasTire", &s.IntcarHasTire},
        {"InttakeNaame", &b.takeNaame},
        {"InttakeBluk", &b.takeBluk},
        {"InttakeJak", &b.takeJak},
        {"InttakeAchar", &b.takeAchar},
        {"InttakeTayer", &b.takeTayer},
        {"InttakeFalake", &b.takeFalake},
        {"InttakeBattery", &b.takeBattery},
        {"InttakeKalonmpty", &b.takeKalonmpty},
        {"InttakeKalonfull", &b.takeKalonfull},
        {"IntputFalake", &b.putFalake},
    };
    // Counting starts at 3 because the story records in the rule table below use 1 and 2. Each key
    // gets a different number, so two keys landing in each other's fields would show.
    std::int32_t value = 3;
    for (const Key& k : keys) store(k.name, value++);
    takeTrace();
    load();
    const std::string trace = takeTrace();
    EXPECT_EQ(trace.find(" show "), std::string::npos) << trace;
    EXPECT_EQ(trace.find(" hide "), std::string::npos) << trace;
    value = 3;
    for (const Key& k : keys) EXPECT_EQ(*k.field, value++) << k.name;
    // The talk keys fill a second field in scSave besides the one in scPlayer. IntPir is the
    // eleventh key, so it holds 3 + 10 = 13; IntHalva is the fifteenth and holds 3 + 14 = 17.
    EXPECT_EQ(s.IntPir, 13);
    EXPECT_EQ(s.IntHalva, 17);
    // The three car keys were stored as 24, 25 and 26. Their integer fields take these numbers,
    // but none of them sets the matching flag in the bag.
    EXPECT_FALSE(b.carHasGos || b.carHasBattery || b.carHasTire);

    s.saveGame();
    value = 3;
    for (const Key& k : keys) {
        // The opening trigger's key comes back from Save as 1, not as the 12 that was loaded. The
        // other keys return with their loaded numbers, the car keys too, although the bag's flags
        // are false.
        const std::int32_t held = std::string(k.name) == "trigStartVoice" ? 1 : value;
        EXPECT_EQ(rt().prefs().getInt(k.name), held) << k.name;
        ++value;
    }
}

// Where two rules touch one value, the later rule has the last word.
struct Stored {
    const char* key;
    std::int32_t value;
};
struct Shown {
    const char* object;
    bool shown;
};
// A pointer to member, because the case table is built before any test has a scene; the test
// applies it to its own bag.
struct Holds {
    std::int32_t scBag::*field;
    std::int32_t value;
};
// One story record and what must be left after all rules ran. An object or field that isn't listed
// isn't checked, and an empty list checks nothing of its kind.
struct OrderCase {
    const char* name;
    std::vector<Stored> record;
    std::vector<Shown> objects;
    std::vector<Holds> bag;
};

// GoogleTest finds this by argument-dependent lookup when it reports a parameter. Without it, a
// failing case would be printed as raw bytes instead of its name.
void PrintTo(const OrderCase& c, std::ostream* os) {
    *os << c.name;
}

// Takes WithParamInterface rather than TestWithParam, since Restore already brings the test base
// class and a second one would make it ambiguous.
class RuleOrder : public Restore, public ::testing::WithParamInterface<OrderCase> {};

TEST_P(RuleOrder, LaterRuleWins) {
    const OrderCase& c = GetParam();
    for (const Stored& s : c.record) store(s.key, s.value);
    // Each object starts the other way, so that a rule that did nothing shows.
    for (const Shown& o : c.objects) object(o.object).setActive(!o.shown);
    // The record and the reversed objects must be in place by now, as the restore reads and
    // changes them during this call.
    load();
    for (const Shown& o : c.objects) EXPECT_EQ(object(o.object).activeSelf(), o.shown) << o.object;
    for (const Holds& h : c.bag) EXPECT_EQ(bag().*h.field, h.value);
}

// The cases build on each other. IntExistJackUp alone shows jakOpen and tirUp; with
// IntExistMptyTire added, tirUp is hidden; with IntcarHasTire as well, jakOpen goes too and tirOK
// appears. The wrench count takeAchar stays 1 while one tyre is off, whether the cart's or the
// car's, and drops to 0 only when the record holds both.
INSTANTIATE_TEST_SUITE_P(
    Restore, RuleOrder,
    ::testing::Values(
        OrderCase{"LetterPutOut", {{"IntPir", 1}, {"IntBaba", 1}}, {{"naame", true}}, {}},
        OrderCase{"LetterPutOutAndTaken",
                  {{"IntPir", 1}, {"IntBaba", 1}, {"SVname", 1}, {"InttakeNaame", 1}},
                  {{"naame", false}},
                  {{&scBag::takeNaame, 1}}},
        OrderCase{"CartTyreOff",
                  {{"IntExistTirGary", 1}, {"SVtire", 1}, {"InttakeAchar", 1}},
                  {{"tirGari", false}, {"hidePichGari", true}},
                  {{&scBag::takeTayer, 1}, {&scBag::takeAchar, 1}}},
        OrderCase{"TyreOnTheCar",
                  {{"IntExistTirGary", 1},
                   {"IntExistJackUp", 1},
                   {"IntExistMptyTire", 1},
                   {"IntcarHasTire", 1},
                   {"InttakeJak", 1}},
                  {{"jakOpen", false},
                   {"tirUp", false},
                   {"tirDn", false},
                   {"tirOK", true},
                   {"usePlaceCarTir", false}},
                  {{&scBag::takeTayer, 0}, {&scBag::takeJak, 0}}},
        OrderCase{"CarRaised",
                  {{"IntExistJackUp", 1}},
                  {{"jakOpen", true}, {"tirUp", true}, {"tirDn", false}, {"usePlaceJak", false}},
                  {}},
        OrderCase{"FlatTyreOff",
                  {{"IntExistJackUp", 1}, {"IntExistMptyTire", 1}, {"InttakeAchar", 1}},
                  {{"tirUp", false}, {"pichGrandCar", true}, {"tirOut", true}},
                  {{&scBag::takeAchar, 1}}},
        OrderCase{"BothTyresOffWrenchLeaves",
                  {{"IntExistTirGary", 1}, {"IntExistMptyTire", 1}, {"InttakeAchar", 1}},
                  {},
                  {{&scBag::takeAchar, 0}}},
        OrderCase{"DanceBeforeHasan",
                  {{"IntHalva", 1}},
                  {{"hasanSitModel", true}, {"demoDanceTrig", true}},
                  {}},
        OrderCase{"DanceGoneOnceHasanSpoke",
                  {{"IntHalva", 1}, {"IntHasan", 1}},
                  {{"hasanSitModel", true}, {"demoDanceTrig", false}},
                  {}},
        OrderCase{"TheEndIsOpen",
                  {{"IntHalva", 1}, {"IntHasan", 2}, {"IntFarman", 1}},
                  {{"demoDanceTrig", false},
                   {"houseEndTrig", true},
                   {"pirSit", true},
                   {"pirStand", false}},
                  {}},
        OrderCase{
            "FuelMadeAndOnTheCar",
            {{"IntExistKalon", 1},
             {"IntExistFullKalon", 1},
             {"IntcarHasGos", 1},
             {"InttakeKalonmpty", 1},
             {"InttakeFalake", 1},
             {"InttakeKalonfull", 1}},
            {{"usePlaceKalon", false},
             {"hideKalon", true},
             {"usePlaceFalake", false},
             {"hideFalake", true},
             {"usePlaceGas", false}},
            {{&scBag::takeKalonmpty, 0}, {&scBag::takeFalake, 0}, {&scBag::takeKalonfull, 0}}},
        OrderCase{"ItemsTaken",
                  {{"SVkalonmpty", 1},
                   {"SVkalonfull", 1},
                   {"SVbattery", 1},
                   {"SVfalake", 1},
                   {"SVachar", 1},
                   {"SVjak", 1},
                   {"SVbluk", 1}},
                  {{"kalon", false},
                   {"kalon2", false},
                   {"battery", false},
                   {"light1", false},
                   {"light2", false},
                   {"light3", false},
                   {"falake", false},
                   {"achar", false},
                   {"jak", false},
                   {"Bluk", false}},
                  {}}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(Restore, BatteryTakenSilencesTheHumAndBarsASecondPickUp) {
    store("SVbattery", 1);
    // Stops the test if the hum isn't playing beforehand, because the silence checked after the
    // load would then prove nothing.
    ASSERT_TRUE(object("auElectric").clip()->isPlaying());
    load();
    EXPECT_FALSE(object("auElectric").clip()->isPlaying());
    // Rule 30 of the talk key reads the restored flag.
    p().hasanTalk = 1;
    // Stands in for walking up to the battery. It is set after load(), like hasanTalk above, which
    // the restore writes itself and would otherwise overwrite.
    p().ft->trigNumber = code::battery;
    p().talk();
    EXPECT_EQ(bag().takeBattery, 0);
}

TEST_F(Restore, CarPartsAreOnlyEverSetTrue) {
    store("IntcarHasBattery", 1);
    load();
    EXPECT_TRUE(bag().carHasBattery);
    EXPECT_FALSE(object("usePlaceBattery").activeSelf());
    // The second load finds no such key, as when a story without the battery is loaded in a game
    // that already has it fitted.
    rt().prefs().erase("IntcarHasBattery");
    load();
    EXPECT_TRUE(bag().carHasBattery);
    // The integer follows the record back to 0 while the bag's flag stays true, so the two may
    // disagree after a second load.
    EXPECT_EQ(save().IntcarHasBattery, 0);
}

TEST_F(Restore, OpeningTriggerAlreadyGoneIsSkipped) {
    rt().contactEnter(object("trigStartVoice"), body());
    frames(1);
    // The case needs the object to be really gone, not just hidden, before the record asks the
    // restore to deal with it.
    ASSERT_TRUE(object("trigStartVoice").gone());
    store("trigStartVoice", 1);
    // These two further keys show that the missing trigger doesn't cut the restore short: Bluk
    // must still be hidden and the tyre still fitted.
    store("SVbluk", 1);
    store("IntcarHasTire", 1);
    load();
    EXPECT_EQ(save().trigStartVoice, 1);
    EXPECT_FALSE(object("Bluk").activeSelf());
    EXPECT_TRUE(bag().carHasTire);
    EXPECT_TRUE(object("tirOK").activeSelf());
}

} // namespace
} // namespace village::testing
