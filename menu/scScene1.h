#pragma once
// The return scene's script: its one button takes the player back into the game scene.

#include "engine/object.h"
#include "engine/script.h"

namespace village {

class scScene1 final : public Script {
public:
    static constexpr std::string_view kClass = "scScene1";
    std::string_view className() const override { return kClass; }
    void describe(Describe& d) override;

    Object* button = nullptr;

    void gamescene();
};

} // namespace village
