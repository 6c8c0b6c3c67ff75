// Shape names for the scene file, and the size checks every body goes through.

#include "engine/physics/physics_world.h"

#include <array>
#include <cmath>
#include <stdexcept>
#include <string>

namespace village {
namespace {

// One constant table pairs each ShapeKind with its spelling, and both lookups scan it, so the two
// directions agree. validateShape() takes the name from there to word its errors, then checks the
// sizes that kind uses. The first bad size throws, and nothing is corrected or stored.
struct NamedShape {
    std::string_view name;
    ShapeKind kind;
};

constexpr std::array<NamedShape, 4> kShapeNames{{
    {"box", ShapeKind::Box},
    {"sphere", ShapeKind::Sphere},
    {"capsule", ShapeKind::Capsule},
    {"cylinder", ShapeKind::Cylinder},
}};

// Infinity passes value > 0, so isfinite() is what stops it; NaN fails both tests.
void requireSize(double value, std::string_view shape, std::string_view what) {
    if (std::isfinite(value) && value > 0) return;
    throw std::invalid_argument(std::string(shape) + " " + std::string(what) +
                                " must be a finite size above zero, got " + std::to_string(value));
}

} // namespace

std::optional<ShapeKind> shapeKindFromName(std::string_view name) {
    for (const NamedShape& s : kShapeNames)
        if (s.name == name) return s.kind;
    return std::nullopt;
}

std::string_view shapeKindName(ShapeKind kind) {
    for (const NamedShape& s : kShapeNames)
        if (s.kind == kind) return s.name;
    return "unknown";
}

void validateShape(const ShapeDesc& shape) {
    const std::string_view name = shapeKindName(shape.kind);
    // Sizes a kind does not use are skipped: ShapeDesc::box() leaves radius and height at 0, which
    // requireSize() would reject.
    switch (shape.kind) {
    case ShapeKind::Box:
        requireSize(shape.halfExtents.x, name, "half extent x");
        requireSize(shape.halfExtents.y, name, "half extent y");
        requireSize(shape.halfExtents.z, name, "half extent z");
        return;
    case ShapeKind::Sphere:
        requireSize(shape.radius, name, "radius");
        return;
    case ShapeKind::Capsule:
    case ShapeKind::Cylinder:
        requireSize(shape.radius, name, "radius");
        requireSize(shape.height, name, "height");
        // Equality passes: radius 0.5 with height 1.0 is two caps touching, while height 0.9
        // throws.
        if (shape.kind == ShapeKind::Capsule && shape.height < 2 * shape.radius)
            throw std::invalid_argument("capsule height " + std::to_string(shape.height) +
                                        " is shorter than its two caps (2 x radius " +
                                        std::to_string(shape.radius) + ")");
        return;
    }
    // Reached when kind holds a value outside the enumerators, for example after a cast.
    throw std::invalid_argument("unknown shape kind");
}

} // namespace village
