#pragma once
// The race script. For now it only takes the front trigger's call at the end point; the race
// itself comes with the race mode.

#include "engine/object.h"
#include "engine/script.h"

#include <string>

namespace village {

class scOnline final : public Script {
public:
    static constexpr std::string_view kClass = "scOnline";
    std::string_view className() const override { return kClass; }
    void describe(Describe& d) override;

    // What the menu reads and sets: the race is on, the player's name, the home point.
    bool activeOnlineGame = false;
    std::string playerName;
    Object* playerHomeTrig = nullptr;

    // The player has reached the race's end point.
    void endHomeTrig();
};

} // namespace village
