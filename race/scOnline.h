#pragma once
// The race script. For now it only takes the front trigger's call at the end point; the race
// itself comes with the race mode.

#include "engine/script.h"

namespace village {

class scOnline final : public Script {
public:
    static constexpr std::string_view kClass = "scOnline";
    std::string_view className() const override { return kClass; }
    void describe(Describe& d) override;

    // The player has reached the race's end point.
    void endHomeTrig();
};

} // namespace village
