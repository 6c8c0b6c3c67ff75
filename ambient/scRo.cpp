#include "ambient/scRo.h"

#include "engine/runtime.h"

namespace village {

void scRo::describe(Describe& d) {
    d.points("wayPoints", wayPoints, {.atLeast = 2, .onNavMesh = true});
    d.agent("agent", agent);
    d.value("m_CurrentWaypointIndex", m_CurrentWaypointIndex, Access::Private);
}

void scRo::onStart() {
    agent->setDestination(wayPoints[0]->position());
}

// The index is reset in the frame it reaches the last waypoint, after that waypoint was set as
// the destination, so the next frame already heads for the first one again. A remaining
// distance that is not a number (no path yet) never compares as reached.
void scRo::onUpdate() {
    const auto count = static_cast<std::int32_t>(wayPoints.size());
    if (agent->within(agent->stoppingDistance())) {
        ++m_CurrentWaypointIndex;
        const Vec3 at = gameObject().position();
        rt().trace().line("move", gameObject().name(), at.x, at.y, at.z);
    }
    if (m_CurrentWaypointIndex < 0 || m_CurrentWaypointIndex >= count)
        m_CurrentWaypointIndex = 0; // only a value set from outside can be out of the route
    agent->setDestination(wayPoints[static_cast<std::size_t>(m_CurrentWaypointIndex)]->position());
    if (m_CurrentWaypointIndex == count - 1) m_CurrentWaypointIndex = 0;
}

} // namespace village
