// The menu script's part of the race: the main menu's race button with its two refusals, the
// race pause panel's buttons and the cool-down before another race.

#include "engine/object.h"
#include "menu/scMenu.h"
#include "player/scPlayer.h"
#include "race/scOnline.h"

namespace village {

void scMenu::describeRace(Describe& d) {
    d.object("OnlineMap", OnlineMap);
    d.object("bagFromUi", bagFromUi);
    d.clip("auEnterOnline", auEnterOnline);
    d.object("panelMassage2", panelMassage2);
    d.value("onlineAgain", onlineAgain, Access::Private);
    // Shared with the menu's screens
    d.link("_scOnline", _scOnline);
    d.camera("camMain", camMain);
    d.object("PanelpauseOnline", PanelpauseOnline);
    d.object("PanelMassage", PanelMassage);
    d.clip("music3", music3);

    d.op<&scMenu::BtnOnlineGame>("BtnOnlineGame");
    d.op<&scMenu::buttResumeOnline>("buttResumeOnline");
    d.op<&scMenu::BtnGoMainMenuFromOnline>("BtnGoMainMenuFromOnline");
    d.op<&scMenu::buttCloseOnlineAgainPanel>("buttCloseOnlineAgainPanel");
    d.op<&scMenu::onlineEnterAgainTimer>("onlineEnterAgainTimer");
}

void scMenu::BtnOnlineGame() {
    if (!onlineAgain) {
        panelMassage2->show();
        return;
    }
    if (_scOnline->playerName.empty()) {
        PanelMassage->show();
        return;
    }
    OnlineMap->show();
    camMain->hide();
    panelMainMenu->hide();
    worldPlayed_ = true; // a story started later starts from a freshly loaded scene
    _scOnline->DooAwake();
    _scOnline->start(_scOnline->timer3());
    bagFromUi->hide();
    onlineAgain = false;
    auEnterOnline->play();
    music3->play();
}

void scMenu::buttResumeOnline() {
    PanelpauseOnline->hide();
}

void scMenu::BtnGoMainMenuFromOnline() {
    PanelpauseOnline->hide();
    _scOnline->buttExitOnline();
}

void scMenu::buttCloseOnlineAgainPanel() {
    panelMassage2->hide();
}

// A long race asks for a longer wait before the next one.
Sequence scMenu::onlineEnterAgainTimer() {
    return onlineWait(fromSeconds(_scOnline->randonOneBigTime == 10 ? 300 : 120));
}

// Its end is kept, so that a story continued meanwhile does not shorten it.
Sequence scMenu::onlineWait(Time wait) {
    onlineAgainEnd_ = gameTime(*this) + wait;
    co_await WaitSeconds{wait};
    onlineAgain = true;
}

} // namespace village
