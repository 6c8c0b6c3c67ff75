// The quest conversations and the side lines: when each line starts, which camera is on
// screen, who talks, what the props do, and when the story counter moves; in both voice sets.

#include "game_fixture.h"
#include "player/interaction_codes.h"
#include "player/scBag.h"
#include "player/scFrontTest.h"
#include "player/scPlayer.h"

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace village::testing {
namespace {

// Plays villager conversations frame by frame and checks voice clips, cameras, props, the player
// lock and the story counters against tables of times. Times count from the frame in which the
// talk key goes down, which talkAt returns and runTo takes. Conversation runs each table row in
// two language settings, looking one frame before an event and again on it. Silent covers requests
// that must start nothing, and the tests at the end cover language switches, repeated requests and
// the cool-down. Story state is written straight into the player and bag scripts, so it has to be
// in place before talkAt.
class Story : public GameTest {
protected:
    Story() { frames(1); }
    scPlayer& p() { return script<scPlayer>(); }
    scBag& bag() { return script<scBag>(); }
    Clip& clip(const std::string& name) { return *object(name).clip(); }
    Animator& anim(const char* name) { return *object(name).animator(); }
    bool locked() { return p()._fps->stopMove; }

    // The talk key at the villager with this interaction code, and the frame in which it goes
    // up again; returns the time of the press.
    Time talkAt(std::int32_t code) {
        // The code is written directly, so no test has to walk the player up to a villager.
        p().ft->trigNumber = code;
        rt().input().setHeld(Key::T, true);
        frames(1);
        // Read before the release frame, so on return the clock is already one frame past this
        // value. The release makes the next talkAt a new press.
        const Time pressed = rt().now();
        rt().input().setHeld(Key::T, false);
        frames(1);
        return pressed;
    }
    // Runs frames until the clock reads t0 + at.
    void runTo(Time t0, double at) {
        while (rt().now() < t0 + fromSeconds(at)) frames(1);
    }
    // Adds the starts of both voice sets, so 0 proves that the line was spoken in neither.
    int voiceStarts(const char* tag) {
        return clip(std::string("au") + tag).starts() + clip(std::string("aua") + tag).starts();
    }
};

// Story state before a request. Rows name only the fields that differ from these defaults, and
// designated initializers must keep the declaration order.
struct Counters {
    std::int32_t pir = 0, baba = 0, farman = 0, halva = 0, hasan = 0;
    bool letter = false; // the letter in the bag
    bool car = false;    // all three parts on the car
};

// What must hold when a moment of the conversation is reached. A null line means only the camera
// and the talker are checked, as when timer2 cuts back to camTalk at 8.5 s. A null talking expects
// all four villager animators to be still.
struct Beat {
    double at;
    const char* line;             // the voice line that starts, or none
    const char* camera;           // the camera on screen from then on
    const char* talking;          // the villager animator whose "isTalk" is true, or none
    const char* single = nullptr; // a clip that plays whatever the language
};

// A prop that flips its active state at a given time. It is checked one frame earlier in the
// opposite state, so a row may only list real flips.
struct Change {
    double at;
    const char* object;
    bool shown;
};

struct ConversationCase {
    const char* name;
    std::int32_t code;
    Counters before;
    std::vector<Beat> beats;
    std::vector<Change> changes;
    // When the player is released and the counter moves. No beat or change may come later, since
    // the final checks run at the last listed time, and beats must come earlier because each
    // expects the lock.
    double end;
    // A pointer to member lets one test body read whichever counter the row moves.
    std::int32_t scPlayer::*counter = nullptr; // none for a side line
    std::int32_t after = 0;
};

// GoogleTest finds this by argument-dependent lookup and names the row in failure messages instead
// of dumping its bytes.
void PrintTo(const ConversationCase& c, std::ostream* os) {
    *os << c.name;
}
// The animators checked at each beat. Beats with Hasan's lines name none of them, so all four must
// then be false.
const char* const kVillagers[] = {"pAnim", "bAnim", "fAnim", "hlAnim"};

class Conversation : public Story,
                     public ::testing::WithParamInterface<std::tuple<ConversationCase, int>> {
protected:
    void setUp(const Counters& c) {
        p().pirTalk = c.pir;
        p().babaTalk = c.baba;
        p().farmanTalk = c.farman;
        p().halvaTalk = c.halva;
        p().hasanTalk = c.hasan;
        bag().takeNaame = c.letter ? 1 : 0;
        // The three parts go on together here; SilentCase sets them one by one.
        bag().carHasGos = bag().carHasBattery = bag().carHasTire = c.car;
    }
    // Packs the five counters into decimal digits so that one comparison covers them all: 2, 1, 1,
    // 1, 0 gives 21110. This stays unambiguous while each counter is below 10.
    std::int32_t counters() {
        const scPlayer& pl = p();
        return pl.pirTalk * 10000 + pl.babaTalk * 1000 + pl.farmanTalk * 100 + pl.halvaTalk * 10 +
               pl.hasanTalk;
    }
};

// Visits each distinct time of the row in order. One frame before it the event must not have
// happened; on the frame itself it must have.
TEST_P(Conversation, LinesCamerasPropsAndCounterOnTime) {
    const auto& [c, language] = GetParam();
    setUp(c.before);
    p().Language = language;
    const char* set = language == 1 ? "au" : "aua";
    const char* other = language == 1 ? "aua" : "au";
    // Each prop starts the other way from its first change.
    std::set<std::string> seen;
    // Only the first change of an object sets its starting state. camNaame in timer2 starts
    // hidden, is shown at 14.5 s and hidden again at 16.5 s, so the second entry needs no
    // preparation.
    for (const Change& ch : c.changes)
        if (seen.insert(ch.object).second) object(ch.object).setActive(!ch.shown);
    const std::int32_t before = c.counter ? p().*c.counter : 0;
    const std::int32_t all = counters(); // a side line changes none

    // Seeded with the end, so the end is visited even when no prop changes there. Sorting puts
    // equal times side by side for unique; exact comparison works because these are copies of the
    // table's own values.
    std::vector<double> times{c.end};
    for (const Beat& b : c.beats) times.push_back(b.at);
    for (const Change& ch : c.changes) times.push_back(ch.at);
    std::sort(times.begin(), times.end());
    times.erase(std::unique(times.begin(), times.end()), times.end());

    // The clock now reads one frame past the press, so events at 0 are checked right after the
    // release frame, with no look beforehand.
    const Time t0 = talkAt(c.code);
    for (double at : times) {
        SCOPED_TRACE(::testing::Message() << "at " << at << " s");
        if (at > 0) {
            // A frame is 0.02 s. For an event at 4.5 s this stops at 4.48 s, and the single frame
            // below lands on 4.5 s.
            runTo(t0, at - 0.02);
            for (const Beat& b : c.beats)
                if (b.at == at && b.line) {
                    // Counts starts in both sets, so a line may appear only once in a row.
                    EXPECT_EQ(voiceStarts(b.line), 0) << b.line << " early";
                }
            for (const Change& ch : c.changes)
                if (ch.at == at) {
                    EXPECT_NE(object(ch.object).activeSelf(), ch.shown) << ch.object;
                }
            if (at == c.end) {
                // The lock has to last through the frame before the end; the check after the loop
                // wants it gone one frame later.
                EXPECT_TRUE(locked());
                if (c.counter) {
                    EXPECT_EQ(p().*c.counter, before) << "the counter moves early";
                }
            }
            frames(1);
        }
        for (const Beat& b : c.beats) {
            if (b.at != at) continue;
            if (b.line) {
                EXPECT_TRUE(clip(std::string(set) + b.line).isPlaying()) << b.line;
                // The line must come from the chosen set alone, not from both at once.
                EXPECT_EQ(clip(std::string(other) + b.line).starts(), 0) << b.line;
            }
            if (b.single) {
                EXPECT_TRUE(clip(b.single).isPlaying()) << b.single;
            }
            EXPECT_EQ(scene().screenCamera(), &object(b.camera));
            // Compares all four animators, so a villager who keeps gesturing after his line fails
            // at the next beat.
            for (const char* v : kVillagers)
                EXPECT_EQ(anim(v).getBool("isTalk"), b.talking && std::string(b.talking) == v) << v;
            EXPECT_TRUE(locked());
        }
        for (const Change& ch : c.changes)
            if (ch.at == at) {
                EXPECT_EQ(object(ch.object).activeSelf(), ch.shown) << ch.object;
            }
    }
    // The last time visited was the end, so these checks see the very frame in which the
    // conversation closes.
    EXPECT_FALSE(locked());
    EXPECT_FALSE(object("cantDoo").activeSelf());
    EXPECT_EQ(scene().screenCamera(), &object("camMain"));
    for (const char* v : kVillagers) EXPECT_FALSE(anim(v).getBool("isTalk")) << v;
    if (c.counter) {
        EXPECT_EQ(p().*c.counter, c.after);
    } else {
        EXPECT_EQ(counters(), all);
    }
}

// Each row gives the state that opens a conversation, then its beats, prop changes, end, and the
// counter with its new value. In timer2, naame and camNaame appear at 14.5 s as the screen cuts to
// camNaame; at 16.5 s camNaame is hidden, the player is released and babaTalk goes from 0 to 1.
const ConversationCase kConversations[] = {
    {"timer1",
     code::pir,
     {},
     {{0, "T2", "camTalk", nullptr}, {4, "P1", "camPir", "pAnim"}, {17, "T3", "camTalk", nullptr}},
     {},
     20,
     &scPlayer::pirTalk,
     1},
    {"timer2",
     code::babagoli,
     {.pir = 1},
     {{0, "T4", "camTalk", nullptr},
      {4.5, "B1", "camBaba", "bAnim"},
      {8.5, nullptr, "camTalk", nullptr},
      {11.5, "B2", "camBaba", "bAnim"},
      {14.5, nullptr, "camNaame", nullptr}},
     {{14.5, "naame", true}, {14.5, "camNaame", true}, {16.5, "camNaame", false}},
     16.5,
     &scPlayer::babaTalk,
     1},
    {"timer3",
     code::pir,
     {.pir = 1, .baba = 1, .letter = true},
     {{0, "T5", "camTalk", nullptr},
      {3, "P2", "camPir", "pAnim"},
      {10, "T6", "camPlayName", nullptr, "auLaterReady"},
      {29, "P3", "camPir", "pAnim"},
      {39, "T7", "camTalk", nullptr}},
     {{10, "camPlayName", true}, {29, "camPlayName", false}},
     47,
     &scPlayer::pirTalk,
     2},
    {"timer4",
     code::farman,
     {.pir = 2, .baba = 1},
     {{0, "T8", "camTalk", nullptr},
      {1.5, "F1", "camFarman", "fAnim"},
      {4.5, "T9", "camTalk", nullptr},
      {11.5, "F2", "camFarman", "fAnim"},
      {26.7, "T10", "camTalk", nullptr}},
     {{0, "pirSit", true}, {0, "pirStand", false}},
     29.7,
     &scPlayer::farmanTalk,
     1},
    {"timer5",
     code::halva,
     {.pir = 2, .baba = 1, .farman = 1},
     {{0, "T11", "camTalk", nullptr},
      {5.8, "HL1", "camHalva", "hlAnim"},
      {24.8, "T12", "camTalk", nullptr}},
     {{27.8, "hasanSitModel", true}, {27.8, "demoDanceTrig", true}},
     27.8,
     &scPlayer::halvaTalk,
     1},
    {"timer6",
     code::hasan,
     {.pir = 2, .baba = 1, .farman = 1, .halva = 1},
     {{0, "T13", "camTalk", nullptr},
      {8, "H1", "camHasan", nullptr},
      {18, "T14", "camTalk", nullptr},
      {28, "H2", "camHasan", nullptr},
      {36, "T15", "camTalk", nullptr},
      {43, "H3", "camHasan", nullptr},
      {51, "T16", "camTalk", nullptr}},
     {{0, "hasanSitModel", false},
      {0, "hasanTalkModel", true},
      {54, "hasanSitModel", true},
      {54, "hasanTalkModel", false}},
     54,
     &scPlayer::hasanTalk,
     1},
    {"timer7",
     code::hasan,
     {.pir = 2, .baba = 1, .farman = 1, .halva = 1, .hasan = 1, .car = true},
     {{0, "T17", "camTalk", nullptr},
      {8, "H4", "camHasan", nullptr},
      {22, "T23", "camTalk", nullptr}},
     {{0, "hasanSitModel", false},
      {0, "hasanTalkModel", true},
      {32, "hasanSitModel", true},
      {32, "hasanTalkModel", false},
      {32, "houseEndTrig", true}},
     32,
     &scPlayer::hasanTalk,
     2},
    // Side lines: about three seconds, no counter changes.
    {"timer2f",
     code::babagoli,
     {},
     {{0, "T19", "camTalk", nullptr}, {1.4, "B3", "camBaba", "bAnim"}},
     {},
     3.2},
    {"timer4f",
     code::farman,
     {.pir = 1},
     {{0, "T20", "camTalk", nullptr}, {1.5, "F3", "camFarman", "fAnim"}},
     {},
     2.5},
    {"timer5f",
     code::halva,
     {},
     {{0, "T18", "camTalk", nullptr}, {2, "HL2", "camHalva", "hlAnim"}},
     {},
     3.2},
};

// Ten rows in two languages make twenty tests.
INSTANTIATE_TEST_SUITE_P(Story, Conversation,
                         ::testing::Combine(::testing::ValuesIn(kConversations),
                                            ::testing::Values(1, 2)),
                         [](const auto& param) {
                             // Gives names such as timer1_Language2. GoogleTest accepts only
                             // letters, digits and underscores here, and the names must be unique,
                             // so row names have to keep to that.
                             return std::string(std::get<0>(param.param).name) + "_Language" +
                                    std::to_string(std::get<1>(param.param));
                         });

// A talk request that the story has nothing for: no line, no lock, no counter, no cool-down.
struct SilentCase {
    const char* name;
    std::int32_t code;
    Counters state;
    // Set apart from the counters so that a row can leave the car one part short.
    bool gas = false, battery = false, tire = false;
};

void PrintTo(const SilentCase& c, std::ostream* os) {
    *os << c.name;
}

class Silent : public Story, public ::testing::WithParamInterface<SilentCase> {};

// Proves silence from the trace, which would show a clip of any name, and not from a list of
// expected clips.
TEST_P(Silent, StartsNothing) {
    const SilentCase& c = GetParam();
    scPlayer& pl = p();
    pl.pirTalk = c.state.pir;
    pl.babaTalk = c.state.baba;
    pl.farmanTalk = c.state.farman;
    pl.halvaTalk = c.state.halva;
    pl.hasanTalk = c.state.hasan;
    bag().takeNaame = c.state.letter ? 1 : 0;
    bag().carHasGos = c.gas;
    bag().carHasBattery = c.battery;
    bag().carHasTire = c.tire;
    // Drops what was traced during set-up, so the search below covers only the request and the
    // second after it.
    takeTrace();
    talkAt(c.code);
    seconds(1);
    const std::string trace = takeTrace();
    EXPECT_EQ(trace.find(" play "), std::string::npos) << trace;
    EXPECT_FALSE(locked());
    // A side line clears this flag as it starts, so true means that no cool-down began.
    EXPECT_TRUE(pl.peopleCanTalk);
    EXPECT_EQ(pl.pirTalk, c.state.pir);
    EXPECT_EQ(pl.babaTalk, c.state.baba);
    EXPECT_EQ(pl.hasanTalk, c.state.hasan);
}

// Each row sits just outside a state that would open a conversation. HasanWithTwoPartsOnTheCar has
// the counters of timer7 and two parts on the car, but no tire.
INSTANTIATE_TEST_SUITE_P(
    Story, Silent,
    ::testing::Values(
        SilentCase{"PirWaitsForTheLetter", code::pir, {.pir = 1, .baba = 1}},
        SilentCase{"PirWithTheLetterBeforeBabagoli", code::pir, {.pir = 1, .letter = true}},
        SilentCase{"PirAfterTheLetter", code::pir, {.pir = 2, .baba = 1}},
        SilentCase{"BabagoliAfterHisConversation", code::babagoli, {.pir = 1, .baba = 1}},
        SilentCase{"HasanBeforeHalva", code::hasan, {.pir = 2, .baba = 1, .farman = 1}},
        SilentCase{"HasanWithTwoPartsOnTheCar",
                   code::hasan,
                   {.pir = 2, .baba = 1, .farman = 1, .halva = 1, .hasan = 1},
                   true,
                   true,
                   false},
        SilentCase{"HasanAfterTheEnd",
                   code::hasan,
                   {.pir = 2, .baba = 1, .farman = 1, .halva = 1, .hasan = 2},
                   true,
                   true,
                   true}),
    [](const auto& param) { return std::string(param.param.name); });

// Uses the timer1 row: T2 at 0, P1 at 4 s, T3 at 17 s, end at 20 s. The switch after T2 has begun
// must leave T2 alone and change only P1.
TEST_F(Story, LanguageIsReadAsEachLineStarts) {
    const Time t0 = talkAt(code::pir);
    EXPECT_TRUE(clip("auT2").isPlaying());
    p().Language = 2;
    runTo(t0, 4);
    EXPECT_TRUE(clip("auaP1").isPlaying());
    EXPECT_EQ(clip("auP1").starts(), 0);
    EXPECT_EQ(clip("auaT2").starts(), 0);
    p().Language = 0; // neither set: no clip, the conversation goes on
    runTo(t0, 20);
    EXPECT_EQ(voiceStarts("T3"), 0);
    EXPECT_EQ(p().pirTalk, 1);
}

// The second press falls just after 5 s, in the middle of the 20 s conversation, and must neither
// restart it nor queue another.
TEST_F(Story, ASecondRequestDuringAConversationIsIgnored) {
    const Time t0 = talkAt(code::pir);
    runTo(t0, 5);
    talkAt(code::pir);
    runTo(t0, 19.98);
    EXPECT_EQ(clip("auT2").starts(), 1);
    EXPECT_TRUE(locked());
    runTo(t0, 20);
    EXPECT_EQ(p().pirTalk, 1);
    EXPECT_FALSE(locked());
    // No second copy comes back to lock the player or to cut the cameras.
    takeTrace();
    // A copy started by the second press would end just after 25 s, so running to 30 s would catch
    // it. The search for "lock" also matches "unlock".
    runTo(t0, 30);
    EXPECT_EQ(takeTrace().find("lock"), std::string::npos);
    // Once over, the conversation can start again when the story allows it.
    p().pirTalk = 0;
    // The count of 2 is the first conversation plus this one.
    talkAt(code::pir);
    EXPECT_EQ(clip("auT2").starts(), 2);
}

// The side line itself is over after 3.2 s, but the cool-down runs for 20 s from its start and
// holds for the other villagers too.
TEST_F(Story, CoolDownIsSharedAcrossVillagers) {
    const Time t0 = talkAt(code::halva); // Halva, before Farman's conversation
    EXPECT_EQ(clip("auT18").starts(), 1);
    runTo(t0, 10);
    talkAt(code::farman); // Farman, before the letter
    EXPECT_EQ(voiceStarts("T20"), 0);
    EXPECT_FALSE(locked());
    runTo(t0, 19.94);
    EXPECT_FALSE(p().peopleCanTalk);
    talkAt(code::babagoli); // Babagoli, at 19.96 s
    EXPECT_EQ(voiceStarts("T19"), 0);
    // Had the refused requests near 10 s and 19.96 s restarted the cool-down, the flag would still
    // be false here.
    runTo(t0, 20);
    EXPECT_TRUE(p().peopleCanTalk);
    talkAt(code::farman);
    EXPECT_EQ(clip("auT20").starts(), 1);
    EXPECT_FALSE(p().peopleCanTalk);
}

// With pirTalk and farmanTalk both 1, two side-line conditions hold for Farman together. The one
// that plays must shut out the other.
TEST_F(Story, OneRequestYieldsOneSideLineWhenBothRowsHold) {
    p().pirTalk = 1;
    p().farmanTalk = 1;
    takeTrace();
    talkAt(code::farman);
    seconds(3);
    const std::string trace = takeTrace();
    EXPECT_EQ(clip("auT20").starts(), 1);
    // Equal first and last positions mean that the trace holds no second start of F3.
    EXPECT_EQ(trace.find("play auF3"), trace.rfind("play auF3"));
    EXPECT_FALSE(p().peopleCanTalk);
}

// The flag is cleared by hand. The conversation must start in spite of it, run its 16.5 s, and
// leave the flag as it found it.
TEST_F(Story, QuestConversationsIgnoreTheCoolDown) {
    p().pirTalk = 1;
    p().peopleCanTalk = false;
    talkAt(code::babagoli);
    EXPECT_EQ(clip("auT4").starts(), 1);
    seconds(17);
    EXPECT_EQ(p().babaTalk, 1);
    EXPECT_FALSE(p().peopleCanTalk);
}

} // namespace
} // namespace village::testing
