#include "menu/scMenu.h"

#include "engine/controller.h"
#include "engine/input.h"
#include "engine/runtime.h"
#include "menu/links.h"
#include "player/scBag.h"
#include "player/scPlayer.h"
#include "race/scOnline.h"
#include "state/scSave.h"

#include <cstdint>
#include <limits>
#include <string>

namespace village {

void scMenu::describe(Describe& d) {
    d.object("Bag", Bag);
    d.link("_scSave", _scSave);
    d.link("_scBag", _scBag);
    d.link("_scPlayer", _scPlayer);
    d.clip("auBag", auBag);
    d.object("panelMainMenu", panelMainMenu);
    for (auto [name, slot] : {std::pair{"buttFa", &buttFa},
                              {"imgFa", &imgFa},
                              {"buttTr", &buttTr},
                              {"imgTr", &imgTr},
                              {"DbuttFa", &DbuttFa},
                              {"DimgFa", &DimgFa},
                              {"DbuttTr", &DbuttTr},
                              {"DimgTr", &DimgTr},
                              {"buttGfLow", &buttGfLow},
                              {"buttGfMed", &buttGfMed},
                              {"ButtGfGood", &ButtGfGood},
                              {"imgGfLow", &imgGfLow},
                              {"imgGfMed", &imgGfMed},
                              {"imgGfGood", &imgGfGood}})
        d.object(name, *slot);
    static constexpr const char* kCams[11] = {"Cam1", "Cam2", "Cam3", "Cam4",  "Cam5", "Cam6",
                                              "Cam7", "Cam8", "Cam9", "Cam10", "Cam11"};
    for (int i = 0; i < 11; ++i) d.object(kCams[i], Cam[i]);
    d.object("Grees", Grees);
    for (auto [name, slot] : {std::pair{"DbuttGfLow", &DbuttGfLow},
                              {"DbuttGfMed", &DbuttGfMed},
                              {"DButtGfGood", &DButtGfGood},
                              {"DimgGfLow", &DimgGfLow},
                              {"DimgGfMed", &DimgGfMed},
                              {"DimgGfGood", &DimgGfGood},
                              {"buttMu1", &buttMu1},
                              {"buttMu2", &buttMu2},
                              {"ButtMu3", &ButtMu3},
                              {"imgMu1", &imgMu1},
                              {"imgMu2", &imgMu2},
                              {"imgMu3", &imgMu3}})
        d.object(name, *slot);
    d.clip("music1", music1);
    d.clip("music2", music2);
    d.label("txtYourName", txtYourName);
    d.label("txtYourName2", txtYourName2);
    d.value("endNumber", endNumber);
    d.value("score", score);
    d.value("secFind", secFind);
    d.value("goldCup", goldCup);
    describeRewards(d);

    d.op<&scMenu::btnOpenBag>("btnOpenBag");
    d.op<&scMenu::btnBagKey>("btnBagKey");
    d.op<&scMenu::btnCloseBag>("btnCloseBag");
    d.op<&scMenu::buttFarsi>("buttFarsi");
    d.op<&scMenu::buttTurki>("buttTurki");
    d.op<&scMenu::DbuttFarsi>("DbuttFarsi");
    d.op<&scMenu::DbuttTurki>("DbuttTurki");
    d.op<&scMenu::buttGrfLow>("buttGrfLow");
    d.op<&scMenu::buttGrfMed>("buttGrfMed");
    d.op<&scMenu::buttGrfGood>("buttGrfGood");
    d.op<&scMenu::DbuttGrfLow>("DbuttGrfLow");
    d.op<&scMenu::DbuttGrfMed>("DbuttGrfMed");
    d.op<&scMenu::DbuttGrfGood>("DbuttGrfGood");
    d.op<&scMenu::buttMus1>("buttMus1");
    d.op<&scMenu::buttMus2>("buttMus2");
    d.op<&scMenu::buttMus3>("buttMus3");

    describeRace(d);
    describeScreens(d);
    describeSettings(d);
}

void scMenu::describeScreens(Describe& d) {
    for (auto [name, slot] : {std::pair{"panelSetting", &panelSetting},
                              {"panelExtra", &panelExtra},
                              {"panelHelp", &panelHelp},
                              {"panelMaker", &panelMaker},
                              {"Panelpause", &Panelpause},
                              {"txtSaved", &txtSaved},
                              {"panelSettingPage2", &panelSettingPage2}})
        d.object(name, *slot);
    static constexpr const char* kPictures[11] = {"imgL1", "imgL2",  "imgL3", "imgL4",
                                                  "imgL5", "imgL6",  "imgL7", "imgL8",
                                                  "imgL9", "imgL10", "imgL11"};
    for (int i = 0; i < 11; ++i) d.object(kPictures[i], imgL[i]);
    d.object("panelLoading", panelLoading);
    d.object("panelWlkHelp", panelWlkHelp);

    d.op<&scMenu::btnOpenPauseMenu>("btnOpenPauseMenu");
    d.op<&scMenu::btnClosePauseMenu>("btnClosePauseMenu");
    d.op<&scMenu::btnSave>("btnSave");
    d.op<&scMenu::BtnGoMainMenu>("BtnGoMainMenu");
    d.op<&scMenu::BtnStroyGame>("BtnStroyGame");
    d.op<&scMenu::panelLoadingNG>("panelLoadingNG");
    d.op<&scMenu::BtnMainmenuSetting>("BtnMainmenuSetting");
    d.op<&scMenu::btnCloseSetting>("btnCloseSetting");
    d.op<&scMenu::buttOpenSettingP2>("buttOpenSettingP2");
    d.op<&scMenu::buttCloseSettingP2>("buttCloseSettingP2");
    d.op<&scMenu::BtnExtra>("BtnExtra");
    d.op<&scMenu::btnCloseExtra>("btnCloseExtra");
    d.op<&scMenu::BtnHelp>("BtnHelp");
    d.op<&scMenu::btnCloseHelp>("btnCloseHelp");
    d.op<&scMenu::BtnMaker>("BtnMaker");
    d.op<&scMenu::btnCloseMaker>("btnCloseMaker");
    d.op<&scMenu::buttOpenPanelProfile>("buttOpenPanelProfile");
    d.op<&scMenu::buttCloseMassagePanel>("buttCloseMassagePanel");
    d.op<&scMenu::buttOpenwlkhelp>("buttOpenwlkhelp");
    d.op<&scMenu::buttClosewlkhelp>("buttClosewlkhelp");
    d.op<&scMenu::btnExitOfGame>("btnExitOfGame");
    d.op<&scMenu::BtnVote>("BtnVote");
    d.op<&scMenu::btnSite>("btnSite");
    d.op<&scMenu::btnWeblog>("btnWeblog");
}

// The launch: the main menu over the first track, in the Low preset; the stored settings follow
// 1.5 seconds later. A scene loaded to continue a story goes on into the story instead.
void scMenu::onStart() {
    if (const StoryContinue* c = rt().carried<StoryContinue>()) {
        arrive(*c);
        return;
    }
    rt().device().keepScreenAwake();
    music1->play();
    panelMainMenu->show();
    buttGrfLow();
}

void scMenu::onUpdate() {
    const Input& in = rt().input();
    if (in.wentDown(Key::Escape)) escape();
    if (in.wentDown(Key::B)) btnBagKey();
    if (in.wentDown(Key::Alpha1)) btnOpenPauseMenu();
    syncPanels();
    rt().presentation().prompt = prompt();
}

// The side panels open over whatever is shown; Escape closes the one on top first.
Object* scMenu::topPanel() const {
    for (Object* p : panelE)
        if (p->activeInHierarchy()) return p;
    for (Object* p : {panelSettingPage2, panelSetting, panelExtra, panelHelp, panelMaker,
                      PanelProfile, panelWlkHelp, PanelMassage, panelMassage2})
        if (p->activeInHierarchy()) return p;
    return nullptr;
}

// Escape: closes the top panel: a side panel, then a pause panel (the bag never opens over one),
// then the bag; with none open, in a story or race, it pauses.
void scMenu::escape() {
    if (Object* p = topPanel()) {
        p->hide();
    } else if (Panelpause->activeInHierarchy()) {
        btnClosePauseMenu();
    } else if (PanelpauseOnline->activeInHierarchy()) {
        buttResumeOnline();
    } else if (Bag->activeInHierarchy()) {
        btnCloseBag();
    } else if (worldPlayed() && !panelMainMenu->activeInHierarchy() &&
               !panelLoading->activeInHierarchy()) { // the loading panel would hide it
        btnOpenPauseMenu();
    }
}

// Not over the pause panel, nor behind the main menu.
bool scMenu::bagMayOpen() const {
    return !Panelpause->activeInHierarchy() && !PanelpauseOnline->activeInHierarchy() &&
           !panelMainMenu->activeInHierarchy();
}

// The story's pause panel stops game time; the open bag holds the walk.
void scMenu::syncPanels() {
    rt().setPaused(Panelpause->activeInHierarchy());
    if (_scPlayer->_fps) _scPlayer->_fps->holdWalk = Bag->activeInHierarchy();
}

std::string_view scMenu::prompt() const {
    if (Bag->activeInHierarchy()) return "B  Close the bag";
    if (!worldPlayed() || panelMainMenu->activeInHierarchy() || !bagMayOpen() || topPanel() ||
        panelLoading->activeInHierarchy())
        return {};
    // Held in a talk or a climb: the key does nothing worth saying (at the hunter it would only
    // start his greeting again), and the prompt would sit on the story's own buttons.
    if (_scPlayer->_fps && _scPlayer->_fps->stopMove) return {};
    return _scPlayer->talkPrompt();
}

// ---- The bag panel

// The bag key, and the on-screen bag control: opens the bag refreshed, with its sound, or
// closes it when open.
void scMenu::btnBagKey() {
    if (Bag->activeInHierarchy()) {
        btnCloseBag();
    } else if (bagMayOpen()) {
        _scBag->checkBage();
        Bag->show();
        auBag->play();
        syncPanels();
    }
}

void scMenu::btnOpenBag() {
    if (Panelpause->activeInHierarchy() || PanelpauseOnline->activeInHierarchy()) return;
    _scBag->checkBage();
    Bag->show();
    syncPanels();
}

void scMenu::btnCloseBag() {
    _scBag->hideAllBageImage();
    Bag->hide();
    syncPanels();
}

// ---- The pause menu

void scMenu::btnOpenPauseMenu() {
    (_scOnline->activeOnlineGame ? PanelpauseOnline : Panelpause)->show();
    syncPanels();
}

void scMenu::btnClosePauseMenu() {
    Panelpause->hide();
    syncPanels();
}

// The notice runs on the user interface's time.
void scMenu::btnSave() {
    txtSaved->show();
    Panelpause->hide();
    syncPanels();
    _scSave->saveGame();
    startUi(savedNotice());
}

// Each Save starts its own; the first to end hides the notice.
Sequence scMenu::savedNotice() {
    co_await seconds(3);
    txtSaved->hide();
}

// The story is neither saved nor reset here; the next story start takes care of the world.
void scMenu::BtnGoMainMenu() {
    _scPlayer->fps->setPosition(_scOnline->playerHomeTrig->position());
    panelMainMenu->show();
    _scPlayer->camMenu->show();
    Panelpause->hide();
    syncPanels();
}

// ---- Into a story

void scMenu::BtnStroyGame() {
    if (_scSave->SvPanelStarttxt == 0) {
        pftTxt->show(); // the first-run pages lead into the story
        return;
    }
    if (worldPlayed()) {
        continueAfresh();
        return;
    }
    enterStory();
}

void scMenu::enterStory() {
    worldPlayed_ = true;
    _scSave->loadGame();
    camMain->hide();
    panelMainMenu->hide();
    panelLoadingNG();
}

// The restore only hides what the record says was taken, and the pick-up guards live in
// memory: over a played world an item taken after the last Save would come back neither into
// the world nor into the bag. So the story starts from the world as a launch has it.
// What the world owes the player beyond the Save goes along (state/story_continue.h).
void scMenu::continueAfresh() {
    auto c = std::make_unique<StoryContinue>();
    c->language = languageInForce_;
    c->graphics = graphicsInForce_;
    c->music = musicInForce_;
    c->look = lookInForce_;
    c->svLanguage = _scSave->SvLanguage;
    c->svGraphic = _scSave->SvGraphic;
    c->svMusic = _scSave->SvMusic;
    c->endNumber = endNumber;
    c->score = score;
    c->secFind = secFind;
    c->goldCup = goldCup;
    // The repaired car stands in for the broken one from the drive's first cut on.
    c->end = end_ == StoryEnd::None && _scPlayer->car2->activeSelf() ? StoryEnd::Drive : end_;
    c->sayadNotice = txtOpenSayad->activeSelf();
    c->tnNotice = txtOpenTN->activeSelf();
    c->made = gameTime(*this);
    c->raceWait = onlineAgain ? 0 : leftUntil(*this, onlineAgainEnd_);
    c->zumiTalkWait = _scPlayer->zumiTalkLeft();
    c->machineWait = _scPlayer->machineLeft();
    c->peopleWait = _scPlayer->peopleLeft();
    c->spot = _scPlayer->fps->position();
    c->yaw = _scPlayer->fps->yaw();
    for (int i = 0; i < 11 && c->picture == 0; ++i)
        if (imgL[i]->activeSelf()) c->picture = i + 1;
    rt().requestScene(0, std::move(c));
}

// The fresh scene takes over the settings in force, not the stored ones, and the rest of the
// record, then enters the story. The reward counters are the save script's to take over.
void scMenu::arrive(const StoryContinue& c) {
    rt().device().keepScreenAwake();
    if (c.language == 1) buttFarsi();
    if (c.language == 2) buttTurki();
    if (c.graphics == 2)
        buttGrfMed();
    else if (c.graphics == 3)
        buttGrfGood();
    else
        buttGrfLow();
    if (c.music == 2)
        buttMus2();
    else if (c.music == 3)
        buttMus3();
    else if (c.music == 1)
        buttMus1();
    else
        music1->play();
    if (c.look == 1) buttMuoLow();
    if (c.look == 2) buttMuoStandard();
    if (c.look == 3) buttMuoFast();
    _scSave->SvLanguage = c.svLanguage;
    _scSave->SvGraphic = c.svGraphic;
    _scSave->SvMusic = c.svMusic;
    // Where the main menu left the player, and the picture a loading draw of 0 keeps.
    _scPlayer->fps->setYaw(c.yaw);
    _scPlayer->fps->setPosition(c.spot);
    if (c.picture > 0 && !imgL[c.picture - 1]->activeSelf()) {
        for (Object* img : imgL) img->hide();
        imgL[c.picture - 1]->show();
    }
    const Time now = gameTime(*this);
    if (const Time left = c.leftAt(c.raceWait, now); left > 0) {
        onlineAgain = false;
        start(onlineWait(left));
    }
    _scPlayer->waitsGoOn(c.leftAt(c.zumiTalkWait, now), c.leftAt(c.machineWait, now),
                         c.leftAt(c.peopleWait, now));
    enterStory();
    endGoesOn(c);
}

void scMenu::panelLoadingNG() {
    panelLoading->show();
    start(loading());
    // 0 leaves the pictures as the last loading (or the scene) set them.
    const int picture = rt().random().range(0, 12);
    if (picture == 0) return;
    for (Object* img : imgL) img->hide();
    imgL[picture - 1]->show();
}

Sequence scMenu::loading() {
    co_await seconds(5);
    panelLoading->hide();
}

// ---- Side panels

void scMenu::BtnMainmenuSetting() {
    panelSetting->show();
    showChoicesInForce(panelSetting);
}
void scMenu::btnCloseSetting() {
    panelSetting->hide();
}
void scMenu::buttOpenSettingP2() {
    panelSettingPage2->show();
    showChoicesInForce(panelSettingPage2);
}
void scMenu::buttCloseSettingP2() {
    panelSettingPage2->hide();
}
void scMenu::BtnExtra() {
    panelExtra->show();
    cheakExtraPanel();
}
void scMenu::btnCloseExtra() {
    panelExtra->hide();
}
void scMenu::BtnHelp() {
    panelHelp->show();
}
void scMenu::btnCloseHelp() {
    panelHelp->hide();
}
void scMenu::BtnMaker() {
    panelMaker->show();
}
void scMenu::btnCloseMaker() {
    panelMaker->hide();
}
void scMenu::buttOpenPanelProfile() {
    PanelProfile->show();
}
void scMenu::buttCloseMassagePanel() {
    PanelMassage->hide();
}
void scMenu::buttOpenwlkhelp() {
    panelWlkHelp->show();
}
void scMenu::buttClosewlkhelp() {
    panelWlkHelp->hide();
}

// ---- Leaving the game and the outward links

// Unsaved story progress is lost; the store is committed before the game goes.
void scMenu::btnExitOfGame() {
    rt().requestQuit();
}

void scMenu::BtnVote() {
    rt().device().openUrl(menuLinks().vote);
}
void scMenu::btnSite() {
    rt().device().openUrl(menuLinks().site);
}
void scMenu::btnWeblog() {
    rt().device().openUrl(menuLinks().weblog);
}

} // namespace village
