// The bag: slots that follow the held flags, the large images, each item's use at its place,
// the repair chains, and the ways the bag opens.

#include "game_fixture.h"
#include "menu/scMenu.h"
#include "player/place_triggers.h"
#include "player/scBag.h"
#include "player/scPlayer.h"
#include "script_fields.h"
#include "state/scSave.h"

namespace village::testing {
namespace {

using Numbers = std::map<std::string, long long>;

// One bag item under its four names: the number on scBag that says whether it is held, the slot
// button in the bag, the large image, and the operation that callOp runs. All four are looked up
// as text at run time, so a misspelt name shows up when a test runs, not when it compiles.
struct Item {
    const char* held;
    const char* slot;
    const char* image;
    const char* select;
};

// The tests that walk all the slots or images loop over this table, so a new row joins them by
// itself. The image order in HideAllHidesTheTenImagesInOrder is written out there on its own, and
// img_nom9 has no row here because no slot opens it; tests that care about it name it themselves.
const Item kItems[] = {
    {"takeNaame", "Bnaame", "img_naame", "selectName"},
    {"takeBluk", "Bbluk", "img_bluk", "selectBluke"},
    {"takeJak", "Bjak", "img_jak", "selectJak"},
    {"takeAchar", "Bachar", "img_achar", "selectAchar"},
    {"takeTayer", "Btayer", "img_tayer", "selectTayer"},
    {"takeFalake", "Bfalake", "img_falake", "selectFalake"},
    {"takeBattery", "Bbattery", "img_battery", "selectBattery"},
    {"takeKalonmpty", "Bkalonmpty", "img_kalonmpty", "selectKalonmpty"},
    {"takeKalonfull", "Bkalonfull", "img_kalonfull", "selectKalonfull"},
};

const Item& item(std::string_view select) {
    for (const Item& i : kItems)
        if (i.select == select) return i;
    // ADD_FAILURE marks the test as failed but lets it run on, so a valid reference must still be
    // returned; the first row serves for that.
    ADD_FAILURE() << "no item for " << select;
    return kItems[0];
}

class BagTest : public GameTest {
protected:
    // Runs before the body of each test, so whatever a test sets up starts one frame into the
    // game.
    BagTest() { frames(1); }
    scBag& bag() { return script<scBag>(); }
    scMenu& menu() { return script<scMenu>(); }
    Clip& clip(const char* name) { return *object(name).clip(); }
    // The front trigger runs into a named object; the body stands in a place volume.
    void atFront(const char* name) { rt().contactEnter(front(), object(name)); }
    // The volume comes first and the body second, the other way round from atFront, where the
    // trigger belongs to the player and the named object is what it touches.
    void inPlace(const char* volume) { rt().contactEnter(object(volume), body()); }
    // The key is down for exactly one frame. No frame runs after the release, so a test that
    // presses the same key twice runs a frame in between for the game to see it up.
    void press(Key k) {
        rt().input().setHeld(k, true);
        frames(1);
        rt().input().setHeld(k, false);
    }
    // Goes through the slot's button as a player would, so the bag must be open and the slot
    // shown. A failed ASSERT_TRUE leaves only this helper: the operation is skipped, the test is
    // marked failed and the caller carries on.
    void click(const char* slot) {
        Object& o = object(slot);
        ASSERT_TRUE(o.activeInHierarchy()) << slot << " cannot be clicked";
        o.button()->operation(*o.button()->target);
    }
    // Every number the bag's uses can change, on the bag, the save script and the two place
    // volumes whose codes a use clears.
    Numbers state() {
        // Keys take the form class, dot, field, such as scBag.takeJak. That is also the form set()
        // splits, so a case can use the same spelling for what it sets and for what it expects to
        // change.
        Numbers all;
        for (std::string_view cls : {"scBag", "scSave", "scUpfalake", "scTrigJak"})
            for (auto& [k, v] : numbers(*scene().script(cls))) all[std::string(cls) + "." + k] = v;
        return all;
    }
    // Keeps the new value of each number that differs, not the difference: takeJak going from 1 to
    // 0 gives scBag.takeJak with 0. A number written again with the value it already had does not
    // appear. Both maps must come from state(), since before.at throws on a key it lacks.
    static Numbers changes(const Numbers& before, const Numbers& after) {
        Numbers out;
        for (auto& [k, v] : after)
            if (before.at(k) != v) out[k] = v;
        return out;
    }
    // Splits at the first dot: scBag.existBluk becomes the script scBag and its field existBluk.
    // The path must contain a dot.
    void set(const std::string& path, long long v) {
        const auto dot = path.find('.');
        setNumber(*scene().script(path.substr(0, dot)), path.substr(dot + 1), v);
    }
};

// ---- Slots and images

TEST_F(BagTest, SlotsStartHiddenAndFollowOnlyTheValuesZeroAndOne) {
    for (const Item& i : kItems) EXPECT_FALSE(object(i.slot).activeSelf()) << i.slot;
    struct Case {
        long long held;
        bool shownBefore, shownAfter;
    };
    // A held value of 1 shows the slot and 0 hides it; any other value must leave the slot as it
    // was. That is why 2 and -1 are tried from both starting states: from hidden alone, a slot
    // left untouched could not be told from one that was hidden.
    const Case cases[] = {{1, false, true},  {1, true, true},   {0, true, false},
                          {0, false, false}, {2, true, true},   {2, false, false},
                          {-1, true, true},  {-1, false, false}};
    for (const Item& i : kItems)
        for (const Case& c : cases) {
            object(i.slot).setActive(c.shownBefore);
            setNumber(bag(), i.held, c.held);
            bag().checkBage();
            EXPECT_EQ(object(i.slot).activeSelf(), c.shownAfter)
                << i.slot << " held " << c.held << " shown before " << c.shownBefore;
        }
}

// No use place is touched here, so each click shows an image and leaves the bag open for the next
// slot. Flags set in earlier rounds stay at 1, which does no harm because the check is on images,
// not slots.
TEST_F(BagTest, EachSlotShowsOnlyItsOwnImage) {
    menu().btnOpenBag();
    for (const Item& i : kItems) {
        setNumber(bag(), i.held, 1);
        // The bag was opened before this flag was set, so the slot has to be refreshed now;
        // otherwise it would still be hidden and click would refuse it.
        bag().checkBage();
        // Every image is switched on first, so an image found hidden afterwards was hidden by the
        // click and not simply never shown.
        for (const Item& j : kItems) object(j.image).show();
        object("img_nom9").show();
        click(i.slot);
        // Both references point into kItems, so comparing addresses is enough to tell whether the
        // image belongs to the clicked slot.
        for (const Item& j : kItems)
            EXPECT_EQ(object(j.image).activeSelf(), &i == &j) << i.slot << " " << j.image;
        EXPECT_FALSE(object("img_nom9").activeSelf());
    }
}

TEST_F(BagTest, HideAllHidesTheTenImagesInOrder) {
    for (const Item& i : kItems) object(i.image).show();
    object("img_nom9").show();
    // Drops the lines written by the show calls above, so that the list below holds the effects of
    // hideAllBageImage alone.
    takeTrace();
    bag().hideAllBageImage();
    EXPECT_EQ(effects(takeTrace()),
              (std::vector<std::string>{"hide img_naame", "hide img_bluk", "hide img_jak",
                                        "hide img_achar", "hide img_tayer", "hide img_falake",
                                        "hide img_battery", "hide img_kalonmpty",
                                        "hide img_kalonfull", "hide img_nom9"}));
}

// ---- Each use at its place: the steps in order and the flags they leave

struct UseCase {
    const char* name;
    const char* select;
    const char* front; // the object the front trigger touches, or nullptr
    const char* place; // the place volume the body stands in, or nullptr
    Numbers before;    // set before the bag opens
    // Objects switched on by hand because the step that would have shown them is not run in this
    // case. The jack's use shows tirUp and jakOpen; the wrench at the car starts from the first
    // and the tyre from the second.
    std::vector<const char*> shown;
    std::vector<std::string> steps;
    // The full list of numbers that end up different. It is compared for equality with changes(),
    // so one flag too many fails the case just as a missing one does.
    Numbers changes;
};
// GoogleTest finds this overload through the type's namespace and prints the case's name in
// failure messages in place of the struct's raw bytes. It has to stay in the same namespace as
// UseCase.
void PrintTo(const UseCase& c, std::ostream* os) {
    *os << c.name;
}

class Use : public BagTest, public ::testing::WithParamInterface<UseCase> {};

// The order of the set-up matters. The held flag and the conditions are in place before the bag
// opens, the contacts come next, and the snapshot is taken last. Standing in a place volume gives
// its trigNumber a code, and the jack and valve wheel cases expect the use to set it back to 0; a
// snapshot taken before the contact would not show that as a change.
TEST_P(Use, RunsItsStepsInOrderAndClosesTheBag) {
    const UseCase& c = GetParam();
    const Item& it = item(c.select);
    setNumber(bag(), it.held, 1);
    for (auto& [path, v] : c.before) set(path, v);
    for (const char* o : c.shown) object(o).show();
    menu().btnOpenBag();
    if (c.front) atFront(c.front);
    if (c.place) inPlace(c.place);
    const Numbers before = state();
    // Opening the bag and making contact may have written lines of their own; taking the trace
    // here leaves just the steps of the use.
    takeTrace();
    callOp(bag(), c.select);
    EXPECT_EQ(effects(takeTrace(), {"anim"}), c.steps);
    EXPECT_EQ(changes(before, state()), c.changes);
    EXPECT_FALSE(object("Bag").activeSelf());
    EXPECT_FALSE(object(it.image).activeSelf());
}

const std::vector<std::string> kHand = {"show cantDoo", "lock",
                                        "fire RigidBodyFPSController isTek"};
// The lowered-hand variant, expected for the block, the jack, the wrench and the tyre; the valve
// wheel, the battery and both cans expect kHand. The two differ only in the animator trigger that
// is fired.
const std::vector<std::string> kHandDown = {"show cantDoo", "lock",
                                            "fire RigidBodyFPSController isDnTek"};

// Lays the lists end to end in the order given, which lets a case put the three hand lines where
// they belong. For the jack they follow its image at once, giving 1 + 3 + 7 = 11 lines; in the
// other cases they come after the bag is hidden.
std::vector<std::string> join(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> out;
    for (auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// The wrench has two jobs, and its flag takeAchar drops to 0 only with the second. At the cart it
// needs existBluk and sets existTirGary; at the car it needs existJackUp and sets existMptyTire.
// Each case ending in Last sets the other job's flag beforehand and so expects takeAchar to become
// 0, while its partner case leaves that flag unset and expects the wrench to stay in the bag.
INSTANTIATE_TEST_SUITE_P(
    AtTheirPlaces, Use,
    ::testing::Values(
        UseCase{"Block",
                "selectBluke",
                "usePlaceBluk",
                nullptr,
                {},
                {},
                join({{"show img_bluk", "hide usePlaceBluk", "show hideBluk", "hide img_bluk",
                       "hide Bag"},
                      kHandDown,
                      {"play auTaek"}}),
                {{"scBag.takeBluk", 0}, {"scBag.existBluk", 1}}},
        UseCase{"Jack",
                "selectJak",
                nullptr,
                "trigJak",
                {},
                {},
                join({{"show img_jak"},
                      kHandDown,
                      {"show jakOpen", "hide usePlaceJak", "show tirUp", "hide tirDn",
                       "hide img_jak", "hide Bag", "play auJak"}}),
                {{"scBag.takeJak", 0}, {"scBag.existJackUp", 1}, {"scTrigJak.trigNumber", 0}}},
        UseCase{"WrenchTakesTheCartWheel",
                "selectAchar",
                "tirGari",
                nullptr,
                {{"scBag.existBluk", 1}},
                {},
                join({{"show img_achar", "hide tirGari", "show hidePichGari", "hide img_achar",
                       "hide Bag"},
                      kHandDown,
                      {"play auTir"}}),
                {{"scBag.takeTayer", 1}, {"scSave.SVtire", 1}, {"scBag.existTirGary", 1}}},
        UseCase{"WrenchTakesTheCartWheelLast",
                "selectAchar",
                "tirGari",
                nullptr,
                {{"scBag.existBluk", 1}, {"scBag.existMptyTire", 1}},
                {},
                join({{"show img_achar", "hide tirGari", "show hidePichGari", "hide img_achar",
                       "hide Bag"},
                      kHandDown,
                      {"play auTir"}}),
                {{"scBag.takeTayer", 1},
                 {"scSave.SVtire", 1},
                 {"scBag.existTirGary", 1},
                 {"scBag.takeAchar", 0}}},
        UseCase{"WrenchTakesTheFlatWheel",
                "selectAchar",
                "carFixTir",
                nullptr,
                {{"scBag.existJackUp", 1}},
                {"tirUp"},
                join({{"show img_achar", "hide tirUp", "show pichGrandCar", "show tirOut",
                       "hide img_achar", "hide Bag"},
                      kHandDown,
                      {"play auTir"}}),
                {{"scBag.existMptyTire", 1}}},
        UseCase{"WrenchTakesTheFlatWheelLast",
                "selectAchar",
                "carFixTir",
                nullptr,
                {{"scBag.existJackUp", 1}, {"scBag.existTirGary", 1}},
                {"tirUp"},
                join({{"show img_achar", "hide tirUp", "show pichGrandCar", "show tirOut",
                       "hide img_achar", "hide Bag"},
                      kHandDown,
                      {"play auTir"}}),
                {{"scBag.existMptyTire", 1}, {"scBag.takeAchar", 0}}},
        UseCase{"Tyre",
                "selectTayer",
                "carFixTir",
                nullptr,
                {{"scBag.existMptyTire", 1}},
                {"jakOpen"},
                join({{"show img_tayer", "hide usePlaceCarTir", "hide jakOpen", "show tirOK",
                       "hide img_tayer", "hide Bag"},
                      kHandDown,
                      {"play auTir", "play auT26"}}),
                {{"scBag.takeTayer", 0}, {"scBag.carHasTire", 1}}},
        UseCase{"ValveWheel",
                "selectFalake",
                nullptr,
                "trigUpfalake",
                {{"scBag.existKalon", 1}},
                {},
                join({{"show img_falake", "hide usePlaceFalake", "show hideFalake",
                       "hide img_falake", "hide Bag"},
                      kHand,
                      {"play auGasinKalon"}}),
                {{"scBag.takeFalake", 0},
                 {"scBag.putFalake", 1},
                 {"scBag.existFullKalon", 1},
                 {"scUpfalake.trigNumber", 0}}},
        UseCase{"Battery",
                "selectBattery",
                "usePlaceBattery",
                nullptr,
                {},
                {},
                join({{"show img_battery", "hide usePlaceBattery", "hide img_battery", "hide Bag"},
                      kHand,
                      {"play auTaek", "play auT27"}}),
                {{"scBag.takeBattery", 0}, {"scBag.carHasBattery", 1}}},
        UseCase{"EmptyCan",
                "selectKalonmpty",
                "usePlaceKalon",
                nullptr,
                {},
                {},
                join({{"show img_kalonmpty", "hide usePlaceKalon", "show hideKalon",
                       "hide img_kalonmpty", "hide Bag"},
                      kHand,
                      {"play auTaek"}}),
                {{"scBag.takeKalonmpty", 0}, {"scBag.existKalon", 1}}},
        UseCase{"FullCan",
                "selectKalonfull",
                "usePlaceGas",
                nullptr,
                {},
                {},
                join({{"show img_kalonfull", "hide usePlaceGas", "hide img_kalonfull", "hide Bag"},
                      kHand,
                      {"play auGasinCar", "play auT25"}}),
                {{"scBag.takeKalonfull", 0}, {"scBag.carHasGos", 1}}}),
    [](const auto& p) { return std::string(p.param.name); });

struct VoiceCase {
    const char* select;
    const char* front;
    Numbers before;
    // The clip expected when Language is 1; the next field is the one for Language 2.
    const char* first;
    const char* second;
};
void PrintTo(const VoiceCase& c, std::ostream* os) {
    *os << c.select;
}

class UseVoice : public BagTest, public ::testing::WithParamInterface<VoiceCase> {};

// All three languages run in one test on the same game. A use clears its held flag, so the flag
// and the conditions are set again in each round. Language 0 must play neither line, unlike Zumi's
// clip machine, where every language but 1 takes the second set.
TEST_P(UseVoice, PlaysTheLineOfTheChosenSetOnly) {
    const VoiceCase& c = GetParam();
    for (int language : {1, 2, 0}) {
        script<scPlayer>().Language = language;
        setNumber(bag(), item(c.select).held, 1);
        for (auto& [path, v] : c.before) set(path, v);
        atFront(c.front);
        // Start counts keep adding up over the rounds, so each round compares with the counts it
        // began with.
        const int first = clip(c.first).starts(), second = clip(c.second).starts();
        callOp(bag(), c.select);
        EXPECT_EQ(clip(c.first).starts() - first, language == 1 ? 1 : 0) << language;
        EXPECT_EQ(clip(c.second).starts() - second, language == 2 ? 1 : 0) << language;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Lines, UseVoice,
    ::testing::Values(
        VoiceCase{"selectTayer", "carFixTir", {{"scBag.existMptyTire", 1}}, "auT26", "auaT26"},
        VoiceCase{"selectBattery", "usePlaceBattery", {}, "auT27", "auaT27"},
        VoiceCase{"selectKalonfull", "usePlaceGas", {}, "auT25", "auaT25"}),
    [](const auto& p) { return std::string(p.param.select); });

// ---- Away from the use place, or with its condition unmet: only the image

struct AwayCase {
    // There are no fields for expected steps or changes, since the outcome is the same for every
    // row: one line showing the item's image, no number changed, and the bag still open.
    const char* name;
    const char* select;
    const char* front;
    const char* place;
    Numbers before;
};
void PrintTo(const AwayCase& c, std::ostream* os) {
    *os << c.name;
}

class Away : public BagTest, public ::testing::WithParamInterface<AwayCase> {};

TEST_P(Away, OnlyShowsTheImageAndTheBagStaysOpen) {
    const AwayCase& c = GetParam();
    setNumber(bag(), item(c.select).held, 1);
    for (auto& [path, v] : c.before) set(path, v);
    menu().btnOpenBag();
    if (c.front) atFront(c.front);
    if (c.place) inPlace(c.place);
    // Taken after the contacts, so a code set by entering a place volume is not mistaken for an
    // effect of the use.
    const Numbers before = state();
    takeTrace();
    callOp(bag(), c.select);
    EXPECT_EQ(effects(takeTrace()),
              std::vector<std::string>{std::string("show ") + item(c.select).image});
    EXPECT_EQ(changes(before, state()), Numbers{});
    EXPECT_TRUE(object("Bag").activeSelf());
}

// Rows are built so that one thing stands in the way. WrenchNowhere, TyreNowhere and
// ValveWheelNowhere set the condition flag, leaving the missing place as the only obstacle; the
// rows named Without or Before have the right place but lack the flag. The letter has no use at
// all, so any place will do for it.
INSTANTIATE_TEST_SUITE_P(
    Places, Away,
    ::testing::Values(
        AwayCase{"LetterAnywhere", "selectName", "usePlaceKalon", nullptr, {}},
        AwayCase{"BlockNowhere", "selectBluke", nullptr, nullptr, {}},
        AwayCase{"BlockAtTheCart", "selectBluke", "tirGari", nullptr, {}},
        AwayCase{"JackNowhere", "selectJak", nullptr, nullptr, {}},
        // The jack asks the place volume; the front trigger's code 25 is not enough.
        AwayCase{"JackOnlyTouchingItsPlace", "selectJak", "usePlaceJak", nullptr, {}},
        AwayCase{"WrenchNowhere", "selectAchar", nullptr, nullptr, {{"scBag.existBluk", 1}}},
        AwayCase{"WrenchAtTheCartWithoutTheBlock", "selectAchar", "tirGari", nullptr, {}},
        AwayCase{"WrenchAtTheCartOnceOnly",
                 "selectAchar",
                 "tirGari",
                 nullptr,
                 {{"scBag.existBluk", 1}, {"scBag.existTirGary", 1}}},
        AwayCase{"WrenchAtTheCarWithoutTheJack", "selectAchar", "carFixTir", nullptr, {}},
        AwayCase{"TyreNowhere", "selectTayer", nullptr, nullptr, {{"scBag.existMptyTire", 1}}},
        AwayCase{"TyreBeforeTheFlatWheelIsOff", "selectTayer", "carFixTir", nullptr, {}},
        AwayCase{"ValveWheelNowhere", "selectFalake", nullptr, nullptr, {{"scBag.existKalon", 1}}},
        AwayCase{"ValveWheelBeforeTheCan", "selectFalake", nullptr, "trigUpfalake", {}},
        AwayCase{"ValveWheelOnlyTouchingItsPlace",
                 "selectFalake",
                 "usePlaceFalake",
                 nullptr,
                 {{"scBag.existKalon", 1}}},
        AwayCase{"BatteryNowhere", "selectBattery", nullptr, nullptr, {}},
        AwayCase{"BatteryAtItsBox", "selectBattery", "boxBk", nullptr, {}},
        AwayCase{"EmptyCanNowhere", "selectKalonmpty", nullptr, nullptr, {}},
        AwayCase{"EmptyCanAtTheCar", "selectKalonmpty", "usePlaceGas", nullptr, {}},
        AwayCase{"FullCanNowhere", "selectKalonfull", nullptr, nullptr, {}},
        AwayCase{"FullCanAtTheTap", "selectKalonfull", "usePlaceKalon", nullptr, {}}),
    [](const auto& p) { return std::string(p.param.name); });

// The first use sets existMptyTire, but the cart's wheel is still on, so takeAchar stays 1 and the
// wrench can be used again. The contact with carFixTir is never ended and holds for both uses. At
// the car a repeat runs the whole sequence once more, whereas WrenchAtTheCartOnceOnly expects a
// repeat at the cart to show just the image.
TEST_F(BagTest, WrenchAgainAtTheRaisedCarRepeatsItsStepsButNoFlag) {
    setNumber(bag(), "takeAchar", 1);
    bag().existJackUp = 1;
    atFront("carFixTir");
    menu().btnOpenBag();
    bag().selectAchar();
    seconds(3.1); // the hand lock is over
    // Taken after the first use, so existMptyTire is already 1 and the repeat must leave every
    // number alone.
    const Numbers before = state();
    menu().btnOpenBag();
    bag().selectAchar();
    EXPECT_EQ(changes(before, state()), Numbers{});
    EXPECT_EQ(clip("auTir").starts(), 2);
    EXPECT_EQ(body().animator()->fires("isDnTek"), 2);
    EXPECT_FALSE(object("Bag").activeSelf());
    // The first lock ran out during the 3.1 seconds above, so a stopped player here means the
    // second use locked the hands anew.
    EXPECT_TRUE(script<scPlayer>()._fps->stopMove);
}

// ---- The repair chains, walked through the slot buttons

struct ChainStep {
    const char* give;  // a held flag the dispatcher's pick-up sets to 1 first, or nullptr
    const char* front; // what the front trigger touches, or nullptr
    const char* place; // the place volume the body stands in, or nullptr
    // The slot button that is clicked, not the name of a select operation as in UseCase; a chain
    // therefore also proves that the slot is visible when its step comes.
    const char* slot;
    Numbers changes;
};

struct Chain {
    const char* name;
    std::vector<ChainStep> steps;
    // These are checked once, after the last step. They may name objects that an earlier step
    // showed and a later one hid again, such as tirUp.
    std::vector<const char*> shown, hidden; // at the end
};
void PrintTo(const Chain& c, std::ostream* os) {
    *os << c.name;
}

class Repair : public BagTest, public ::testing::WithParamInterface<Chain> {};

// Unlike the Use cases, the steps share one game, so each relies on the flags its predecessors
// left behind, and no condition is set by hand.
TEST_P(Repair, EachStepSetsItsFlagsAndNothingElse) {
    int n = 0;
    for (const ChainStep& s : GetParam().steps) {
        ++n;
        // Must come before the bag opens, because opening is what refreshes the slots from the
        // flags and click needs the slot to be shown.
        if (s.give) setNumber(bag(), s.give, 1);
        menu().btnOpenBag();
        if (s.front) atFront(s.front);
        if (s.place) inPlace(s.place);
        const Numbers before = state();
        click(s.slot);
        EXPECT_EQ(changes(before, state()), s.changes) << "step " << n << " " << s.slot;
        EXPECT_FALSE(object("Bag").activeSelf()) << "step " << n;
        // Ends this step's contact so that the next step is judged by its own place alone.
        if (s.front) rt().contactExit(front(), object(s.front));
        if (s.place) rt().contactExit(object(s.place), body());
        seconds(3.1); // the hand lock
    }
    for (const char* o : GetParam().shown) EXPECT_TRUE(object(o).activeSelf()) << o;
    for (const char* o : GetParam().hidden) EXPECT_FALSE(object(o).activeSelf()) << o;
    // Every item used is gone from the bag the next time it opens.
    menu().btnOpenBag();
    // Testing for exactly 1 matches the slot rule, and the steps leave the held flags at 0 or 1.
    // The check covers all nine items, so a slot shown for something never picked up fails as
    // well.
    for (const Item& i : kItems)
        EXPECT_EQ(object(i.slot).activeSelf(), number(bag(), i.held) == 1) << i.slot;
}

// The tyre chain is walked in both orders because the wrench may take either wheel first. With the
// cart first, takeAchar survives the cart step and drops to 0 at the car; with the car first it is
// the reverse. A null give means the item is already held: the wrench from its first job, or the
// tyre, which the cart step hands over by setting takeTayer.
INSTANTIATE_TEST_SUITE_P(
    Chains, Repair,
    ::testing::Values(
        Chain{"Fuel",
              {{"takeKalonmpty",
                "usePlaceKalon",
                nullptr,
                "Bkalonmpty",
                {{"scBag.takeKalonmpty", 0}, {"scBag.existKalon", 1}}},
               {"takeFalake",
                nullptr,
                "trigUpfalake",
                "Bfalake",
                {{"scBag.takeFalake", 0},
                 {"scBag.putFalake", 1},
                 {"scBag.existFullKalon", 1},
                 {"scUpfalake.trigNumber", 0}}},
               {"takeKalonfull",
                "usePlaceGas",
                nullptr,
                "Bkalonfull",
                {{"scBag.takeKalonfull", 0}, {"scBag.carHasGos", 1}}}},
              {"hideKalon", "hideFalake"},
              {"usePlaceKalon", "usePlaceFalake", "usePlaceGas"}},
        Chain{"TyreCartWheelFirst",
              {{"takeBluk",
                "usePlaceBluk",
                nullptr,
                "Bbluk",
                {{"scBag.takeBluk", 0}, {"scBag.existBluk", 1}}},
               {"takeAchar",
                "tirGari",
                nullptr,
                "Bachar",
                {{"scBag.takeTayer", 1}, {"scSave.SVtire", 1}, {"scBag.existTirGary", 1}}},
               {"takeJak",
                nullptr,
                "trigJak",
                "Bjak",
                {{"scBag.takeJak", 0}, {"scBag.existJackUp", 1}, {"scTrigJak.trigNumber", 0}}},
               {nullptr,
                "carFixTir",
                nullptr,
                "Bachar",
                {{"scBag.existMptyTire", 1}, {"scBag.takeAchar", 0}}},
               {nullptr,
                "carFixTir",
                nullptr,
                "Btayer",
                {{"scBag.takeTayer", 0}, {"scBag.carHasTire", 1}}}},
              {"hideBluk", "hidePichGari", "pichGrandCar", "tirOut", "tirOK"},
              {"usePlaceBluk", "tirGari", "usePlaceJak", "usePlaceCarTir", "jakOpen", "tirUp",
               "tirDn"}},
        Chain{"TyreCarWheelFirst",
              {{"takeBluk",
                "usePlaceBluk",
                nullptr,
                "Bbluk",
                {{"scBag.takeBluk", 0}, {"scBag.existBluk", 1}}},
               {"takeJak",
                nullptr,
                "trigJak",
                "Bjak",
                {{"scBag.takeJak", 0}, {"scBag.existJackUp", 1}, {"scTrigJak.trigNumber", 0}}},
               {"takeAchar", "carFixTir", nullptr, "Bachar", {{"scBag.existMptyTire", 1}}},
               {nullptr,
                "tirGari",
                nullptr,
                "Bachar",
                {{"scBag.takeTayer", 1},
                 {"scSave.SVtire", 1},
                 {"scBag.existTirGary", 1},
                 {"scBag.takeAchar", 0}}},
               {nullptr,
                "carFixTir",
                nullptr,
                "Btayer",
                {{"scBag.takeTayer", 0}, {"scBag.carHasTire", 1}}}},
              {"tirOK", "tirOut"},
              {"jakOpen", "tirUp", "tirDn"}},
        Chain{"Battery",
              {{"takeBattery",
                "usePlaceBattery",
                nullptr,
                "Bbattery",
                {{"scBag.takeBattery", 0}, {"scBag.carHasBattery", 1}}}},
              {},
              {"usePlaceBattery"}}),
    [](const auto& p) { return std::string(p.param.name); });

// ---- Opening and closing

TEST_F(BagTest, KeyBOpensRefreshedWithItsSoundAndCloses) {
    object("panelMainMenu").hide(); // in the story
    bag().takeJak = 1;
    press(Key::B);
    EXPECT_TRUE(object("Bag").activeSelf());
    EXPECT_TRUE(object("Bjak").activeSelf());
    EXPECT_EQ(clip("auBag").starts(), 1);
    // Pressed again while open, it closes the bag; the next press opens it refreshed.
    frames(1);
    press(Key::B);
    EXPECT_FALSE(object("Bag").activeSelf());
    // The flags change while the bag is closed, so the slots keep their old state until the next
    // opening refreshes them. Swapping one item for another checks both directions at once: Bjak
    // must go and Bbattery must appear.
    bag().takeJak = 0;
    bag().takeBattery = 1;
    frames(1);
    press(Key::B);
    EXPECT_FALSE(object("Bjak").activeSelf());
    EXPECT_TRUE(object("Bbattery").activeSelf());
    // Three presses but two sounds: opening plays auBag and closing does not.
    EXPECT_EQ(clip("auBag").starts(), 2);
}

// The button and the B key both refresh the slots before showing the bag; the sound belongs to the
// key alone.
TEST_F(BagTest, OpenButtonRefreshesAndShowsWithoutASound) {
    bag().takeKalonfull = 1;
    menu().btnOpenBag();
    EXPECT_TRUE(object("Bag").activeSelf());
    EXPECT_TRUE(object("Bkalonfull").activeSelf());
    EXPECT_EQ(clip("auBag").starts(), 0);
}

TEST_F(BagTest, CloseButtonHidesTheImagesAndTheBag) {
    bag().takeKalonfull = 1;
    menu().btnOpenBag();
    // The front trigger touches nothing, so this shows the can's image and leaves the bag open,
    // which gives btnCloseBag both an image and the bag to hide.
    bag().selectKalonfull();
    object("img_nom9").show();
    menu().btnCloseBag();
    EXPECT_FALSE(object("Bag").activeSelf());
    EXPECT_FALSE(object("img_kalonfull").activeSelf());
    EXPECT_FALSE(object("img_nom9").activeSelf());
}

} // namespace
} // namespace village::testing
