#pragma once
// The front trigger: the volume carried in front of the player. It records the interaction code
// of the object it runs into, by that object's name, and clears it when it leaves any volume.
// Two names act at once instead: the dance trigger and the race's end point. People are also
// talked to from a step away: see code().

#include "engine/script.h"

#include <array>
#include <cstdint>

#include <optional>
#include <string_view>

namespace village {

class scPlayer;
class scOnline;

// The code the front trigger records for an object of this name, compared whole and
// case-sensitively; nothing for a name outside the table.
std::optional<std::int32_t> frontCodeFor(std::string_view name);

class scFrontTest final : public Script {
public:
    static constexpr std::string_view kClass = "scFrontTest";
    std::string_view className() const override { return kClass; }
    void describe(Describe& d) override;

    scPlayer* _scPlayer = nullptr;
    scOnline* _scOnline = nullptr;
    std::int32_t trigNumber = 0;

    void onStart() override;
    void onTriggerEnter(Object& other) override;
    void onTriggerExit(Object& other) override;

    // What the talk key and its prompt read: the recorded code; when nothing is recorded, the
    // code of a person standing within talking distance ahead of the player (up to 2 m, centre
    // to centre), since the volume itself touches a person only when pressed against him.
    std::int32_t code() const;

private:
    std::array<Object*, 7> people_{}; // the villagers, the hunter and Zumi
};

} // namespace village
