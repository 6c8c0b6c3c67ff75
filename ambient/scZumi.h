#pragma once
// Zumi's model: his stone animation calls these at its key moments for their sounds.

#include "engine/object.h"
#include "engine/script.h"

namespace village {

class scZumi final : public Script {
public:
    static constexpr std::string_view kClass = "scZumi";
    std::string_view className() const override { return kClass; }
    void describe(Describe& d) override;

    Clip* auZumitakeston = nullptr;
    Clip* auZumiFreeston = nullptr;

    void zumiSondInAnimator_takeston();
    void zumiSondInAnimator_freeston();
};

} // namespace village
