#include "state/scSave.h"

#include "engine/input.h"
#include "engine/runtime.h"
#include "engine/utf8.h"
#include "menu/scMenu.h"
#include "player/scBag.h"
#include "player/scPlayer.h"
#include "race/scOnline.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace village {

namespace {
// The story record's 34 keys, listed once, in the order Save writes them. Each says where its
// value comes from and where a load puts it back; the world pickup flags and the car parts share
// their keys' names with the save script's fields.
enum class From : std::uint8_t {
    Pickup,  // the save script's pickup flag
    One,     // always 1: the opening line has had its turn
    Counter, // the player's story counter, kept by the save script as loaded
    Bag,     // a placement or bag flag of the bag
    CarPart, // the save script's car part, 1 for good once the bag's part was fitted
};
struct StoryKey {
    const char* key;
    From from;
    std::int32_t scSave::*own = nullptr;       // the save script's field of the key's name
    std::int32_t scPlayer::*counter = nullptr; // Counter
    std::int32_t scBag::*flag = nullptr;       // Bag
    bool scBag::*fitted = nullptr;             // CarPart
};
constexpr StoryKey pickup(const char* key, std::int32_t scSave::*own) {
    return {key, From::Pickup, own};
}
constexpr StoryKey counter(const char* key, std::int32_t scSave::*own,
                           std::int32_t scPlayer::*counter) {
    return {key, From::Counter, own, counter};
}
constexpr StoryKey bagFlag(const char* key, std::int32_t scBag::*flag) {
    return {key, From::Bag, nullptr, nullptr, flag};
}
constexpr StoryKey carPart(const char* key, std::int32_t scSave::*own, bool scBag::*fitted) {
    return {key, From::CarPart, own, nullptr, nullptr, fitted};
}
constexpr StoryKey kStory[] = {
    pickup("SVname", &scSave::SVname),
    pickup("SVbluk", &scSave::SVbluk),
    pickup("SVjak", &scSave::SVjak),
    pickup("SVachar", &scSave::SVachar),
    pickup("SVtire", &scSave::SVtire),
    pickup("SVfalake", &scSave::SVfalake),
    pickup("SVbattery", &scSave::SVbattery),
    pickup("SVkalonmpty", &scSave::SVkalonmpty),
    pickup("SVkalonfull", &scSave::SVkalonfull),
    {"trigStartVoice", From::One, &scSave::trigStartVoice},
    counter("IntPir", &scSave::IntPir, &scPlayer::pirTalk),
    counter("IntBaba", &scSave::IntBaba, &scPlayer::babaTalk),
    counter("IntFarman", &scSave::IntFarman, &scPlayer::farmanTalk),
    counter("IntHasan", &scSave::IntHasan, &scPlayer::hasanTalk),
    counter("IntHalva", &scSave::IntHalva, &scPlayer::halvaTalk),
    bagFlag("IntExistKalon", &scBag::existKalon),
    bagFlag("IntExistFullKalon", &scBag::existFullKalon),
    bagFlag("IntExistBluk", &scBag::existBluk),
    bagFlag("IntExistTirGary", &scBag::existTirGary),
    bagFlag("IntExistJackUp", &scBag::existJackUp),
    bagFlag("IntExistMptyTire", &scBag::existMptyTire),
    carPart("IntcarHasGos", &scSave::IntcarHasGos, &scBag::carHasGos),
    carPart("IntcarHasBattery", &scSave::IntcarHasBattery, &scBag::carHasBattery),
    carPart("IntcarHasTire", &scSave::IntcarHasTire, &scBag::carHasTire),
    bagFlag("InttakeNaame", &scBag::takeNaame),
    bagFlag("InttakeBluk", &scBag::takeBluk),
    bagFlag("InttakeJak", &scBag::takeJak),
    bagFlag("InttakeAchar", &scBag::takeAchar),
    bagFlag("InttakeTayer", &scBag::takeTayer),
    bagFlag("InttakeFalake", &scBag::takeFalake),
    bagFlag("InttakeBattery", &scBag::takeBattery),
    bagFlag("InttakeKalonmpty", &scBag::takeKalonmpty),
    bagFlag("InttakeKalonfull", &scBag::takeKalonfull),
    bagFlag("IntputFalake", &scBag::putFalake),
};
static_assert(std::size(kStory) == 34);
// Deleting starts at the opening-line key and ends with the pickup flags.
constexpr std::size_t kFirstDeleted = 9;
static_assert(kStory[kFirstDeleted].from == From::One);
} // namespace

void scSave::describe(Describe& d) {
    d.link("_scPlayer", _scPlayer);
    d.link("_scBag", _scBag);
    d.object("OBtrigStartVoice", OBtrigStartVoice);
    // The story record's fields of the save script, in the order of its data model.
    for (From group : {From::One, From::Counter, From::CarPart, From::Pickup})
        for (const StoryKey& k : kStory)
            if (k.from == group)
                d.value(k.key, this->*k.own,
                        group == From::Pickup ? Access::Public : Access::Private);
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

// A scene loaded to continue a story keeps the settings in force (the menu brings them over)
// and the reward counters in force: a finished story counted but not yet stored stays counted.
void scSave::onStart() {
    const StoryContinue* c = rt().carried<StoryContinue>();
    if (!c) start(settingsLoad());
    SvPanelStarttxt = rt().prefs().getInt("SvPanelStarttxt");
    loadYourName();
    LoadReward();
    if (!c) return;
    _scMenu->endNumber = c->endNumber;
    _scMenu->score = c->score;
    _scMenu->secFind = c->secFind;
    _scMenu->goldCup = c->goldCup;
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
    const scPlayer& pl = *_scPlayer;
    const scBag& bag = *_scBag;
    for (const StoryKey& k : kStory) {
        switch (k.from) {
        case From::Pickup:
            p.setInt(k.key, this->*k.own);
            break;
        case From::One:
            p.setInt(k.key, 1);
            break;
        case From::Counter:
            p.setInt(k.key, pl.*k.counter);
            break;
        case From::Bag:
            p.setInt(k.key, bag.*k.flag);
            break;
        case From::CarPart:
            if (bag.*k.fitted) this->*k.own = 1; // a part once fitted stays saved as fitted
            p.setInt(k.key, this->*k.own);
            break;
        }
    }
}

void scSave::loadGame() {
    start(worldRestore());
}

void scSave::delSaveStory() {
    delButt->hide();
    for (std::size_t i = 0; i < std::size(kStory); ++i)
        rt().prefs().erase(kStory[(kFirstDeleted + i) % std::size(kStory)].key);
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
    // Every key back into its fields; the car parts reach the bag only through the rules below.
    for (const StoryKey& k : kStory) {
        const std::int32_t v = p.getInt(k.key);
        if (k.own) this->*k.own = v;
        if (k.counter) pl.*k.counter = v;
        if (k.flag) bag.*k.flag = v;
    }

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
    // A story continued after its end was reached keeps the end gate passed, so that the
    // ending cannot start, nor count, a second time.
    const StoryContinue* c = rt().carried<StoryContinue>();
    const bool endReached = c && c->end != StoryEnd::None;
    if (IntHasan == 1 || IntHasan == 2) {
        pl.demoDanceTrig->hide();
        if (IntHasan == 2 && !endReached) pl.houseEndTrig->show();
    }
    // 21 to 23: the parts already on the car; a fitted part is never taken off again.
    if (IntcarHasGos == 1) {
        bag.carHasGos = true;
        bag.usePlaceGas->hide();
        bag.takeKalonfull = 0;
    }
    if (IntcarHasBattery == 1) {
        bag.carHasBattery = true;
        bag.usePlaceBattery->hide();
    }
    if (IntcarHasTire == 1) {
        bag.takeTayer = 0;
        bag.carHasTire = true;
        bag.usePlaceCarTir->hide();
        bag.jakOpen->hide();
        bag.tirOK->show();
    }
}

} // namespace village
