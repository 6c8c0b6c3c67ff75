// The reward counters at work: the score awards, the end titles and the reward panel that close
// a story, the golden cup, and the extras gallery that the counters unlock page by page.

#include "engine/runtime.h"
#include "menu/scMenu.h"
#include "player/scPlayer.h"
#include "state/scSave.h"

#include <cstdint>
#include <limits>
#include <string>
#include <utility>

namespace village {

namespace {
constexpr std::int32_t kTop = std::numeric_limits<std::int32_t>::max();

constexpr const char* kPages[11] = {"panelE1", "panelE2",  "panelE3", "panelE4",
                                    "panelE5", "panelE6",  "panelE7", "panelE8",
                                    "panelE9", "panelE10", "panelE11"};
constexpr const char* kLocks[11] = {"fbutt1", "fbutt2", "fbutt3", "fbutt4",  "fbutt5", "fbutt6",
                                    "fbutt7", "fbutt8", "fbutt9", "fbutt10", "fbutt11"};
constexpr const char* kOpen[11] = {"buttOpenE1", "buttOpenE2",  "buttOpenE3", "buttOpenE4",
                                   "buttOpenE5", "buttOpenE6",  "buttOpenE7", "buttOpenE8",
                                   "buttOpenE9", "buttOpenE10", "buttOpenE11"};
constexpr const char* kClose[11] = {"buttCloseE1", "buttCloseE2",  "buttCloseE3", "buttCloseE4",
                                    "buttCloseE5", "buttCloseE6",  "buttCloseE7", "buttCloseE8",
                                    "buttCloseE9", "buttCloseE10", "buttCloseE11"};
// The menu's own order of the pages: the gallery's columns, E1 E6 E11 over E2 E7 and so on.
constexpr int kPageOrder[11] = {1, 6, 11, 2, 7, 3, 8, 4, 9, 5, 10};

// The finished stories each extra needs, in the order the extras panel walks them: the
// walk stops at the first count not reached. E2 and E11 answer to the secret and the cup.
struct Threshold {
    std::int32_t finished;
    int lock; // fbutt number
};
constexpr Threshold kThresholds[] = {{1, 1}, {2, 3}, {3, 4}, {4, 5}, {5, 6},
                                     {6, 7}, {7, 8}, {8, 9}, {9, 10}};

template <std::size_t... I> void describePageButtons(Describe& d, std::index_sequence<I...>) {
    (d.op<&scMenu::buttOpenE<static_cast<int>(I) + 1>>(kOpen[I]), ...);
    (d.op<&scMenu::buttCloseE<static_cast<int>(I) + 1>>(kClose[I]), ...);
}
} // namespace

void scMenu::describeRewards(Describe& d) {
    d.label("uiEndNumber", uiEndNumber);
    d.label("uiEscore", uiEscore);
    d.clip("auEndTitr", auEndTitr);
    d.animator("AnimTitr", AnimTitr);
    d.object("titrText", titrText);
    d.object("panelEndTitr", panelEndTitr);
    for (int n : kPageOrder) d.object(kPages[n - 1], panelE[n - 1]);
    d.object("panelReward", panelReward);
    d.object("txtOpenSayad", txtOpenSayad);
    d.object("txtOpenTN", txtOpenTN);
    for (int n : kPageOrder) d.object(kLocks[n - 1], fbutt[n - 1]);

    d.op<&scMenu::endTitr>("endTitr");
    d.op<&scMenu::btnMassEndTitr>("btnMassEndTitr");
    d.op<&scMenu::rewardPanel>("rewardPanel");
    d.op<&scMenu::cheakEndReward>("cheakEndReward");
    d.op<&scMenu::buttCloseRewardPanel>("buttCloseRewardPanel");
    d.op<&scMenu::checkGoldenCup>("checkGoldenCup");
    d.op<&scMenu::cheakExtraPanel>("cheakExtraPanel");
    describePageButtons(d, std::make_index_sequence<11>{});
}

// A score read from an old or edited store can sit near the top of the range: an award stops
// there instead of wrapping round to a negative score.
void scMenu::award(std::int32_t points) {
    score = score > kTop - points ? kTop : score + points;
}

// ---- End titles

void scMenu::endTitr() {
    end_ = StoryEnd::Titles;
    auEndTitr->play();
    panelEndTitr->show();
    AnimTitr->fire("move");
    music1->stop();
    music2->stop();
    start(endTitrWatch());
}

// The titles roll as long as their music plays, looked at every 3 seconds.
Sequence scMenu::endTitrWatch() {
    do {
        co_await seconds(3);
    } while (auEndTitr->isPlaying());
    panelEndTitr->hide();
    rewardPanel();
}

void scMenu::btnMassEndTitr() {
    start(titrMessage());
}

Sequence scMenu::titrMessage() {
    titrText->show();
    co_await seconds(3);
    titrText->hide();
}

// ---- The reward panel

void scMenu::rewardPanel() {
    end_ = StoryEnd::Reward;
    panelReward->show();
    cheakEndReward();
}

// The count is kept until the panel closes: leaving the game now keeps the finished story saved
// and the completion uncounted, so nothing is counted twice.
void scMenu::cheakEndReward() {
    const std::int32_t was = endNumber;
    if (endNumber < kTop) ++endNumber;
    award(100);
    if (was == 0) txtOpenSayad->show();
    if (endNumber >= 2 && endNumber <= 9) txtOpenTN->show();
}

void scMenu::buttCloseRewardPanel() {
    panelReward->hide();
    txtOpenSayad->hide();
    txtOpenTN->hide();
    _scSave->saveReward();
    _scSave->delSaveStory();
}

// A story continued during its end: the drive and the titles start over (their clips play
// only from the start), an open reward panel opens again with its notices and counts nothing.
void scMenu::endGoesOn(const StoryContinue& c) {
    switch (c.end) {
    case StoryEnd::None:
        return;
    case StoryEnd::Drive:
        _scPlayer->start(_scPlayer->endDemo());
        return;
    case StoryEnd::Titles:
        endTitr();
        return;
    case StoryEnd::Reward:
        end_ = StoryEnd::Reward;
        music1->stop(); // as the titles left them
        music2->stop();
        panelReward->show();
        if (c.sayadNotice) txtOpenSayad->show();
        if (c.tnNotice) txtOpenTN->show();
        return;
    }
}

// ---- The golden cup and the extras

// Nine finished stories and the secret: the cup stands in the village from now on, and its 500
// count once however often the condition is met.
void scMenu::checkGoldenCup() {
    if (endNumber < 9 || secFind != 1) return;
    if (goldCup == 0) award(500);
    goldCup = 1;
    _scPlayer->jam->show();
    _scSave->saveReward();
}

void scMenu::cheakExtraPanel() {
    checkGoldenCup();
    uiEndNumber->setText(" " + std::to_string(endNumber));
    uiEscore->setText(" " + std::to_string(score));
    if (goldCup == 1) fbutt[10]->hide();
    if (secFind == 1) fbutt[1]->hide();
    for (const Threshold& t : kThresholds) {
        if (endNumber < t.finished) break;
        fbutt[t.lock - 1]->hide();
    }
}

} // namespace village
