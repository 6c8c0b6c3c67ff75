// Side lines: Babagoli, Farman and Halva answer in a line when the story has nothing for them.
// One cool-down is shared by all three, so a villager met again and again does not repeat
// himself, nor does the next one start at once.

#include "player/scPlayer.h"
#include "state/wait_end.h"

namespace village {

// Babagoli.
Sequence scPlayer::timer2f() {
    startWait();
    playerLine(auT19);
    co_await seconds(1.4);

    villagerLine(camBaba, bAnim, auB3);
    co_await seconds(1.8);

    villagerDone(bAnim);
    camMainActive();
    stopWait();
}

// Farman.
Sequence scPlayer::timer4f() {
    startWait();
    playerLine(auT20);
    co_await seconds(1.5);

    villagerLine(camFarman, fAnim, auF3);
    co_await seconds(1);

    villagerDone(fAnim);
    animStopTalk();
    camMainActive();
    stopWait();
}

// Halva.
Sequence scPlayer::timer5f() {
    startWait();
    playerLine(auT18);
    co_await seconds(2);

    villagerLine(camHalva, hlAnim, auHL2);
    co_await seconds(1.2);

    villagerDone(hlAnim);
    animStopTalk();
    camMainActive();
    stopWait();
}

// Counts from the start of the side line, not its end.
Sequence scPlayer::peopleTimer() {
    return peopleQuiet(fromSeconds(20));
}

Sequence scPlayer::peopleQuiet(Time wait) {
    peopleCanTalk = false;
    peopleCanTalkEnd_ = gameTime(*this) + wait;
    co_await WaitSeconds{wait};

    peopleCanTalk = true;
}

} // namespace village
