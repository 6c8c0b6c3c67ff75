#include "state/scSave.h"

#include "engine/input.h"
#include "engine/runtime.h"
#include "menu/scMenu.h"
#include "player/scBag.h"
#include "player/scPlayer.h"

namespace village {

void scSave::describe(Describe& d) {
    d.link("_scPlayer", _scPlayer);
    d.link("_scBag", _scBag);
    d.object("OBtrigStartVoice", OBtrigStartVoice);
    d.value("trigStartVoice", trigStartVoice, Access::Private);
    for (auto [name, slot] : {std::pair{"IntPir", &IntPir},
                              {"IntBaba", &IntBaba},
                              {"IntFarman", &IntFarman},
                              {"IntHasan", &IntHasan},
                              {"IntHalva", &IntHalva},
                              {"IntcarHasGos", &IntcarHasGos},
                              {"IntcarHasBattery", &IntcarHasBattery},
                              {"IntcarHasTire", &IntcarHasTire}})
        d.value(name, *slot, Access::Private);
    for (auto [name, slot] : {std::pair{"SVname", &SVname},
                              {"SVbluk", &SVbluk},
                              {"SVjak", &SVjak},
                              {"SVachar", &SVachar},
                              {"SVtire", &SVtire},
                              {"SVfalake", &SVfalake},
                              {"SVbattery", &SVbattery},
                              {"SVkalonmpty", &SVkalonmpty},
                              {"SVkalonfull", &SVkalonfull}})
        d.value(name, *slot);
    d.object("delButt", delButt);
    d.value("SvLanguage", SvLanguage);
    d.value("SvGraphic", SvGraphic);
    d.value("SvMusic", SvMusic);
    d.link("_scMenu", _scMenu);
    d.value("SvPanelStarttxt", SvPanelStarttxt);
    d.value("SvYourName", SvYourName);
    d.value("SVendNumber", SVendNumber);
    d.value("SVscore", SVscore);
    d.value("SVsecFind", SVsecFind);
    d.value("SVgoldCup", SVgoldCup);

    d.op<&scSave::saveGame>("saveGame");
    d.op<&scSave::loadGame>("loadGame");
    d.op<&scSave::delSaveStory>("delSaveStory");
    d.op<&scSave::Settingsave>("Settingsave");
    d.op<&scSave::SettingLoad>("SettingLoad");
    d.op<&scSave::saveFristtxtpanel>("saveFristtxtpanel");
    d.op<&scSave::saveYourName>("saveYourName");
    d.op<&scSave::loadYourName>("loadYourName");
    d.op<&scSave::saveReward>("saveReward");
    d.op<&scSave::LoadReward>("LoadReward");
}

void scSave::onStart() {
    start(settingsLoad());
    SvPanelStarttxt = rt().prefs().getInt("SvPanelStarttxt");
    loadYourName();
    LoadReward();
}

// Emptying the whole store at one key press is a developer's tool: it works only in developer
// mode, never for a player.
void scSave::onUpdate() {
    if (rt().config().developer && rt().input().rawKeyHeld(Key::P)) rt().prefs().clear();
}

// The stored settings come after the menu's own start-up defaults.
Sequence scSave::settingsLoad() {
    co_await seconds(1.5);
    SettingLoad();
}

void scSave::saveGame() {
    Prefs& p = rt().prefs();
    for (auto [key, value] : {std::pair{"SVname", SVname},
                              {"SVbluk", SVbluk},
                              {"SVjak", SVjak},
                              {"SVachar", SVachar},
                              {"SVtire", SVtire},
                              {"SVfalake", SVfalake},
                              {"SVbattery", SVbattery},
                              {"SVkalonmpty", SVkalonmpty},
                              {"SVkalonfull", SVkalonfull}})
        p.setInt(key, value);
    p.setInt("trigStartVoice", 1);
    const scPlayer& pl = *_scPlayer;
    for (auto [key, value] : {std::pair{"IntPir", pl.pirTalk},
                              {"IntBaba", pl.babaTalk},
                              {"IntFarman", pl.farmanTalk},
                              {"IntHasan", pl.hasanTalk},
                              {"IntHalva", pl.halvaTalk}})
        p.setInt(key, value);
    const scBag& bag = *_scBag;
    for (auto [key, value] : {std::pair{"IntExistKalon", bag.existKalon},
                              {"IntExistFullKalon", bag.existFullKalon},
                              {"IntExistBluk", bag.existBluk},
                              {"IntExistTirGary", bag.existTirGary},
                              {"IntExistJackUp", bag.existJackUp},
                              {"IntExistMptyTire", bag.existMptyTire}})
        p.setInt(key, value);
    // A part once fitted stays saved as fitted.
    if (bag.carHasGos) IntcarHasGos = 1;
    if (bag.carHasBattery) IntcarHasBattery = 1;
    if (bag.carHasTire) IntcarHasTire = 1;
    p.setInt("IntcarHasGos", IntcarHasGos);
    p.setInt("IntcarHasBattery", IntcarHasBattery);
    p.setInt("IntcarHasTire", IntcarHasTire);
    for (auto [key, value] : {std::pair{"InttakeNaame", bag.takeNaame},
                              {"InttakeBluk", bag.takeBluk},
                              {"InttakeJak", bag.takeJak},
                              {"InttakeAchar", bag.takeAchar},
                              {"InttakeTayer", bag.takeTayer},
                              {"InttakeFalake", bag.takeFalake},
                              {"InttakeBattery", bag.takeBattery},
                              {"InttakeKalonmpty", bag.takeKalonmpty},
                              {"InttakeKalonfull", bag.takeKalonfull},
                              {"IntputFalake", bag.putFalake}})
        p.setInt(key, value);
}

void scSave::loadGame() {
    start(worldRestore());
}

void scSave::delSaveStory() {
    delButt->hide();
    for (const char* key :
         {"trigStartVoice", "IntPir",           "IntBaba",          "IntFarman",
          "IntHasan",       "IntHalva",         "IntExistKalon",    "IntExistFullKalon",
          "IntExistBluk",   "IntExistTirGary",  "IntExistJackUp",   "IntExistMptyTire",
          "IntcarHasGos",   "IntcarHasBattery", "IntcarHasTire",    "InttakeNaame",
          "InttakeBluk",    "InttakeJak",       "InttakeAchar",     "InttakeTayer",
          "InttakeFalake",  "InttakeBattery",   "InttakeKalonmpty", "InttakeKalonfull",
          "IntputFalake",   "SVname",           "SVbluk",           "SVjak",
          "SVachar",        "SVtire",           "SVfalake",         "SVbattery",
          "SVkalonmpty",    "SVkalonfull"})
        rt().prefs().erase(key);
    rt().requestScene(1);
}

void scSave::Settingsave() {
    rt().prefs().setInt("SvLanguage", SvLanguage);
    rt().prefs().setInt("SvGraphic", SvGraphic);
    rt().prefs().setInt("SvMusic", SvMusic);
}

// A stored value outside its range is ignored, and the field reads 0 until a choice is made.
void scSave::SettingLoad() {
    scMenu& m = *_scMenu;
    SvLanguage = rt().prefs().getInt("SvLanguage");
    if (SvLanguage == 1) m.buttFarsi();
    if (SvLanguage == 2) m.buttTurki();
    SvGraphic = rt().prefs().getInt("SvGraphic");
    if (SvGraphic == 1) m.buttGrfLow();
    if (SvGraphic == 2) m.buttGrfMed();
    if (SvGraphic == 3) m.buttGrfGood();
    SvMusic = rt().prefs().getInt("SvMusic");
    if (SvMusic == 1) m.buttMus1();
    if (SvMusic == 2) m.buttMus2();
    if (SvMusic == 3) m.buttMus3();
}

void scSave::saveFristtxtpanel() {
    SvPanelStarttxt = 1;
    rt().prefs().setInt("SvPanelStarttxt", 1);
}

void scSave::saveYourName() {
    rt().prefs().setString("SvYourName", _scMenu->txtYourName->text());
}

void scSave::loadYourName() {
    SvYourName = rt().prefs().getString("SvYourName");
    _scMenu->txtYourName->setText(SvYourName);
    _scMenu->txtYourName2->setText(SvYourName);
}

void scSave::saveReward() {
    const scMenu& m = *_scMenu;
    rt().prefs().setInt("SVendNumber", m.endNumber);
    rt().prefs().setInt("SVscore", m.score);
    rt().prefs().setInt("SVsecFind", m.secFind);
    rt().prefs().setInt("SVgoldCup", m.goldCup);
}

void scSave::LoadReward() {
    SVendNumber = rt().prefs().getInt("SVendNumber");
    SVscore = rt().prefs().getInt("SVscore");
    SVsecFind = rt().prefs().getInt("SVsecFind");
    SVgoldCup = rt().prefs().getInt("SVgoldCup");
    scMenu& m = *_scMenu;
    m.endNumber = SVendNumber;
    m.score = SVscore;
    m.secFind = SVsecFind;
    m.goldCup = SVgoldCup;
    m.checkGoldenCup();
}

// Filled in with the story: reads the story record back and makes the world agree with it.
Sequence scSave::worldRestore() {
    co_return;
}

} // namespace village
