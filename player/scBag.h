#pragma once
// The bag: the story items the player holds, one slot button per item, the large images, the
// use of an item at its place, and the flags of how far the car repair has come.

#include "engine/object.h"
#include "engine/script.h"

namespace village {

class scFrontTest;
class scMenu;
class scPlayer;
class scSave;
class scUpfalake;
class scTrigJak;

class scBag final : public Script {
public:
    static constexpr std::string_view kClass = "scBag";
    std::string_view className() const override { return kClass; }
    void describe(Describe& d) override;

    // Links
    scFrontTest* ft = nullptr;
    scMenu* _scMenu = nullptr;
    scPlayer* _scPlayer = nullptr;
    scSave* _scSave = nullptr;
    scUpfalake* _scUpfalake = nullptr;
    scTrigJak* _scTrigJak = nullptr;
    // Held flags: 1 while the item is in the bag
    std::int32_t takeNaame = 0, takeBluk = 0, takeJak = 0, takeAchar = 0, takeTayer = 0;
    std::int32_t takeFalake = 0, takeBattery = 0, takeKalonmpty = 0, takeKalonfull = 0;
    // Slot buttons
    Object *Bnaame = nullptr, *Bbluk = nullptr, *Bjak = nullptr, *Bachar = nullptr,
           *Btayer = nullptr;
    Object *Bfalake = nullptr, *Bbattery = nullptr, *Bkalonmpty = nullptr, *Bkalonfull = nullptr;
    // Large images
    Object *naame = nullptr, *bluk = nullptr, *jak = nullptr, *achar = nullptr, *tayer = nullptr;
    Object *falake = nullptr, *battery = nullptr, *kalonmpty = nullptr, *kalonfull = nullptr;
    Object* nom9 = nullptr;
    // Progress flags
    std::int32_t existKalon = 0, putFalake = 0, existFullKalon = 0, existBluk = 0;
    std::int32_t existTirGary = 0, existJackUp = 0, existMptyTire = 0;
    bool carHasGos = false, carHasBattery = false, carHasTire = false;
    // The places where items are used, and the props the uses change
    Object *usePlaceKalon = nullptr, *usePlaceFalake = nullptr, *usePlaceGas = nullptr;
    Object *usePlaceBluk = nullptr, *usePlaceJak = nullptr, *usePlaceCarTir = nullptr;
    Object* usePlaceBattery = nullptr;
    Object *hideKalon = nullptr, *hideFalake = nullptr, *hideBluk = nullptr;
    Object *tirGari = nullptr, *hidePichGari = nullptr, *jakOpen = nullptr, *tirUp = nullptr;
    Object *tirDn = nullptr, *pichGrandCar = nullptr, *tirOut = nullptr, *tirOK = nullptr;
    // Clips
    Clip *auTir = nullptr, *auGasinKalon = nullptr, *auGasinCar = nullptr, *auJak = nullptr;

    void onAwake() override { checkBage(); }

    void checkBage();
    void hideAllBageImage();
    void selectName();
    void selectBluke();
    void selectJak();
    void selectAchar();
    void selectTayer();
    void selectFalake();
    void selectBattery();
    void selectKalonmpty();
    void selectKalonfull();

private:
    void show(Object* image); // every select starts so
    void closeBag();
    std::int32_t front() const;
};

} // namespace village
