#pragma once
// The walker: a villager who walks a fixed round of waypoints for ever, on the path-finding
// agent of his object.

#include "engine/agent.h"
#include "engine/object.h"
#include "engine/script.h"

#include <vector>

namespace village {

class scRo final : public Script {
public:
    static constexpr std::string_view kClass = "scRo";
    std::string_view className() const override { return kClass; }
    void describe(Describe& d) override;

    std::vector<Object*> wayPoints; // the route, in walking order; at least two
    PathAgent* agent = nullptr;
    std::int32_t m_CurrentWaypointIndex = 0; // private

    void onStart() override;
    void onUpdate() override;
};

} // namespace village
