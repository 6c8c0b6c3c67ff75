#pragma once
// The menu script: screens, panels, settings and rewards. The main menu and its side panels,
// the way into a story (first-run pages, loading panel, world restore), the pause menu with
// Save and the way back, the bag panel and its key, the exit and the outward links; the
// settings (menu/settings.cpp); the reward counters with the cup.

#include "engine/object.h"
#include "engine/runtime.h"
#include "engine/script.h"
#include "state/story_continue.h"

namespace village {

class scBag;
class scOnline;
class scPlayer;
class scSave;

class scMenu final : public Script {
public:
    static constexpr std::string_view kClass = "scMenu";
    std::string_view className() const override { return kClass; }
    void describe(Describe& d) override;

    // The bag panel and the scripts
    Object* Bag = nullptr;
    scSave* _scSave = nullptr;
    scBag* _scBag = nullptr;
    scPlayer* _scPlayer = nullptr;
    Clip* auBag = nullptr;
    Object* panelMainMenu = nullptr;
    // Language widgets, first and second set
    Object *buttFa = nullptr, *imgFa = nullptr, *buttTr = nullptr, *imgTr = nullptr;
    Object *DbuttFa = nullptr, *DimgFa = nullptr, *DbuttTr = nullptr, *DimgTr = nullptr;
    // Graphics widgets and what the presets switch
    Object *buttGfLow = nullptr, *buttGfMed = nullptr, *ButtGfGood = nullptr;
    Object *imgGfLow = nullptr, *imgGfMed = nullptr, *imgGfGood = nullptr;
    Object* Cam[11] = {}; // Cam1 … Cam11
    Object* Grees = nullptr;
    Object *DbuttGfLow = nullptr, *DbuttGfMed = nullptr, *DButtGfGood = nullptr;
    Object *DimgGfLow = nullptr, *DimgGfMed = nullptr, *DimgGfGood = nullptr;
    // Music widgets and the two menu tracks
    Object *buttMu1 = nullptr, *buttMu2 = nullptr, *ButtMu3 = nullptr;
    Object *imgMu1 = nullptr, *imgMu2 = nullptr, *imgMu3 = nullptr;
    Clip *music1 = nullptr, *music2 = nullptr;
    // Profile name labels
    Label *txtYourName = nullptr, *txtYourName2 = nullptr;
    // Reward counters
    std::int32_t endNumber = 0, score = 0, secFind = 0, goldCup = 0;
    // Rewards, extras and end titles: the extras panel's labels, pages and locks, the end-titles
    // panel, the reward panel and its two notices
    Label *uiEndNumber = nullptr, *uiEscore = nullptr;
    Clip* auEndTitr = nullptr;
    Animator* AnimTitr = nullptr;
    Object *titrText = nullptr, *panelEndTitr = nullptr;
    Object* panelE[11] = {}; // panelE1 … panelE11
    Object* panelReward = nullptr;
    Object *txtOpenSayad = nullptr, *txtOpenTN = nullptr;
    Object* fbutt[11] = {}; // the locks fbutt1 … fbutt11, over the extras' open buttons

    // ---- Screens: the panels, the pause menu, the loading panel (the menu's camera camMain,
    //      PanelpauseOnline and PanelMassage are declared with the race's fields below)
    Object *panelSetting = nullptr, *panelExtra = nullptr, *panelHelp = nullptr;
    Object *panelMaker = nullptr, *panelSettingPage2 = nullptr, *panelWlkHelp = nullptr;
    Object *Panelpause = nullptr, *txtSaved = nullptr;
    Object* imgL[11] = {}; // imgL1 … imgL11, the loading pictures
    Object* panelLoading = nullptr;

    // ---- Settings: look sensitivity, the first-run pages, the profile, the race music
    Object *buttMuLow = nullptr, *buttMuStandard = nullptr, *ButtMuFast = nullptr;
    Object *imgMuLow = nullptr, *imgMuStandard = nullptr, *imgMuFast = nullptr;
    Object *pftTxt = nullptr, *pftLanguage = nullptr, *pftGraphic = nullptr;
    TextInput* textFromInput = nullptr;
    Object* PanelProfile = nullptr;
    Object* buttStopMusic3 = nullptr; // music3 is declared with the race's fields

    void onStart() override;
    void onUpdate() override;
    // The menus, the pause panel and the bag work while the game is paused.
    bool runsWhilePaused() const override { return true; }

    // ---- Screens
    void btnOpenPauseMenu();
    void btnClosePauseMenu();
    void btnSave();
    void BtnGoMainMenu();
    void BtnStroyGame();
    void panelLoadingNG();
    void BtnMainmenuSetting();
    void btnCloseSetting();
    void buttOpenSettingP2();
    void buttCloseSettingP2();
    void BtnExtra();
    void btnCloseExtra();
    void BtnHelp();
    void btnCloseHelp();
    void BtnMaker();
    void btnCloseMaker();
    void buttOpenPanelProfile();
    void buttCloseMassagePanel();
    void buttOpenwlkhelp();
    void buttClosewlkhelp();
    void btnExitOfGame();
    void BtnVote();
    void btnSite();
    void btnWeblog();

    // ---- Settings
    void buttMuoLow();
    void buttMuoStandard();
    void buttMuoFast();
    void buttDefault();
    void buttSaveSetting();
    void buttpftTxt();
    void buttpftLanguage();
    void buttpftGraphic();
    void buttProfile();
    void buttStopMusi3();
    void buttPlayMusi3();

    void btnOpenBag();
    void btnCloseBag();
    void btnBagKey();

    void buttFarsi();
    void buttTurki();
    void DbuttFarsi();
    void DbuttTurki();
    void buttGrfLow();
    void buttGrfMed();
    void buttGrfGood();
    void DbuttGrfLow();
    void DbuttGrfMed();
    void DbuttGrfGood();
    void buttMus1();
    void buttMus2();
    void buttMus3();

    // Rewards, extras and end titles
    void endTitr();
    void btnMassEndTitr();
    void rewardPanel();
    void cheakEndReward();
    void buttCloseRewardPanel();
    void checkGoldenCup();
    void cheakExtraPanel();
    template <int N> void buttOpenE() { panelE[N - 1]->show(); }
    template <int N> void buttCloseE() { panelE[N - 1]->hide(); }
    // Adds to the score, which stops at the top of its range.
    void award(std::int32_t points);

    // The race: entry from the main menu, the race pause, the re-entry cool-down
    // (race/menu_race.cpp)
    Object* OnlineMap = nullptr;
    Object* bagFromUi = nullptr;
    Clip* auEnterOnline = nullptr;
    Object* panelMassage2 = nullptr; // wait before another race
    bool onlineAgain = true;         // private: a race may be entered now
    // Shared with the menu's screens, which declare them too once they are built
    scOnline* _scOnline = nullptr;
    Object* camMain = nullptr; // the menu's camera, hidden by the start of a story or race
    Object* PanelpauseOnline = nullptr;
    Object* PanelMassage = nullptr; // a name is needed first
    Clip* music3 = nullptr;
    void describeRace(Describe& d);
    void BtnOnlineGame();
    void buttResumeOnline();
    void BtnGoMainMenuFromOnline();
    void buttCloseOnlineAgainPanel();
    Sequence onlineEnterAgainTimer();

private:
    void describeRewards(Describe& d);
    Sequence endTitrWatch();
    Sequence titrMessage();

    void describeScreens(Describe& d);
    void describeSettings(Describe& d);
    void language(std::int32_t value);
    void graphics(int quality, bool probes, bool grees, std::int32_t value);
    void look(float horizontal, float vertical, std::int32_t preset);
    std::int32_t lookPresetInForce() const;
    // A page of settings (the panel, its second page, the first-run pages) opens showing the
    // choices in force.
    void showChoicesInForce(const Object* page);

    // ---- Keys and panels: Escape, the bag's key, the pause, the prompt
    Object* topPanel() const;
    void escape();
    bool bagMayOpen() const;
    void syncPanels();
    std::string_view prompt() const;

    // ---- The way into a story
    Sequence savedNotice();
    Sequence loading();
    // The story is entered from the main menu: the restore starts under the loading panel.
    void enterStory();
    // A story or race has started since the scene was loaded: the world is not as a launch
    // has it.
    bool worldPlayed() const { return worldPlayed_; }
    // The game scene is loaded afresh and the story entered there, with the settings in force.
    void continueAfresh();
    void arrive(const StoryContinue& c);
    // The end the old scene had reached goes on: the drive or the titles start over, an open
    // reward panel stays open with what it counted.
    void endGoesOn(const StoryContinue& c);
    // The wait before another race: the whole cool-down, or what a continue left of it.
    Sequence onlineWait(Time wait);

    // The settings in force, 0 until chosen, for a story continued in a fresh scene.
    std::int32_t languageInForce_ = 0, graphicsInForce_ = 0, musicInForce_ = 0, lookInForce_ = 0;
    bool worldPlayed_ = false;
    Time onlineAgainEnd_ = 0; // the race cool-down's end, game time
    StoryEnd end_ = StoryEnd::None;
};

} // namespace village
