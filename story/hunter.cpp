// The hunter: a greeting, a panel of seven stories, a stop control while a story plays and a
// leave control. His clips are one voice set and play whatever the language. While a story
// plays, gesture loops make him switch between two extra gestures at random moments.

#include "engine/runtime.h"
#include "player/scPlayer.h"

namespace village {

namespace {

// A story: the player's question and the wait after it, the hunter's story and the wait after
// it, and the flag that is true while it plays.
struct Story {
    bool scPlayer::*telling;
    Clip* scPlayer::*question;
    double questionWait;
    Clip* scPlayer::*story;
    double storyWait;
};

constexpr Story kStories[7] = {
    {&scPlayer::sayadIsTalking1, &scPlayer::auT38, 3, &scPlayer::auS5, 33},
    {&scPlayer::sayadIsTalking2, &scPlayer::auT33, 5, &scPlayer::auS6, 127},
    {&scPlayer::sayadIsTalking3, &scPlayer::auT37, 4, &scPlayer::auS9, 31},
    {&scPlayer::sayadIsTalking4, &scPlayer::auT36, 4, &scPlayer::auS8, 229},
    {&scPlayer::sayadIsTalking5, &scPlayer::auT34, 9, &scPlayer::auS7, 187},
    {&scPlayer::sayadIsTalking6, &scPlayer::auT35, 3, &scPlayer::auS4, 164},
    {&scPlayer::sayadIsTalking7, &scPlayer::auT32, 3, &scPlayer::auS3, 113},
};

} // namespace

// The greeting (2 s). It ends with the player still locked before the hunter's panel; a talk
// request at the hunter starts it again, whatever runs.
Sequence scPlayer::timer8() {
    fps->setPosition(pointSayadHome->position());
    startWait();
    startGestureLoop();
    playerLine(auT21);
    co_await seconds(1);

    villagerLine(camSayad, sAnim, auS1);
    co_await seconds(1);

    villagerDone(sAnim);
    panelSayad->show();
}

Sequence scPlayer::tellStory(int n) {
    const Story& s = kStories[n];
    this->*s.telling = true;
    startWait();
    panelSayad->hide();
    playerLine(this->*s.question);
    co_await seconds(s.questionWait);

    buttStalking->show();
    villagerLine(camSayad, sAnim, this->*s.story);
    co_await seconds(s.storyWait);

    // Back to the panel, still locked and on the hunter's camera.
    if (this->*s.telling) {
        villagerDone(sAnim);
        panelSayad->show();
        this->*s.telling = false;
        buttStalking->hide();
    }
}

Sequence scPlayer::timer81() {
    return tellStory(0);
}
Sequence scPlayer::timer82() {
    return tellStory(1);
}
Sequence scPlayer::timer83() {
    return tellStory(2);
}
Sequence scPlayer::timer84() {
    return tellStory(3);
}
Sequence scPlayer::timer85() {
    return tellStory(4);
}
Sequence scPlayer::timer86() {
    return tellStory(5);
}
Sequence scPlayer::timer87() {
    return tellStory(6);
}

void scPlayer::startStory(Sequence story) {
    std::erase_if(stories_, [this](SeqHandle h) { return !running(h); });
    stories_.push_back(start(std::move(story)));
}

void scPlayer::sayadTalk1() {
    startStory(timer81());
}
void scPlayer::sayadTalk2() {
    startStory(timer82());
}
void scPlayer::sayadTalk3() {
    startStory(timer83());
}
void scPlayer::sayadTalk4() {
    startStory(timer84());
}
void scPlayer::sayadTalk5() {
    startStory(timer85());
}
void scPlayer::sayadTalk6() {
    startStory(timer86());
}
void scPlayer::sayadTalk7() {
    startStory(timer87());
}

void scPlayer::cancelStories() {
    for (SeqHandle h : stories_) cancel(h);
    stories_.clear();
}

void scPlayer::stopHunterClips() {
    for (Clip* c : {auS1, auS3, auS4, auS5, auS6, auS7, auS8, auS9}) c->stop();
}

void scPlayer::clearStoryFlags() {
    for (const Story& s : kStories) this->*s.telling = false;
}

bool scPlayer::hunterTelling() const {
    for (const Story& s : kStories)
        if (this->*s.telling) return true;
    return false;
}

// The stop control: back to the panel, still locked and on the hunter's camera. The player's
// question, if it is still being asked, plays on.
void scPlayer::StopStalking() {
    buttStalking->hide();
    cancelStories();
    animStopTalk();
    stopHunterClips();
    villagerDone(sAnim);
    panelSayad->show();
    clearStoryFlags();
}

// The leave control: the player walks off with the main camera.
void scPlayer::StopSayad() {
    cancelStories();
    animStopTalk();
    camMainActive();
    panelSayad->hide();
    // A greeting during a story reopens the panel with the stop control up: take it down too.
    buttStalking->hide();
    villagerDone(sAnim);
    stopHunterClips();
    stopWait();
    clearStoryFlags();
}

void scPlayer::startGestureLoop() {
    start(sayadTalkAnimManag());
}

// Fires a gesture only while a story plays, then waits 7 to 19 seconds and hands over to a
// fresh loop. Nothing stops the loops: every greeting adds one.
Sequence scPlayer::sayadTalkAnimManag() {
    strandom = rt().random().range(0, 3);
    if (hunterTelling()) sAnim->fire(strandom == 1 ? "isTalk2" : "isTalk3");
    const int wait = rt().random().range(7, 20);
    co_await seconds(wait);

    startGestureLoop();
}

} // namespace village
