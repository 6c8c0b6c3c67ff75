// The settings: voice language, graphics presets, menu music and look sensitivity, the reset
// to defaults and the explicit Save, the first-run pages, the profile name and the race music.

#include "engine/controller.h"
#include "engine/runtime.h"
#include "menu/scMenu.h"
#include "player/scPlayer.h"
#include "race/scOnline.h"
#include "state/scSave.h"

#include <cmath>
#include <cstddef>

namespace village {

namespace {
// One option of a choice: the button that selects it and the image that marks it selected.
struct Option {
    Object* button;
    Object* image;
};

// The chosen option's button hides and its image shows; the other options the other way round.
void select(Option chosen, std::initializer_list<Option> others) {
    chosen.button->hide();
    chosen.image->show();
    for (Option o : others) {
        o.button->show();
        o.image->hide();
    }
}

// The group shows the option in force (counted from 1), in the order a choice shows it, or no
// option when none is in force.
void showInForce(std::initializer_list<Option> options, std::int32_t inForce) {
    const Option* chosen = inForce >= 1 && static_cast<std::size_t>(inForce) <= options.size()
                               ? options.begin() + (inForce - 1)
                               : nullptr;
    if (chosen) {
        chosen->button->hide();
        chosen->image->show();
    }
    for (const Option& o : options) {
        if (&o == chosen) continue;
        o.button->show();
        o.image->hide();
    }
}

// The look presets, horizontal and vertical: Low, Standard, Fast.
struct LookPreset {
    float horizontal, vertical;
};
constexpr LookPreset kLook[3] = {{2.0f, 1.0f}, {4.0f, 2.0f}, {6.0f, 3.0f}};
} // namespace

void scMenu::describeSettings(Describe& d) {
    for (auto [name, slot] : {std::pair{"buttMuLow", &buttMuLow},
                              {"buttMuStandard", &buttMuStandard},
                              {"ButtMuFast", &ButtMuFast},
                              {"imgMuLow", &imgMuLow},
                              {"imgMuStandard", &imgMuStandard},
                              {"imgMuFast", &imgMuFast},
                              {"pftTxt", &pftTxt},
                              {"pftLanguage", &pftLanguage},
                              {"pftGraphic", &pftGraphic}})
        d.object(name, *slot);
    d.input("textFromInput", textFromInput);
    d.object("PanelProfile", PanelProfile);
    d.object("buttStopMusic3", buttStopMusic3);

    d.op<&scMenu::buttMuoLow>("buttMuoLow");
    d.op<&scMenu::buttMuoStandard>("buttMuoStandard");
    d.op<&scMenu::buttMuoFast>("buttMuoFast");
    d.op<&scMenu::buttDefault>("buttDefault");
    d.op<&scMenu::buttSaveSetting>("buttSaveSetting");
    d.op<&scMenu::buttpftTxt>("buttpftTxt");
    d.op<&scMenu::buttpftLanguage>("buttpftLanguage");
    d.op<&scMenu::buttpftGraphic>("buttpftGraphic");
    d.op<&scMenu::buttProfile>("buttProfile");
    d.op<&scMenu::buttStopMusi3>("buttStopMusi3");
    d.op<&scMenu::buttPlayMusi3>("buttPlayMusi3");
}

// ---- Language

void scMenu::language(std::int32_t value) {
    _scPlayer->Language = value;
    _scSave->SvLanguage = value;
    languageInForce_ = value;
}

void scMenu::buttFarsi() {
    select({buttFa, imgFa}, {{buttTr, imgTr}});
    language(1);
}

void scMenu::buttTurki() {
    select({buttTr, imgTr}, {{buttFa, imgFa}});
    language(2);
}

void scMenu::DbuttFarsi() {
    select({DbuttFa, DimgFa}, {{DbuttTr, DimgTr}});
    language(1);
}

void scMenu::DbuttTurki() {
    select({DbuttTr, DimgTr}, {{DbuttFa, DimgFa}});
    language(2);
}

// ---- Graphics presets

void scMenu::graphics(int quality, bool probes, bool grees, std::int32_t value) {
    rt().setQualityLevel(quality);
    for (Object* c : Cam) {
        if (probes)
            c->addProbe();
        else
            c->removeProbe();
    }
    grees ? Grees->show() : Grees->hide();
    _scSave->SvGraphic = value;
    graphicsInForce_ = value;
}

void scMenu::buttGrfLow() {
    select({buttGfLow, imgGfLow}, {{buttGfMed, imgGfMed}, {ButtGfGood, imgGfGood}});
    graphics(1, false, false, 1);
}

void scMenu::buttGrfMed() {
    select({buttGfMed, imgGfMed}, {{buttGfLow, imgGfLow}, {ButtGfGood, imgGfGood}});
    graphics(2, false, true, 2);
}

void scMenu::buttGrfGood() {
    select({ButtGfGood, imgGfGood}, {{buttGfLow, imgGfLow}, {buttGfMed, imgGfMed}});
    graphics(5, true, true, 3);
}

void scMenu::DbuttGrfLow() {
    select({DbuttGfLow, DimgGfLow}, {{DbuttGfMed, DimgGfMed}, {DButtGfGood, DimgGfGood}});
    graphics(1, false, false, 1);
}

void scMenu::DbuttGrfMed() {
    select({DbuttGfMed, DimgGfMed}, {{DbuttGfLow, DimgGfLow}, {DButtGfGood, DimgGfGood}});
    graphics(2, false, true, 2);
}

void scMenu::DbuttGrfGood() {
    select({DButtGfGood, DimgGfGood}, {{DbuttGfLow, DimgGfLow}, {DbuttGfMed, DimgGfMed}});
    graphics(5, true, true, 3);
}

// ---- Music

void scMenu::buttMus1() {
    select({buttMu1, imgMu1}, {{buttMu2, imgMu2}, {ButtMu3, imgMu3}});
    if (!music1->isPlaying()) music1->play();
    music2->stop();
    _scSave->SvMusic = 1;
    musicInForce_ = 1;
}

void scMenu::buttMus2() {
    select({buttMu2, imgMu2}, {{buttMu1, imgMu1}, {ButtMu3, imgMu3}});
    music2->play();
    music1->stop();
    _scSave->SvMusic = 2;
    musicInForce_ = 2;
}

void scMenu::buttMus3() {
    select({ButtMu3, imgMu3}, {{buttMu1, imgMu1}, {buttMu2, imgMu2}});
    music1->stop();
    music2->stop();
    _scSave->SvMusic = 3;
    musicInForce_ = 3;
}

// ---- Look sensitivity: not stored; until a preset is picked the controller's own applies

void scMenu::look(float horizontal, float vertical, std::int32_t preset) {
    _scPlayer->_fps->setSensitivity(horizontal, vertical);
    lookInForce_ = preset;
}

void scMenu::buttMuoLow() {
    select({buttMuLow, imgMuLow}, {{buttMuStandard, imgMuStandard}, {ButtMuFast, imgMuFast}});
    look(kLook[0].horizontal, kLook[0].vertical, 1);
}

void scMenu::buttMuoStandard() {
    select({buttMuStandard, imgMuStandard}, {{buttMuLow, imgMuLow}, {ButtMuFast, imgMuFast}});
    look(kLook[1].horizontal, kLook[1].vertical, 2);
}

void scMenu::buttMuoFast() {
    select({ButtMuFast, imgMuFast}, {{buttMuLow, imgMuLow}, {buttMuStandard, imgMuStandard}});
    look(kLook[2].horizontal, kLook[2].vertical, 3);
}

// Until a preset is picked, the one the controller's own sensitivity equals, if any.
std::int32_t scMenu::lookPresetInForce() const {
    if (lookInForce_ != 0) return lookInForce_;
    const FirstPersonController& c = *_scPlayer->_fps;
    for (std::int32_t i = 0; i < 3; ++i)
        if (std::abs(c.xSensitivity() - kLook[i].horizontal) < 1e-4f &&
            std::abs(c.ySensitivity() - kLook[i].vertical) < 1e-4f)
            return i + 1;
    return 0;
}

// ---- What a page of settings shows when it opens

// Each group of the page shows the choice in force: on a fresh store nothing was chosen, yet
// Farsi, Low, the first track and the controller's own look apply; and a choice made on the
// other widget set is in force too.
void scMenu::showChoicesInForce(const Object* page) {
    if (page == panelSetting) {
        showInForce({{buttFa, imgFa}, {buttTr, imgTr}}, _scPlayer->Language);
        showInForce({{buttGfLow, imgGfLow}, {buttGfMed, imgGfMed}, {ButtGfGood, imgGfGood}},
                    graphicsInForce_);
        // Until a track is chosen, the first one that the launch plays.
        showInForce({{buttMu1, imgMu1}, {buttMu2, imgMu2}, {ButtMu3, imgMu3}},
                    musicInForce_ != 0 ? musicInForce_ : 1);
    } else if (page == panelSettingPage2) {
        showInForce(
            {{buttMuLow, imgMuLow}, {buttMuStandard, imgMuStandard}, {ButtMuFast, imgMuFast}},
            lookPresetInForce());
    } else if (page == pftLanguage) {
        showInForce({{DbuttFa, DimgFa}, {DbuttTr, DimgTr}}, _scPlayer->Language);
    } else if (page == pftGraphic) {
        showInForce({{DbuttGfLow, DimgGfLow}, {DbuttGfMed, DimgGfMed}, {DButtGfGood, DimgGfGood}},
                    graphicsInForce_);
    }
}

// ---- Defaults and saving: the defaults are not stored until the player saves them

void scMenu::buttDefault() {
    buttFarsi();
    buttMuoStandard();
    buttGrfLow();
    buttMus1();
}

void scMenu::buttSaveSetting() {
    _scSave->Settingsave();
}

// ---- The first-run pages, shown once per install before the first story

void scMenu::buttpftTxt() {
    pftTxt->hide();
    pftLanguage->show();
    showChoicesInForce(pftLanguage);
}

void scMenu::buttpftLanguage() {
    pftGraphic->show();
    showChoicesInForce(pftGraphic);
    pftLanguage->hide();
}

// What the pages leave is stored as it stands, 0 where nothing was chosen (ignored at the next
// start). The 20 points welcome the new player.
void scMenu::buttpftGraphic() {
    pftGraphic->hide();
    _scSave->Settingsave();
    _scSave->SvPanelStarttxt = 1;
    _scSave->saveFristtxtpanel();
    if (worldPlayed()) { // a race before the first story: the story still starts afresh
        award(20);
        _scSave->saveReward();
        continueAfresh();
        return;
    }
    worldPlayed_ = true;
    _scSave->loadGame();
    camMain->hide();
    panelMainMenu->hide();
    award(20);
    _scSave->saveReward();
    panelLoadingNG();
}

// ---- The profile name, taken as typed: no trimming, no limit, the empty name too

void scMenu::buttProfile() {
    const std::string& typed = textFromInput->text();
    txtYourName->setText(typed);
    txtYourName2->setText(typed);
    _scSave->saveYourName();
    _scOnline->playerName = typed;
    PanelProfile->hide();
}

// ---- The race music, outside the stored settings

void scMenu::buttStopMusi3() {
    buttStopMusic3->hide();
    music3->stop();
}

void scMenu::buttPlayMusi3() {
    buttStopMusic3->show();
    music3->play();
}

} // namespace village
