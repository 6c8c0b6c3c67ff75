// The quest chain: Pir, Babagoli, Pir again, Farman, Halva, Hasan and, once the car runs, Hasan
// again. Each conversation locks the player, cuts between the talk camera and the speaker's,
// and moves its story counter on only at its last step, so a conversation cut off by leaving
// the scene, or a save taken while it runs, leaves the counter where it was.

#include "player/scBag.h"
#include "player/scPlayer.h"

namespace village {

void scPlayer::startConversation(SeqHandle& h, Sequence (scPlayer::*conversation)()) {
    // Two copies of one conversation would talk over each other and fight over the cameras.
    if (running(h)) return;
    h = start((this->*conversation)());
}

// Pir, first meeting (20 s).
Sequence scPlayer::timer1() {
    startWait();
    playerLine(auT2);
    co_await seconds(4);

    villagerLine(camPir, pAnim, auP1);
    co_await seconds(13);

    villagerDone(pAnim);
    playerLine(auT3);
    co_await seconds(3);

    animStopTalk();
    camMainActive();
    stopWait();
    pirTalk = 1;
}

// Babagoli puts out the letter (16.5 s).
Sequence scPlayer::timer2() {
    startWait();
    playerLine(auT4);
    co_await seconds(4.5);

    villagerLine(camBaba, bAnim, auB1);
    co_await seconds(4);

    // The player listens: no line and no talk animation.
    villagerDone(bAnim);
    camTalkActive();
    co_await seconds(3);

    // Babagoli goes on: the player was not talking, so there is no talk animation to stop.
    camBabaActive();
    bAnim->setBool(kIsTalk, true);
    say(auB2);
    co_await seconds(3);

    villagerDone(bAnim);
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
    playerLine(auT5);
    co_await seconds(3);

    villagerLine(camPir, pAnim, auP2);
    co_await seconds(7);

    villagerDone(pAnim);
    // The player reads the letter out as it unfolds.
    animStartTalk();
    camTalkActive();
    auLaterReady->play();
    say(auT6);
    camPlayName->show();
    co_await seconds(19);

    villagerLine(camPir, pAnim, auP3);
    camPlayName->hide();
    co_await seconds(10);

    villagerDone(pAnim);
    playerLine(auT7);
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
    say(auT8);
    co_await seconds(1.5);

    villagerLine(camFarman, fAnim, auF1);
    co_await seconds(3);

    villagerDone(fAnim);
    playerLine(auT9);
    co_await seconds(7);

    villagerLine(camFarman, fAnim, auF2);
    co_await seconds(15.2);

    villagerDone(fAnim);
    playerLine(auT10);
    co_await seconds(3);

    animStopTalk();
    camMainActive();
    stopWait();
    farmanTalk = 1;
}

// Halva (27.8 s); afterwards Hasan sits in the village and Pir's dance can be found.
Sequence scPlayer::timer5() {
    startWait();
    playerLine(auT11);
    co_await seconds(5.8);

    villagerLine(camHalva, hlAnim, auHL1);
    co_await seconds(19);

    villagerDone(hlAnim);
    playerLine(auT12);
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
    playerLine(auT13);
    hasanSitModel->hide();
    hasanTalkModel->show();
    co_await seconds(8);

    villagerLine(camHasan, auH1);
    co_await seconds(10);

    playerLine(auT14);
    co_await seconds(10);

    villagerLine(camHasan, auH2);
    co_await seconds(8);

    playerLine(auT15);
    co_await seconds(7);

    villagerLine(camHasan, auH3);
    co_await seconds(8);

    playerLine(auT16);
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
    playerLine(auT17);
    hasanSitModel->hide();
    hasanTalkModel->show();
    co_await seconds(8);

    villagerLine(camHasan, auH4);
    co_await seconds(14);

    playerLine(auT23);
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
