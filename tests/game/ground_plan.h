#pragma once
// The ground plan as a grid: a cell is free when a standing person fits there, that is no
// collider above step height comes within the body's radius. Cells outside the bounds count as
// walls.

#include "engine/object.h"
#include "engine/scene.h"

#include <cmath>
#include <deque>
#include <vector>

namespace village::testing {

class GroundPlan {
public:
    struct Bounds {
        double minX, maxX, minZ, maxZ;
    };
    static constexpr Bounds kVillage{-80, 100, -45, 35};
    static constexpr double kCell = 0.25;
    static constexpr double kRadius = 0.3, kStep = 0.35, kHeight = 1.8;

    GroundPlan(Scene& scene, Bounds b)
        : b_(b), nx_(cells(b.maxX - b.minX)), nz_(cells(b.maxZ - b.minZ)) {
        free_.assign(nx_ * nz_, true);
        for (Object& o : scene.objects()) {
            const Volume* v = o.volume();
            if (!v || v->trigger || o.controller() || o.gone() || !o.activeInHierarchy()) continue;
            const Vec3 c = o.position();
            if (c.y + v->size.y / 2 <= kStep || c.y - v->size.y / 2 >= kHeight) continue;
            for (std::size_t i = 0; i < nx_; ++i)
                for (std::size_t k = 0; k < nz_; ++k)
                    if (blocks(o, *v, centre(i, k))) free_[i * nz_ + k] = false;
        }
    }

    // Cells reachable on foot from the given point.
    std::vector<bool> reachableFrom(Vec3 p) const {
        const std::vector<int> steps = stepsFrom(p);
        std::vector<bool> seen(steps.size());
        for (std::size_t c = 0; c < steps.size(); ++c) seen[c] = steps[c] >= 0;
        return seen;
    }

    // For each cell the number of cell steps (north, south, east or west) on the shortest way
    // there on foot; -1 where there is none.
    std::vector<int> stepsFrom(Vec3 p) const {
        std::vector<int> steps(free_.size(), -1);
        std::deque<std::size_t> todo;
        const std::size_t start = index(p);
        if (!free_[start]) return steps;
        steps[start] = 0;
        todo.push_back(start);
        while (!todo.empty()) {
            const std::size_t c = todo.front();
            todo.pop_front();
            const std::size_t i = c / nz_, k = c % nz_;
            const std::size_t next[4] = {i > 0 ? c - nz_ : c, i + 1 < nx_ ? c + nz_ : c,
                                         k > 0 ? c - 1 : c, k + 1 < nz_ ? c + 1 : c};
            for (std::size_t n : next)
                if (free_[n] && steps[n] < 0) {
                    steps[n] = steps[c] + 1;
                    todo.push_back(n);
                }
        }
        return steps;
    }

    std::size_t index(Vec3 p) const {
        return static_cast<std::size_t>((p.x - b_.minX) / kCell) * nz_ +
               static_cast<std::size_t>((p.z - b_.minZ) / kCell);
    }

private:
    static std::size_t cells(double span) { return static_cast<std::size_t>(span / kCell); }
    Vec3 centre(std::size_t i, std::size_t k) const {
        return {b_.minX + (static_cast<double>(i) + 0.5) * kCell, 0,
                b_.minZ + (static_cast<double>(k) + 0.5) * kCell};
    }
    static bool blocks(const Object& o, const Volume& v, Vec3 p) {
        const Vec3 d = p - o.position();
        if (v.shape != ShapeKind::Box) return std::hypot(d.x, d.z) < v.size.x / 2 + kRadius;
        // Into the box's own frame: local z along its facing.
        const double c = std::cos(o.yaw()), s = std::sin(o.yaw());
        const double lx = d.x * c - d.z * s, lz = d.x * s + d.z * c;
        const double ex = std::max(0.0, std::abs(lx) - v.size.x / 2);
        const double ez = std::max(0.0, std::abs(lz) - v.size.z / 2);
        return std::hypot(ex, ez) < kRadius;
    }
    Bounds b_;
    std::size_t nx_, nz_;
    std::vector<bool> free_;
};

} // namespace village::testing
