// The quest chain: Pir, Babagoli, Pir again, Farman, Halva, Hasan and, once the car runs, Hasan
// again. Each conversation locks the player, cuts between the talk camera and the speaker's,
// and moves its story counter on only at its last step, so a conversation cut off by leaving
// the scene, or a save taken while it runs, leaves the counter where it was.

#include "player/scBag.h"
#include "player/scPlayer.h"

namespace village {

void scPlayer::playerLine(Clip* first, Clip* second) {
    animStartTalk();
    camTalkActive();
    say(first, second);
}

void scPlayer::startConversation(SeqHandle& h, Sequence (scPlayer::*conversation)()) {
    // Two copies of one conversation would talk over each other and fight over the cameras.
    if (running(h)) return;
    h = start((this->*conversation)());
}

// Pir, first meeting (20 s).
Sequence scPlayer::timer1() {
    startWait();
    playerLine(auT2, auaT2);
    co_await seconds(4);

    animStopTalk();
    camPirActive();
    pAnim->setBool("isTalk", true);
    say(auP1, auaP1);
    co_await seconds(13);

    pAnim->setBool("isTalk", false);
    playerLine(auT3, auaT3);
    co_await seconds(3);

    animStopTalk();
    camMainActive();
    stopWait();
    pirTalk = 1;
}

// Babagoli puts out the letter (16.5 s).
Sequence scPlayer::timer2() {
    startWait();
    playerLine(auT4, auaT4);
    co_await seconds(4.5);

    animStopTalk();
    camBabaActive();
    bAnim->setBool("isTalk", true);
    say(auB1, auaB1);
    co_await seconds(4);

    // The player listens: no line and no talk animation.
    bAnim->setBool("isTalk", false);
    camTalkActive();
    co_await seconds(3);

    camBabaActive();
    bAnim->setBool("isTalk", true);
    say(auB2, auaB2);
    co_await seconds(3);

    bAnim->setBool("isTalk", false);
    naame->show();
    camNaame->show();
    co_await seconds(2);

    camNaame->hide();
    camMainActive();
    stopWait();
    babaTalk = 1;
}

// The letter is delivered to Pir (47 s).
Sequence scPlayer::timer3() {
    startWait();
    playerLine(auT5, auaT5);
    co_await seconds(3);

    animStopTalk();
    camPirActive();
    pAnim->setBool("isTalk", true);
    say(auP2, auaP2);
    co_await seconds(7);

    pAnim->setBool("isTalk", false);
    animStartTalk();
    camTalkActive();
    auLaterReady->play();
    say(auT6, auaT6);
    camPlayName->show();
    co_await seconds(19);

    animStopTalk();
    camPirActive();
    pAnim->setBool("isTalk", true);
    say(auP3, auaP3);
    camPlayName->hide();
    co_await seconds(10);

    pAnim->setBool("isTalk", false);
    playerLine(auT7, auaT7);
    co_await seconds(8);

    animStopTalk();
    camMainActive();
    stopWait();
    pirTalk = 2;
    _scBag->takeNaame = 0; // the letter leaves the bag
}

// Farman (29.7 s); Pir sits down before Farman's first line.
Sequence scPlayer::timer4() {
    startWait();
    animStartTalk();
    camTalkActive();
    pirSit->show();
    pirStand->hide();
    say(auT8, auaT8);
    co_await seconds(1.5);

    animStopTalk();
    camFarmanActive();
    fAnim->setBool("isTalk", true);
    say(auF1, auaF1);
    co_await seconds(3);

    fAnim->setBool("isTalk", false);
    playerLine(auT9, auaT9);
    co_await seconds(7);

    animStopTalk();
    camFarmanActive();
    fAnim->setBool("isTalk", true);
    say(auF2, auaF2);
    co_await seconds(15.2);

    fAnim->setBool("isTalk", false);
    playerLine(auT10, auaT10);
    co_await seconds(3);

    animStopTalk();
    camMainActive();
    stopWait();
    farmanTalk = 1;
}

// Halva (27.8 s); afterwards Hasan sits in the village and Pir's dance can be found.
Sequence scPlayer::timer5() {
    startWait();
    playerLine(auT11, auaT11);
    co_await seconds(5.8);

    animStopTalk();
    camHalvaActive();
    hlAnim->setBool("isTalk", true);
    say(auHL1, auaHL1);
    co_await seconds(19);

    hlAnim->setBool("isTalk", false);
    playerLine(auT12, auaT12);
    co_await seconds(3);

    animStopTalk();
    camMainActive();
    hasanSitModel->show();
    demoDanceTrig->show();
    stopWait();
    halvaTalk = 1;
}

// Hasan, first conversation (54 s). Hasan has no animator: he stands up as his talking model.
Sequence scPlayer::timer6() {
    startWait();
    playerLine(auT13, auaT13);
    hasanSitModel->hide();
    hasanTalkModel->show();
    co_await seconds(8);

    animStopTalk();
    camHasanActive();
    say(auH1, auaH1);
    co_await seconds(10);

    playerLine(auT14, auaT14);
    co_await seconds(10);

    animStopTalk();
    camHasanActive();
    say(auH2, auaH2);
    co_await seconds(8);

    playerLine(auT15, auaT15);
    co_await seconds(7);

    animStopTalk();
    camHasanActive();
    say(auH3, auaH3);
    co_await seconds(8);

    playerLine(auT16, auaT16);
    co_await seconds(3);

    animStopTalk();
    camMainActive();
    stopWait();
    hasanTalk = 1;
    hasanSitModel->show();
    hasanTalkModel->hide();
}

// Hasan, after the car is repaired (32 s); the way to the end opens.
Sequence scPlayer::timer7() {
    startWait();
    playerLine(auT17, auaT17);
    hasanSitModel->hide();
    hasanTalkModel->show();
    co_await seconds(8);

    animStopTalk();
    camHasanActive();
    say(auH4, auaH4);
    co_await seconds(14);

    playerLine(auT23, auaT23);
    co_await seconds(10);

    animStopTalk();
    camMainActive();
    stopWait();
    hasanTalk = 2;
    hasanSitModel->show();
    hasanTalkModel->hide();
    houseEndTrig->show();
}

} // namespace village
