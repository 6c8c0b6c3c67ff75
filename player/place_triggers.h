#pragma once
// Place triggers: volumes fixed at a place that record their own interaction code while the
// player's body, the object named "RigidBodyFPSController", is inside. Only that body leaving
// clears it: the front trigger's volume or a passer-by stepping out leaves the player's code.

#include "engine/object.h"
#include "engine/script.h"
#include "player/interaction_codes.h"

#include <string_view>

namespace village {

inline constexpr std::string_view kPlayerBodyName = "RigidBodyFPSController";

template <std::int32_t Code> class PlaceTrigger : public Script {
public:
    static constexpr std::int32_t kCode = Code;
    std::int32_t trigNumber = 0;

    void describe(Describe& d) override { d.value("trigNumber", trigNumber); }
    void onTriggerEnter(Object& other) override {
        if (other.name() == kPlayerBodyName) trigNumber = Code;
    }
    void onTriggerExit(Object& other) override {
        if (other.name() == kPlayerBodyName) trigNumber = code::none;
    }
};

// In front of the letter.
class scTrigNameTake final : public PlaceTrigger<code::letter> {
public:
    static constexpr std::string_view kClass = "scTrigNameTake";
    std::string_view className() const override { return kClass; }
};

// Where the valve wheel is fitted.
class scUpfalake final : public PlaceTrigger<code::valveWheelPlace> {
public:
    static constexpr std::string_view kClass = "scUpfalake";
    std::string_view className() const override { return kClass; }
};

// Under the car, where the jack goes.
class scTrigJak final : public PlaceTrigger<code::jackPlace> {
public:
    static constexpr std::string_view kClass = "scTrigJak";
    std::string_view className() const override { return kClass; }
};

// At the village map.
class scTrigMap final : public PlaceTrigger<code::map> {
public:
    static constexpr std::string_view kClass = "scTrigMap";
    std::string_view className() const override { return kClass; }
};

// Where the secret can be viewed.
class scTrigSec final : public PlaceTrigger<code::secretView> {
public:
    static constexpr std::string_view kClass = "scTrigSec";
    std::string_view className() const override { return kClass; }
};

} // namespace village
