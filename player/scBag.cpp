/*
 * Turns the choice of a bag item into its large image and, when the player stands at the right
 * place, into a step of the car repair. A step changes the props there, closes the bag through
 * scMenu, starts an animation and a sound through scPlayer, and raises a progress flag. Some steps
 * test flags raised by earlier ones: the can before the valve wheel, the block before the cart's
 * wheel, the jack before the flat wheel, and the flat wheel off before the new one goes on. Fuel
 * and battery wait for no other step.
 */
#include "player/scBag.h"

#include "menu/scMenu.h"
#include "player/interaction_codes.h"
#include "player/place_triggers.h"
#include "player/scFrontTest.h"
#include "player/scPlayer.h"
#include "state/scSave.h"

namespace village {

void scBag::describe(Describe& d) {
    d.link("ft", ft);
    d.link("_scMenu", _scMenu);
    d.link("_scPlayer", _scPlayer);
    d.link("_scSave", _scSave);
    d.link("_scUpfalake", _scUpfalake);
    d.link("_scTrigJak", _scTrigJak);
    for (auto [name, slot] : {std::pair{"takeNaame", &takeNaame},
                              {"takeBluk", &takeBluk},
                              {"takeJak", &takeJak},
                              {"takeAchar", &takeAchar},
                              {"takeTayer", &takeTayer},
                              {"takeFalake", &takeFalake},
                              {"takeBattery", &takeBattery},
                              {"takeKalonmpty", &takeKalonmpty},
                              {"takeKalonfull", &takeKalonfull}})
        d.value(name, *slot);
    for (auto [name, slot] : {std::pair{"Bnaame", &Bnaame},
                              {"Bbluk", &Bbluk},
                              {"Bjak", &Bjak},
                              {"Bachar", &Bachar},
                              {"Btayer", &Btayer},
                              {"Bfalake", &Bfalake},
                              {"Bbattery", &Bbattery},
                              {"Bkalonmpty", &Bkalonmpty},
                              {"Bkalonfull", &Bkalonfull},
                              {"naame", &naame},
                              {"bluk", &bluk},
                              {"jak", &jak},
                              {"achar", &achar},
                              {"tayer", &tayer},
                              {"falake", &falake},
                              {"battery", &battery},
                              {"kalonmpty", &kalonmpty},
                              {"kalonfull", &kalonfull},
                              {"nom9", &nom9}})
        d.object(name, *slot);
    for (auto [name, slot] : {std::pair{"existKalon", &existKalon},
                              {"putFalake", &putFalake},
                              {"existFullKalon", &existFullKalon},
                              {"existBluk", &existBluk},
                              {"existTirGary", &existTirGary},
                              {"existJackUp", &existJackUp},
                              {"existMptyTire", &existMptyTire}})
        d.value(name, *slot);
    d.value("carHasGos", carHasGos);
    d.value("carHasBattery", carHasBattery);
    d.value("carHasTire", carHasTire);
    for (auto [name, slot] : {std::pair{"usePlaceKalon", &usePlaceKalon},
                              {"usePlaceFalake", &usePlaceFalake},
                              {"usePlaceGas", &usePlaceGas},
                              {"usePlaceBluk", &usePlaceBluk},
                              {"usePlaceJak", &usePlaceJak},
                              {"usePlaceCarTir", &usePlaceCarTir},
                              {"usePlaceBattery", &usePlaceBattery},
                              {"hideKalon", &hideKalon},
                              {"hideFalake", &hideFalake},
                              {"hideBluk", &hideBluk},
                              {"tirGari", &tirGari},
                              {"hidePichGari", &hidePichGari},
                              {"jakOpen", &jakOpen},
                              {"tirUp", &tirUp},
                              {"tirDn", &tirDn},
                              {"pichGrandCar", &pichGrandCar},
                              {"tirOut", &tirOut},
                              {"tirOK", &tirOK}})
        d.object(name, *slot);
    d.clip("auTir", auTir);
    d.clip("auGasinKalon", auGasinKalon);
    d.clip("auGasinCar", auGasinCar);
    d.clip("auJak", auJak);

    d.op<&scBag::checkBage>("checkBage");
    d.op<&scBag::hideAllBageImage>("hideAllBageImage");
    d.op<&scBag::selectName>("selectName");
    d.op<&scBag::selectBluke>("selectBluke");
    d.op<&scBag::selectJak>("selectJak");
    d.op<&scBag::selectAchar>("selectAchar");
    d.op<&scBag::selectTayer>("selectTayer");
    d.op<&scBag::selectFalake>("selectFalake");
    d.op<&scBag::selectBattery>("selectBattery");
    d.op<&scBag::selectKalonmpty>("selectKalonmpty");
    d.op<&scBag::selectKalonfull>("selectKalonfull");
}

// The table copies the held flags when it is built, so a flag that a select method clears later
// reaches its slot button only at the next call. The select methods do not test the held flags
// themselves; hiding the button is what keeps an item that is not held from being chosen.
void scBag::checkBage() {
    const std::pair<std::int32_t, Object*> slots[] = {
        {takeNaame, Bnaame},     {takeBluk, Bbluk},           {takeJak, Bjak},
        {takeAchar, Bachar},     {takeTayer, Btayer},         {takeFalake, Bfalake},
        {takeBattery, Bbattery}, {takeKalonmpty, Bkalonmpty}, {takeKalonfull, Bkalonfull}};
    // Any value but 0 and 1 leaves the slot as it is.
    for (auto [held, button] : slots) {
        if (held == 1) button->show();
        if (held == 0) button->hide();
    }
}

// Covers nom9 as well as the nine item images, though no select method shows nom9.
void scBag::hideAllBageImage() {
    for (Object* image :
         {naame, bluk, jak, achar, tayer, falake, battery, kalonmpty, kalonfull, nom9})
        image->hide();
}

// The order matters: the image to show is among those hidden first, so hiding last would leave
// none visible.
void scBag::show(Object* image) {
    hideAllBageImage();
    image->show();
}

void scBag::closeBag() {
    _scMenu->btnCloseBag();
}

// The code recorded by the front trigger. The jack and the valve wheel do not use it; they ask the
// place triggers scTrigJak and scUpfalake instead.
std::int32_t scBag::front() const {
    return ft->trigNumber;
}

void scBag::selectName() {
    show(naame);
}

void scBag::selectBluke() {
    show(bluk);
    // Away from the place the item stays in the bag and only its image changes; the other uses
    // return early in the same way.
    if (front() != code::blockPlace) return;
    takeBluk = 0;
    usePlaceBluk->hide();
    hideBluk->show();
    closeBag();
    _scPlayer->dntakeAnim();
    _scPlayer->auTaek->play();
    existBluk = 1;
}

void scBag::selectJak() {
    show(jak);
    if (_scTrigJak->trigNumber != scTrigJak::kCode) return;
    takeJak = 0;
    _scPlayer->dntakeAnim();
    jakOpen->show();
    usePlaceJak->hide();
    tirUp->show();
    tirDn->hide();
    closeBag();
    auJak->play();
    existJackUp = 1;
    // PlaceTrigger records its code only when the body enters, so clearing it makes a second
    // choice of the jack return at the check above while the player still stands there.
    _scTrigJak->trigNumber = code::none;
}

void scBag::selectAchar() {
    show(achar);
    // Taking the cart's wheel, once, with the block in place.
    if (front() == code::cartWheel && existBluk == 1 && existTirGary == 0) {
        takeTayer = 1;
        _scSave->SVtire = 1;
        tirGari->hide();
        hidePichGari->show();
        closeBag();
        _scPlayer->dntakeAnim();
        auTir->play();
        existTirGary = 1;
        // The wrench serves two jobs, in either order, and leaves the bag after the second. Cart
        // first: existMptyTire is still 0, so takeAchar stays 1; the flat wheel then sets
        // existMptyTire to 1, finds existTirGary at 1 and clears takeAchar.
        if (existMptyTire == 1) takeAchar = 0;
    }
    // Taking the flat wheel off the raised car.
    if (front() == code::carWheel && existJackUp == 1) {
        tirUp->hide();
        pichGrandCar->show();
        tirOut->show();
        closeBag();
        _scPlayer->dntakeAnim();
        auTir->play();
        existMptyTire = 1;
        if (existTirGary == 1) takeAchar = 0;
    }
}

void scBag::selectTayer() {
    show(tayer);
    // The same place serves two steps: at code 26 the wrench first takes the flat wheel off and
    // sets existMptyTire, and only then can the new wheel go on.
    if (front() != code::carWheel || existMptyTire != 1) return;
    takeTayer = 0;
    usePlaceCarTir->hide();
    jakOpen->hide();
    tirOK->show();
    closeBag();
    _scPlayer->dntakeAnim();
    auTir->play();
    _scPlayer->say(_scPlayer->auT26);
    carHasTire = true;
}

void scBag::selectFalake() {
    show(falake);
    // existKalon is 1 once selectKalonmpty has set the empty can down, so the valve wheel cannot
    // be fitted before the can is there.
    if (_scUpfalake->trigNumber != scUpfalake::kCode || existKalon != 1) return;
    takeFalake = 0;
    putFalake = 1;
    usePlaceFalake->hide();
    hideFalake->show();
    closeBag();
    _scPlayer->takeAnim();
    auGasinKalon->play();
    // Marks the can as filled but does not put it in the bag: takeKalonfull is left as it was.
    existFullKalon = 1;
    _scUpfalake->trigNumber = code::none;
}

void scBag::selectBattery() {
    show(battery);
    if (front() != code::batteryPlace) return;
    takeBattery = 0;
    usePlaceBattery->hide();
    closeBag();
    _scPlayer->takeAnim();
    _scPlayer->auTaek->play();
    _scPlayer->say(_scPlayer->auT27);
    carHasBattery = true;
}

void scBag::selectKalonmpty() {
    show(kalonmpty);
    if (front() != code::emptyCanPlace) return;
    takeKalonmpty = 0;
    usePlaceKalon->hide();
    hideKalon->show();
    closeBag();
    _scPlayer->takeAnim();
    _scPlayer->auTaek->play();
    // Opens the way for selectFalake, which does nothing but show its image until this is 1.
    existKalon = 1;
}

void scBag::selectKalonfull() {
    show(kalonfull);
    if (front() != code::fuelPlace) return;
    takeKalonfull = 0;
    usePlaceGas->hide();
    closeBag();
    _scPlayer->takeAnim();
    auGasinCar->play();
    _scPlayer->say(_scPlayer->auT25);
    carHasGos = true;
}

} // namespace village
