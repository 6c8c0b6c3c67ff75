#pragma once
// The keys of a scene file, written once: for each component (and the object's and the script's
// own keys) a table of its keys, each with the field of the description it fills (its type is
// the key's kind: number, whole number, flag, text, [x, y, z], list of texts, colour), the range
// a number must lie in, whether it must be given, and for a text the words it may be. A key not
// given leaves the field's default, the description's own (engine/scene_desc.h). The tables are
// in engine/scene_schema.cpp; readSceneDesc reads a scene's document through them.

#include "engine/registry.h"
#include "engine/scene_desc.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace village {

class DocNode;

// The range a number of the scene may take. Beyond these the physics, the clock or an integer
// field would be handed a value it cannot hold, so the file is refused instead.
struct Range {
    double min = 0, max = 0;
    bool aboveMin = false; // min itself is not allowed
};

// One key of a table and the field of D it fills.
template <class D> struct SceneKey {
    using Field =
        std::variant<std::monostate, // read by its table's own code (a list of tables)
                     double D::*, float D::*, std::optional<double> D::*, int D::*,
                     std::optional<int> D::*, bool D::*, std::optional<bool> D::*, std::string D::*,
                     Vec3 D::*, std::optional<Vec3> D::*, std::vector<std::string> D::*,
                     std::uint32_t D::*,                 // a colour "#rrggbb"
                     std::optional<std::uint32_t> D::*>; // the same
    std::string_view name{};
    Field field{};
    Range range{}; // a number's, or each of [x, y, z]
    bool required = false;
    std::string_view missing{}; // what is said when it is missing, after its name; "is missing"
    std::string_view words{};   // a text: the words it may be, "box, sphere"
    // A narrower bound a number is told apart by in its own words ("at least 0.001").
    Range bound{};
    std::string_view boundWords{};
    Line D::*line = nullptr; // where it was, when it was taken
};

// Every problem of a scene file, each "file:line: what is wrong", told in the order of the file.
class SceneProblems {
public:
    explicit SceneProblems(std::string path) : path_(std::move(path)) {}

    const std::string& path() const { return path_; }
    void add(Line line, const std::string& what);
    bool empty() const { return problems_.empty(); }
    // In the order of the file, whichever step found them.
    std::vector<std::string> take();

private:
    std::string path_;
    std::vector<std::pair<Line, std::string>> problems_;
};

std::string shownNumber(double d);

// The scene's objects and scripts, every key checked; the problems are added to problems.
SceneDesc readSceneDesc(const DocNode& root, const ScriptRegistry& scripts,
                        SceneProblems& problems);

} // namespace village
