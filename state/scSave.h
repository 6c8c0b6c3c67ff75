#pragma once
// The save script: everything the game keeps between runs, in the preference store under the
// game's own keys. The story record (34 keys), the settings, the first-run marker, the profile
// name and the reward counters; and the world restore that follows a story load.

#include "engine/object.h"
#include "engine/script.h"

#include <string>

namespace village {

class scBag;
class scMenu;
class scOnline;
class scPlayer;

class scSave final : public Script {
public:
    static constexpr std::string_view kClass = "scSave";
    std::string_view className() const override { return kClass; }
    void describe(Describe& d) override;

    scPlayer* _scPlayer = nullptr;
    scBag* _scBag = nullptr;
    Object* OBtrigStartVoice = nullptr;
    std::int32_t trigStartVoice = 0; // private
    // Story counters as loaded (private)
    std::int32_t IntPir = 0, IntBaba = 0, IntFarman = 0, IntHasan = 0, IntHalva = 0;
    // Car parts as loaded or last saved (private)
    std::int32_t IntcarHasGos = 0, IntcarHasBattery = 0, IntcarHasTire = 0;
    // World pickup flags: 1 once the item has left its place in the world
    std::int32_t SVname = 0, SVbluk = 0, SVjak = 0, SVachar = 0, SVtire = 0, SVfalake = 0;
    std::int32_t SVbattery = 0, SVkalonmpty = 0, SVkalonfull = 0;
    Object* delButt = nullptr;
    // The settings in force
    std::int32_t SvLanguage = 0, SvGraphic = 0, SvMusic = 0;
    scMenu* _scMenu = nullptr;
    std::int32_t SvPanelStarttxt = 0; // the first-run marker
    std::string SvYourName;
    // Reward counters as loaded
    std::int32_t SVendNumber = 0, SVscore = 0, SVsecFind = 0, SVgoldCup = 0;
    scOnline* _scOnline = nullptr; // the race script, which takes the name

    void onStart() override;
    void onUpdate() override;

    void saveGame();
    void loadGame();
    void delSaveStory();
    void Settingsave();
    void SettingLoad();
    void saveFristtxtpanel();
    void saveYourName();
    void loadYourName();
    void saveReward();
    void LoadReward();

private:
    Sequence settingsLoad();
    Sequence worldRestore();
};

} // namespace village
