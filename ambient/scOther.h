#pragma once
// The village's ambient life: Pir turns to face the player, Babagoli moves his hands every 14
// seconds, and Zumi plays with his stone every 40 seconds while nobody talks to him.

#include "engine/object.h"
#include "engine/script.h"

namespace village {

class scPlayer;

class scOther final : public Script {
public:
    static constexpr std::string_view kClass = "scOther";
    std::string_view className() const override { return kClass; }
    void describe(Describe& d) override;

    Animator* bAnim = nullptr; // Babagoli's
    Animator* lAnim = nullptr; // Zumi's
    Object* player = nullptr;
    Object* pir = nullptr;
    scPlayer* _scPlayer = nullptr;

    void onStart() override;
    void onUpdate() override;

    Sequence babagoliMoveHandAnimDoo();
    Sequence zumyStonMoved(); // the stone loop: one runs at any time
    Sequence timer1();        // its retry while Zumi talks

private:
    void startFresh(Sequence (scOther::*loop)());
};

} // namespace village
