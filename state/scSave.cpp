#include "state/scSave.h"

#include "engine/input.h"
#include "engine/runtime.h"
#include "engine/utf8.h"
#include "menu/scMenu.h"
#include "player/scBag.h"
#include "player/scPlayer.h"
#include "race/scOnline.h"

#include <algorithm>

namespace village {

namespace {
// The story record's keys with the fields they hold, each group in the order it is saved and
// read. The world pickup flags share their keys' names.
struct Pickup {
    const char* key;
    std::int32_t scSave::*field;
};
constexpr Pickup kPickups[] = {{"SVname", &scSave::SVname},
                               {"SVbluk", &scSave::SVbluk},
                               {"SVjak", &scSave::SVjak},
                               {"SVachar", &scSave::SVachar},
                               {"SVtire", &scSave::SVtire},
                               {"SVfalake", &scSave::SVfalake},
                               {"SVbattery", &scSave::SVbattery},
                               {"SVkalonmpty", &scSave::SVkalonmpty},
                               {"SVkalonfull", &scSave::SVkalonfull}};

// A story counter: the player's field, and the save script's copy as loaded.
struct Counter {
    const char* key;
    std::int32_t scPlayer::*counter;
    std::int32_t scSave::*loaded;
};
constexpr Counter kCounters[] = {{"IntPir", &scPlayer::pirTalk, &scSave::IntPir},
                                 {"IntBaba", &scPlayer::babaTalk, &scSave::IntBaba},
                                 {"IntFarman", &scPlayer::farmanTalk, &scSave::IntFarman},
                                 {"IntHasan", &scPlayer::hasanTalk, &scSave::IntHasan},
                                 {"IntHalva", &scPlayer::halvaTalk, &scSave::IntHalva}};

struct BagFlag {
    const char* key;
    std::int32_t scBag::*field;
};
constexpr BagFlag kPlacements[] = {
    {"IntExistKalon", &scBag::existKalon},   {"IntExistFullKalon", &scBag::existFullKalon},
    {"IntExistBluk", &scBag::existBluk},     {"IntExistTirGary", &scBag::existTirGary},
    {"IntExistJackUp", &scBag::existJackUp}, {"IntExistMptyTire", &scBag::existMptyTire}};
constexpr BagFlag kHeld[] = {{"InttakeNaame", &scBag::takeNaame},
                             {"InttakeBluk", &scBag::takeBluk},
                             {"InttakeJak", &scBag::takeJak},
                             {"InttakeAchar", &scBag::takeAchar},
                             {"InttakeTayer", &scBag::takeTayer},
                             {"InttakeFalake", &scBag::takeFalake},
                             {"InttakeBattery", &scBag::takeBattery},
                             {"InttakeKalonmpty", &scBag::takeKalonmpty},
                             {"InttakeKalonfull", &scBag::takeKalonfull},
                             {"IntputFalake", &scBag::putFalake}};
} // namespace

void scSave::describe(Describe& d) {
    d.link("_scPlayer", _scPlayer);
    d.link("_scBag", _scBag);
    d.object("OBtrigStartVoice", OBtrigStartVoice);
    d.value("trigStartVoice", trigStartVoice, Access::Private);
    for (const Counter& c : kCounters) d.value(c.key, this->*c.loaded, Access::Private);
    d.value("IntcarHasGos", IntcarHasGos, Access::Private);
    d.value("IntcarHasBattery", IntcarHasBattery, Access::Private);
    d.value("IntcarHasTire", IntcarHasTire, Access::Private);
    for (const Pickup& f : kPickups) d.value(f.key, this->*f.field);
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
    d.link("_scOnline", _scOnline);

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

// A scene loaded to continue a story keeps the settings in force: the menu brings them over.
void scSave::onStart() {
    if (!rt().carried<StoryContinue>()) start(settingsLoad());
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
    for (const Pickup& f : kPickups) p.setInt(f.key, this->*f.field);
    p.setInt("trigStartVoice", 1);
    const scPlayer& pl = *_scPlayer;
    for (const Counter& c : kCounters) p.setInt(c.key, pl.*c.counter);
    const scBag& bag = *_scBag;
    for (const BagFlag& f : kPlacements) p.setInt(f.key, bag.*f.field);
    // A part once fitted stays saved as fitted.
    if (bag.carHasGos) IntcarHasGos = 1;
    if (bag.carHasBattery) IntcarHasBattery = 1;
    if (bag.carHasTire) IntcarHasTire = 1;
    p.setInt("IntcarHasGos", IntcarHasGos);
    p.setInt("IntcarHasBattery", IntcarHasBattery);
    p.setInt("IntcarHasTire", IntcarHasTire);
    for (const BagFlag& f : kHeld) p.setInt(f.key, bag.*f.field);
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

// A stored value outside its range is ignored like 0, and the field reads 0 until a choice is
// made, so the next Save of the settings writes a value the game knows.
void scSave::SettingLoad() {
    scMenu& m = *_scMenu;
    auto stored = [&](const char* key, std::int32_t top) {
        const std::int32_t v = rt().prefs().getInt(key);
        return v >= 1 && v <= top ? v : 0;
    };
    SvLanguage = stored("SvLanguage", 2);
    if (SvLanguage == 1) m.buttFarsi();
    if (SvLanguage == 2) m.buttTurki();
    SvGraphic = stored("SvGraphic", 3);
    if (SvGraphic == 1) m.buttGrfLow();
    if (SvGraphic == 2) m.buttGrfMed();
    if (SvGraphic == 3) m.buttGrfGood();
    SvMusic = stored("SvMusic", 3);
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
    // A name kept by an older game or another program may be longer than any panel shows,
    // or not text at all: read as the profile's input would have taken it.
    SvYourName = validUtf8(rt().prefs().getString("SvYourName"), TextInput::kMaxChars);
    _scMenu->txtYourName->setText(SvYourName);
    _scMenu->txtYourName2->setText(SvYourName);
    _scOnline->playerName = SvYourName;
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
    // The counts only grow from 0: a negative one in an edited store counts as none, so the
    // unlocks and notices start over and the next save writes a count again.
    m.endNumber = std::max(SVendNumber, 0);
    m.score = std::max(SVscore, 0);
    m.secFind = SVsecFind;
    m.goldCup = SVgoldCup;
    m.checkGoldenCup();
}

// Reads the story record back under the loading panel and makes the world agree with it. A
// rule that asks for 1 needs exactly 1: a value out of range only skips the rules that name it.
// Where two rules touch one value, the later one knows better (rule 17 after 16, 20 after 18,
// 23 after 13 and 14).
Sequence scSave::worldRestore() {
    co_await seconds(1);

    Prefs& p = rt().prefs();
    scPlayer& pl = *_scPlayer;
    scBag& bag = *_scBag;
    for (const Pickup& f : kPickups) this->*f.field = p.getInt(f.key);
    trigStartVoice = p.getInt("trigStartVoice");
    for (const Counter& c : kCounters) this->*c.loaded = pl.*c.counter = p.getInt(c.key);
    for (const BagFlag& f : kPlacements) bag.*f.field = p.getInt(f.key);
    IntcarHasGos = p.getInt("IntcarHasGos");
    for (const BagFlag& f : kHeld) bag.*f.field = p.getInt(f.key);

    // 1 to 8: the items already taken from the world.
    if (SVkalonmpty == 1) pl.kalon1->hide();
    if (SVbattery == 1) {
        for (Object* o : {pl.battery, pl.light1, pl.light2, pl.light3}) o->hide();
        pl.auElectric->stop();
    }
    if (SVfalake == 1) pl.falake->hide();
    if (SVtire == 1) {
        bag.tirGari->hide();
        bag.hidePichGari->show();
    }
    if (SVachar == 1) pl.achar->hide();
    if (SVjak == 1) pl.jak->hide();
    if (SVbluk == 1) pl.bluk->hide();
    // The opening-line trigger may have removed itself already; hiding it then does nothing.
    if (trigStartVoice == 1) OBtrigStartVoice->hide();
    // 9 to 15: how far the repair has come.
    if (bag.existKalon == 1) {
        bag.takeKalonmpty = 0;
        bag.usePlaceKalon->hide();
        bag.hideKalon->show();
    }
    if (SVkalonfull == 1) pl.kalon2->hide();
    if (bag.existFullKalon == 1) {
        bag.takeFalake = 0;
        bag.usePlaceFalake->hide();
        bag.hideFalake->show();
    }
    if (bag.existBluk == 1) {
        bag.takeBluk = 0;
        bag.usePlaceBluk->hide();
        bag.hideBluk->show();
    }
    if (bag.existTirGary == 1) {
        bag.takeTayer = 1;
        bag.tirGari->hide();
        bag.hidePichGari->show();
        if (bag.existMptyTire == 1) bag.takeAchar = 0;
    }
    if (bag.existJackUp == 1) {
        bag.takeJak = 0;
        bag.jakOpen->show();
        bag.usePlaceJak->hide();
        bag.tirUp->show();
        bag.tirDn->hide();
    }
    if (bag.existMptyTire == 1) {
        bag.tirUp->hide();
        bag.pichGrandCar->show();
        bag.tirOut->show();
        if (bag.existTirGary == 1) bag.takeAchar = 0;
    }
    // 16 to 20: the letter and the villagers the story has moved.
    if (IntBaba == 1 && IntPir == 1) pl.naame->show();
    if (SVname == 1) pl.naame->hide();
    if (IntHalva == 1) {
        pl.hasanSitModel->show();
        pl.demoDanceTrig->show();
    }
    if (IntFarman == 1) {
        pl.pirSit->show();
        pl.pirStand->hide();
    }
    if (IntHasan == 1 || IntHasan == 2) {
        pl.demoDanceTrig->hide();
        if (IntHasan == 2) pl.houseEndTrig->show();
    }
    // 21 to 23: the parts already on the car; a fitted part is never taken off again.
    if (IntcarHasGos == 1) {
        bag.carHasGos = true;
        bag.usePlaceGas->hide();
        bag.takeKalonfull = 0;
    }
    IntcarHasBattery = p.getInt("IntcarHasBattery");
    if (IntcarHasBattery == 1) {
        bag.carHasBattery = true;
        bag.usePlaceBattery->hide();
    }
    IntcarHasTire = p.getInt("IntcarHasTire");
    if (IntcarHasTire == 1) {
        bag.takeTayer = 0;
        bag.carHasTire = true;
        bag.usePlaceCarTir->hide();
        bag.jakOpen->hide();
        bag.tirOK->show();
    }
}

} // namespace village
