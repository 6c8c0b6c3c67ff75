// Side lines: Babagoli, Farman and Halva answer in a line when the story has nothing for them.
// One cool-down is shared by all three, so a villager met again and again does not repeat
// himself, nor does the next one start at once.

#include "player/scPlayer.h"

namespace village {

// Babagoli.
Sequence scPlayer::timer2f() {
    startWait();
    playerLine(auT19, auaT19);
    co_await seconds(1.4);

    animStopTalk();
    camBabaActive();
    bAnim->setBool("isTalk", true);
    say(auB3, auaB3);
    co_await seconds(1.8);

    bAnim->setBool("isTalk", false);
    camMainActive();
    stopWait();
}

// Farman.
Sequence scPlayer::timer4f() {
    startWait();
    playerLine(auT20, auaT20);
    co_await seconds(1.5);

    animStopTalk();
    camFarmanActive();
    fAnim->setBool("isTalk", true);
    say(auF3, auaF3);
    co_await seconds(1);

    fAnim->setBool("isTalk", false);
    animStopTalk();
    camMainActive();
    stopWait();
}

// Halva.
Sequence scPlayer::timer5f() {
    startWait();
    playerLine(auT18, auaT18);
    co_await seconds(2);

    animStopTalk();
    camHalvaActive();
    hlAnim->setBool("isTalk", true);
    say(auHL2, auaHL2);
    co_await seconds(1.2);

    hlAnim->setBool("isTalk", false);
    animStopTalk();
    camMainActive();
    stopWait();
}

// Counts from the start of the side line, not its end.
Sequence scPlayer::peopleTimer() {
    peopleCanTalk = false;
    co_await seconds(20);

    peopleCanTalk = true;
}

} // namespace village
