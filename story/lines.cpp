// The steps every conversation is made of: the player says a line, a villager says a line, the
// villager's talk animation ends.

#include "player/scPlayer.h"

namespace village {

void scPlayer::playerLine(const VoiceLine& line) {
    animStartTalk();
    camTalkActive();
    say(line);
}

void scPlayer::playerLine(Clip* line) {
    animStartTalk();
    camTalkActive();
    line->play();
}

void scPlayer::villagerLine(Object* camera, Animator* villager, const VoiceLine& line) {
    animStopTalk();
    closeUps(camera);
    villager->setBool(kIsTalk, true);
    say(line);
}

void scPlayer::villagerLine(Object* camera, Animator* villager, Clip* line) {
    animStopTalk();
    closeUps(camera);
    villager->setBool(kIsTalk, true);
    line->play();
}

void scPlayer::villagerLine(Object* camera, const VoiceLine& line) {
    animStopTalk();
    closeUps(camera);
    say(line);
}

void scPlayer::villagerDone(Animator* villager) {
    villager->setBool(kIsTalk, false);
}

} // namespace village
