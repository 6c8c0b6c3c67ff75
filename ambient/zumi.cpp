// Zumi stands apart from the story: a short conversation at most once per two minutes, and his
// clip machine, which plays one of its recorded clips at random with a pause between uses.

#include "engine/runtime.h"
#include "player/scPlayer.h"
#include "state/wait_end.h"

#include <algorithm>

namespace village {

namespace {
constexpr const char* kLk[26] = {"lk1",  "lk2",  "lk3",  "lk4",  "lk5",  "lk6",  "lk7",
                                 "lk8",  "lk9",  "lk10", "lk11", "lk12", "lk13", "lk14",
                                 "lk15", "lk16", "lk17", "lk18", "lk19", "lk20", "lk21",
                                 "lk22", "lk23", "lk24", "lk25", "lk26"};
constexpr const char* kAlk[25] = {"alk1",  "alk2",  "alk3",  "alk4",  "alk5",  "alk6",  "alk7",
                                  "alk8",  "alk9",  "alk10", "alk11", "alk12", "alk13", "alk14",
                                  "alk15", "alk16", "alk17", "alk18", "alk19", "alk20", "alk21",
                                  "alk22", "alk23", "alk24", "alk25"};
} // namespace

void scPlayer::describeZumi(Describe& d) {
    d.camera("camZumi", camZumi);
    describeVoice(d, "auT30", "auaT30", auT30);
    describeVoice(d, "auT31", "auaT31", auT31);
    describeVoice(d, "auL1", "auaL1", auL1);
    d.value("zumiTalking", zumiTalking);
    d.value("zumiCanTalk", zumiCanTalk, Access::Private);
    for (std::size_t i = 0; i < lk.size(); ++i) d.clip(kLk[i], lk[i]);
    for (std::size_t i = 0; i < alk.size(); ++i) d.clip(kAlk[i], alk[i]);
    d.clip("lkmk", lkmk);
    d.clip("auError", auError);
    d.value("lkplay", lkplay, Access::Private);
    d.op<&scPlayer::zumi>("zumi");
    d.op<&scPlayer::zumyiTimer>("zumyiTimer");
    d.op<&scPlayer::zumiMachin>("zumiMachin");
    d.op<&scPlayer::lkmtimer>("lkmtimer");
    d.op<&scPlayer::stopAllLK>("stopAllLK");
}

Sequence scPlayer::zumi() {
    zumiTalking = true;
    startWait();
    playerLine(auT30);
    start(zumyiTimer());
    co_await seconds(3);

    animStopTalk();
    camZumi->show();
    say(auL1);
    co_await seconds(15);

    camZumi->hide();
    playerLine(auT31);
    co_await seconds(3);

    animStopTalk();
    camMainActive();
    stopWait();
    zumiTalking = false;
}

// Counts from the start of the conversation, not its end.
Sequence scPlayer::zumyiTimer() {
    return zumiQuiet(fromSeconds(120));
}

Sequence scPlayer::zumiQuiet(Time wait) {
    zumiCanTalk = false;
    zumiCanTalkEnd_ = gameTime(*this) + wait;
    co_await WaitSeconds{wait};

    zumiCanTalk = true;
}

void scPlayer::zumiMachin() {
    if (!lkplay) {
        auError->play();
        return;
    }
    lkplay = false;
    start(lkmtimer());
    takeAnim();
}

// The draw 0 plays no clip; the second set has no 26th clip, so 26 plays its 25th.
Sequence scPlayer::lkmtimer() {
    lkmk->play();
    const int n = rt().random().range(0, 27);
    if (n >= 1 && Language == 1) lk[static_cast<std::size_t>(n - 1)]->play();
    if (n >= 1 && Language != 1) alk[static_cast<std::size_t>(std::min(n, 25) - 1)]->play();
    lkplayEnd_ = gameTime(*this) + fromSeconds(8);
    co_await seconds(8);

    lkplay = true;
}

// After a continue: the machine rests for what was left of its 8 seconds.
Sequence scPlayer::machineRest(Time wait) {
    lkplay = false;
    lkplayEnd_ = gameTime(*this) + wait;
    co_await WaitSeconds{wait};

    lkplay = true;
}

// The machine's own sound is left to finish.
void scPlayer::stopAllLK() {
    for (Clip* c : lk) c->stop();
    for (Clip* c : alk) c->stop();
}

// A wait counts only while its flag holds the player back.
Time scPlayer::zumiTalkLeft() const {
    return zumiCanTalk ? 0 : leftUntil(*this, zumiCanTalkEnd_);
}

Time scPlayer::machineLeft() const {
    return lkplay ? 0 : leftUntil(*this, lkplayEnd_);
}

Time scPlayer::peopleLeft() const {
    return peopleCanTalk ? 0 : leftUntil(*this, peopleCanTalkEnd_);
}

void scPlayer::waitsGoOn(Time zumiTalk, Time machine, Time people) {
    if (zumiTalk > 0) start(zumiQuiet(zumiTalk));
    if (machine > 0) start(machineRest(machine));
    if (people > 0) start(peopleQuiet(people));
}

} // namespace village
