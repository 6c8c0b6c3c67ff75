#pragma once
// The menu script: screens, panels, settings and rewards. So far it carries the bag panel and
// its key, the language, graphics and music settings, and the reward counters with the cup.

#include "engine/object.h"
#include "engine/script.h"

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

    void onStart() override;
    void onUpdate() override;

    void btnOpenBag();
    void btnCloseBag();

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

    void checkGoldenCup();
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
    void language(std::int32_t value);
    void graphics(int quality, bool probes, bool grees, std::int32_t value);
};

} // namespace village
