/*
 * Turns a scene's document into a SceneDesc of plain values, telling each problem with its line
 * and reading on. Constant tables pair a key with the member it fills and its limits; KeyReader
 * applies such a table to one DocNode, and Reader runs it over the scene in a fixed order: objects
 * are declared by name, then come components, parents, references, controllers, scripts and
 * buttons. A later step relies on what the earlier ones stored, so the order matters. Reader keeps
 * pointers and views into the document, which must outlive the reading.
 */
#include "engine/scene_schema.h"

#include "engine/scene_doc.h"
#include "engine/time.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <set>
#include <span>
#include <sstream>
#include <type_traits>
#include <unordered_map>

namespace village {

void SceneProblems::add(Line line, const std::string& what) {
    std::ostringstream m;
    m << path_ << ':' << line << ": " << what;
    problems_.emplace_back(line, m.str());
}

// Problems come out by line, not in the order the checks ran. The sort is stable, so those of one
// line stay in the order they were told, which matters for a component written as an inline table
// on a single line. The list is empty afterwards, so a second call gives only what was added
// since.
std::vector<std::string> SceneProblems::take() {
    std::stable_sort(problems_.begin(), problems_.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::string> out;
    out.reserve(problems_.size());
    for (auto& p : problems_) out.push_back(std::move(p.second));
    problems_.clear();
    return out;
}

// The stream's default form keeps six significant digits: 0.001 and 100000 read as written, while
// 1000000 becomes 1e+06.
std::string shownNumber(double d) {
    std::ostringstream m;
    m << d;
    return m.str();
}

namespace {

constexpr double kWorldExtent = 100'000; // m, any coordinate
constexpr Range kCoordinate{-kWorldExtent, kWorldExtent};
constexpr Range kYawDegrees{-3600, 3600};
constexpr Range kClipSeconds{0, 24 * 3600};
constexpr Range kCameraDepth{-1'000'000, 1'000'000};
constexpr Range kProbes{0, 1000};
constexpr Range kSize{0.001, 10'000};       // m: below a millimetre a body means nothing
// The negative half is let through here so that readLook can refuse it in its own words: a size of
// -5 passes this range and is then told as negative, while -20000 is already refused by the range.
constexpr Range kLookSize{-10'000, 10'000}; // a drawn shape may be flat; below 0 told apart
constexpr Range kSwingDegrees{-360, 360};
constexpr Range kQualityLevel{0, 5};
// The third value leaves the minimum itself out: a walking speed of 0 is refused and 1000 is
// taken, whereas the jump speed below may be 0.
constexpr Range kSpeed{0, 1000, true};   // m/s
constexpr Range kJump{0, 1000};          // m/s
constexpr Range kGravity{0, 1000, true}; // m/s²
constexpr Range kSensitivity{0, 100, true};
constexpr Range kFrontOffset{0, 100}; // m
// Finite and of a sane size; the sign is checked with its own words.
constexpr Range kSignedSeconds{-24 * 3600, 24 * 3600};
// The first of two gates for an agent's numbers, the second being the key's bound. A radius of
// 5000 fails here and is told with this range; a radius of -1 passes here and is told as "must be
// at least 0.001".
constexpr Range kSignedAgent{-1000, 1000}; // m, m/s, m/s²
// An agent's size and pace: below a millimetre (a millimetre a second) the navigation library
// has nothing to work with.
constexpr Range kLeastAgent{0.001, std::numeric_limits<double>::max()};
// The open upper end costs nothing, since the key's range has already capped the value before this
// bound is looked at.
constexpr Range kNotNegative{0, std::numeric_limits<double>::max()};
// Parents deeper than this are no scene anyone builds; each object's chain is walked in full.
constexpr std::size_t kMaxParentDepth = 64;

// The tables: the keys of each table of the file, in the order they are read (and told).

constexpr SceneKey<SceneDesc> kScene[] = {{.name = "object"}, {.name = "script"}};

// The order is part of the meaning: Reader reads this table in slices, so a new key has to go into
// the slice whose step should read it. An entry with no field is there so that checkKeys knows the
// name; Reader fetches that table by itself.
constexpr SceneKey<ObjectDesc> kObject[] = {
    {.name = "name", .field = &ObjectDesc::name, .required = true},
    {.name = "active", .field = &ObjectDesc::active},
    {.name = "parent", .field = &ObjectDesc::parentName, .line = &ObjectDesc::parentLine},
    {.name = "position", .field = &ObjectDesc::position, .range = kCoordinate},
    {.name = "yaw", .field = &ObjectDesc::yaw, .range = kYawDegrees}, // degrees
    {.name = "probes", .field = &ObjectDesc::probes, .range = kProbes},
    // The components, each a table of its own below.
    {.name = "camera"},
    {.name = "clip"},
    {.name = "animator"},
    {.name = "label"},
    {.name = "input"},
    {.name = "button"},
    {.name = "volume"},
    {.name = "collider"},
    {.name = "controller"},
    {.name = "look"},
    {.name = "ui"},
    {.name = "agent"},
};
// These cut the table into slices: the name is [0, 1), active and parent are [1, 3), position, yaw
// and probes are [3, 6), and the components start at 6.
constexpr std::size_t kObjectName = 0, kObjectParent = 2, kObjectComponents = 6;
// An insertion or a swap that moves one of these keys stops the build here; without this the
// slices would shift and keys would be read in the wrong step.
static_assert(kObject[kObjectName].name == "name" && kObject[kObjectParent].name == "parent" &&
              kObject[kObjectComponents].name == "camera");

// No key is marked as required, because what a camera needs depends on which keys stand together;
// readCamera judges that.
constexpr SceneKey<CameraDesc> kCamera[] = {
    {.name = "depth", .field = &CameraDesc::depth, .range = kCameraDepth},
    {.name = "position", .field = &CameraDesc::position, .range = kCoordinate},
    {.name = "target", .field = &CameraDesc::target, .range = kCoordinate},
    {.name = "follow", .field = &CameraDesc::follow, .line = &CameraDesc::followLine},
    {.name = "offset", .field = &CameraDesc::offset, .range = kCoordinate},
};
constexpr std::size_t kCameraOffset = 4; // read after the pose is checked
static_assert(kCamera[kCameraOffset].name == "offset");

// The words in missing replace the plain "is missing", so a clip without a length is told as:
// "length" (seconds) is missing.
constexpr SceneKey<ClipDesc> kClip[] = {
    {.name = "length",
     .field = &ClipDesc::length,
     .range = kClipSeconds,
     .required = true,
     .missing = "(seconds) is missing"},
    {.name = "loop", .field = &ClipDesc::loop},
    {.name = "autoplay", .field = &ClipDesc::autoplay},
};

// The states have no field because they are tables themselves. readStates reads them after this
// table, when the triggers they must name are already in the description.
constexpr SceneKey<AnimatorDesc> kAnimator[] = {
    {.name = "bools", .field = &AnimatorDesc::bools},
    {.name = "triggers", .field = &AnimatorDesc::triggers},
    {.name = "states"},
};

// readStates takes these keys one at a time by name, since the messages after the first carry the
// state's own name. The length's range admits zero and negative numbers so that they can be told
// apart from absurd ones.
constexpr SceneKey<AnimStateDesc> kState[] = {
    {.name = "name", .field = &AnimStateDesc::name, .required = true},
    {.name = "trigger", .field = &AnimStateDesc::trigger, .required = true},
    {.name = "length",
     .field = &AnimStateDesc::length,
     .range = kSignedSeconds,
     .required = true,
     .missing = "(seconds) is missing"},
    {.name = "events"},
};

// A negative time passes the range here and is refused by readStates, which also knows the length
// of the state the event must fall in.
constexpr SceneKey<AnimEventDesc> kEvent[] = {
    {.name = "call", .field = &AnimEventDesc::call, .required = true},
    {.name = "time", .field = &AnimEventDesc::time, .range = kSignedSeconds, .required = true},
};

constexpr SceneKey<TextDesc> kText[] = {{.name = "text", .field = &TextDesc::text}};

// A key left out keeps the value AgentDesc starts with, as none of them is required. A given
// number has to pass both range and bound.
constexpr SceneKey<AgentDesc> kAgent[] = {
    {.name = "speed",
     .field = &AgentDesc::speed,
     .range = kSignedAgent,
     .bound = kLeastAgent,
     .boundWords = "at least 0.001"},
    {.name = "acceleration",
     .field = &AgentDesc::acceleration,
     .range = kSignedAgent,
     .bound = kLeastAgent,
     .boundWords = "at least 0.001"},
    {.name = "radius",
     .field = &AgentDesc::radius,
     .range = kSignedAgent,
     .bound = kLeastAgent,
     .boundWords = "at least 0.001"},
    {.name = "height",
     .field = &AgentDesc::height,
     .range = kSignedAgent,
     .bound = kLeastAgent,
     .boundWords = "at least 0.001"},
    {.name = "stopping_distance",
     .field = &AgentDesc::stoppingDistance,
     .range = kSignedAgent,
     .bound = kNotNegative,
     .boundWords = "0 or more"},
};

// These names must stay the same as the words of "shape" in kLook. A word listed there but lacking
// here would be accepted, yet leave the look's shape at its starting value.
constexpr std::pair<std::string_view, LookShape> kLookShapes[] = {
    {"box", LookShape::Box},           {"sphere", LookShape::Sphere},
    {"cylinder", LookShape::Cylinder}, {"capsule", LookShape::Capsule},
    {"cone", LookShape::Cone},         {"plane", LookShape::Plane},
    {"person", LookShape::Person},     {"none", LookShape::None}};

// Read in the slices that the constants after it mark: the shape, the size, then offset to unless,
// and last the mesh. Props and anims carry no field, for readLook walks them by hand between the
// last two slices.
constexpr SceneKey<LookDesc> kLook[] = {
    {.name = "shape",
     .field = &LookDesc::shapeName,
     .words = "box, sphere, cylinder, capsule, cone, plane, person, none"},
    {.name = "size", .field = &LookDesc::size, .range = kLookSize},
    {.name = "offset", .field = &LookDesc::offset, .range = kCoordinate},
    {.name = "color", .field = &LookDesc::color},
    {.name = "tag", .field = &LookDesc::tag},
    {.name = "anim", .field = &LookDesc::anim, .line = &LookDesc::animLine},
    {.name = "model", .field = &LookDesc::model},
    {.name = "texture", .field = &LookDesc::texture},
    {.name = "swing", .field = &LookDesc::swing, .range = kSwingDegrees},
    {.name = "quality", .field = &LookDesc::quality, .range = kQualityLevel},
    {.name = "with", .field = &LookDesc::with, .line = &LookDesc::withLine},
    {.name = "unless", .field = &LookDesc::unless, .line = &LookDesc::unlessLine},
    {.name = "props"},
    {.name = "anims"},
    {.name = "mesh", .field = &LookDesc::meshName},
};
// With these numbers the size is the slice [1, 2), the plain keys are [2, 12), and the mesh is
// everything from 14 to the end.
constexpr std::size_t kLookSizeKey = 1, kLookOffset = 2, kLookProps = 12, kLookMesh = 14;
static_assert(kLook[kLookSizeKey].name == "size" && kLook[kLookOffset].name == "offset" &&
              kLook[kLookProps].name == "props" && kLook[kLookMesh].name == "mesh");

// A prop without a point or a model is told, but its entry still stands in the look's list.
constexpr SceneKey<LookProp> kProp[] = {
    {.name = "point", .field = &LookProp::point, .required = true},
    {.name = "model", .field = &LookProp::model, .required = true},
    {.name = "texture", .field = &LookProp::texture},
    {.name = "color", .field = &LookProp::color},
};

// The rect has no field because its four numbers are checked together against the canvas. The
// colour goes into ownColor first, so that readWidget can tell a colour that was given from none.
constexpr SceneKey<WidgetDesc> kWidget[] = {
    {.name = "kind",
     .field = &WidgetDesc::kindName,
     .required = true,
     .words = "panel, button, label, input, image"},
    {.name = "rect"},
    {.name = "caption", .field = &WidgetDesc::caption},
    {.name = "line", .field = &WidgetDesc::line},
    {.name = "color", .field = &WidgetDesc::ownColor},
};
constexpr std::size_t kWidgetRect = 1;
static_assert(kWidget[kWidgetRect].name == "rect");

// Serves both "volume" and "collider"; readVolume marks which of the two it was. The words here
// have to be names that shapeKindFromName knows, or the shape would stay at its starting value.
constexpr SceneKey<VolumeDesc> kVolume[] = {
    {.name = "shape",
     .field = &VolumeDesc::shapeName,
     .required = true,
     .words = "box, sphere, capsule, cylinder"},
    {.name = "size", .field = &VolumeDesc::size, .range = kSize, .required = true},
};

// The front comes last because it is looked up only after the numbers and the body have been
// judged.
constexpr SceneKey<ControllerDesc> kController[] = {
    {.name = "walk_speed", .field = &ControllerDesc::walkSpeed, .range = kSpeed},
    {.name = "run_speed", .field = &ControllerDesc::runSpeed, .range = kSpeed},
    {.name = "jump_speed", .field = &ControllerDesc::jumpSpeed, .range = kJump},
    {.name = "gravity", .field = &ControllerDesc::gravity, .range = kGravity},
    {.name = "front_distance", .field = &ControllerDesc::frontDistance, .range = kFrontOffset},
    {.name = "front_height", .field = &ControllerDesc::frontHeight, .range = kFrontOffset},
    {.name = "x_sensitivity", .field = &ControllerDesc::xSensitivity, .range = kSensitivity},
    {.name = "y_sensitivity", .field = &ControllerDesc::ySensitivity, .range = kSensitivity},
    {.name = "front", .field = &ControllerDesc::frontName}, // after the body is checked
};
constexpr std::size_t kControllerFront = 8;
static_assert(kController[kControllerFront].name == "front");

// The line is stored only along with an accepted value, so readButton can take a line of 0 to mean
// that there is no binding to use.
constexpr SceneKey<ButtonDesc> kButton[] = {
    {.name = "on_click",
     .field = &ButtonDesc::binding,
     .required = true,
     .line = &ButtonDesc::line},
};

// The two line members double as signs that their keys were given and accepted; declareScript
// turns the script down when either is 0.
constexpr SceneKey<ScriptDesc> kScript[] = {
    {.name = "class",
     .field = &ScriptDesc::scriptClass,
     .required = true,
     .line = &ScriptDesc::classLine},
    {.name = "object",
     .field = &ScriptDesc::objectName,
     .required = true,
     .line = &ScriptDesc::objectLine},
    {.name = "wire"},
    {.name = "values"},
};

// Reading a key through its table.

Line lineOf(const DocNode& n) {
    // Lines count from 1, which leaves 0 free to mean "not given or refused" in the descriptions'
    // line members.
    return n.source().begin.line;
}

// The start of most messages about a key: the owner object "door" and the key yaw give object
// "door": "yaw", and the caller adds what is wrong.
std::string said(std::string_view owner, std::string_view key) {
    return std::string(owner) + ": \"" + std::string(key) + "\"";
}

// Has to word the same limits that inRange applies: a range of 0 to 1000 reads "from 0 to 1000",
// or "greater than 0 and at most 1000" when the minimum is left out.
std::string rangeText(const Range& r) {
    return (r.aboveMin ? "greater than " + shownNumber(r.min) + " and at most "
                       : "from " + shownNumber(r.min) + " to ") +
           shownNumber(r.max);
}

// TOML can write inf and nan as numbers; both are refused here, whatever the range.
bool inRange(double v, const Range& r) {
    return std::isfinite(v) && (r.aboveMin ? v > r.min : v >= r.min) && v <= r.max;
}

// Compares whole words of a list parted by a comma and one space. In "box, sphere" the word sphere
// is found so: "box" differs, five characters are dropped, and the rest, having no comma, is
// compared in full. A mere beginning such as "sph" does not match, and a list parted in another
// way would not be split.
bool isWord(std::string_view words, std::string_view w) {
    while (!words.empty()) {
        const std::size_t comma = words.find(", ");
        if (words.substr(0, comma) == w) return true;
        if (comma == std::string_view::npos) break;
        words.remove_prefix(comma + 2);
    }
    return false;
}

template <class M> struct FieldType;
template <class T, class C> struct FieldType<T C::*> { using type = T; };
// Asks for the very same type, without conversions, so that a bool member cannot fall into the
// branch for int.
template <class T, class... U> constexpr bool isOneOf = (std::is_same_v<T, U> || ...);

// Applies the key tables to a table of the document. It holds nothing but the list of problems, so
// one reader serves the whole scene. The owner passed to its methods is the text that opens the
// messages, such as object "door"'s clip.
class KeyReader {
public:
    explicit KeyReader(SceneProblems& p) : p_(p) {}

    template <class D>
    void checkKeys(const DocNode& t, std::span<const SceneKey<D>> keys, std::string_view owner) {
        // Goes through the keys that are written, not the keys that are known, and tells the line
        // of the key itself. It needs the full table: given a slice, it would call the keys of the
        // other slices unknown.
        for (const DocEntry& e : t.entries())
            if (std::none_of(keys.begin(), keys.end(),
                             [&](const SceneKey<D>& k) { return k.name == e.key; }))
                p_.add(e.keySource.begin.line,
                       "unknown key \"" + std::string(e.key) + "\" in " + std::string(owner));
    }

    // False when a key that is given was refused.
    template <class D>
    bool read(const DocNode& t, std::span<const SceneKey<D>> keys, D& d, std::string_view owner) {
        // readKey stands to the left of && so that it runs even after a refusal. The other way
        // round, the first bad key would keep the later ones from being read and told.
        bool all = true;
        for (const SceneKey<D>& k : keys) all = readKey(t, k, d, owner) && all;
        return all;
    }

    // Null means there is nothing to read, whether the key is absent or holds something else; the
    // second case is told here, so callers need not tell it again.
    const DocNode* subTable(const DocNode& t, std::string_view key, std::string_view owner) {
        const DocNode* n = t.get(key);
        if (!n) return nullptr;
        if (!n->isTable()) {
            p_.add(lineOf(*n), said(owner, key) + " must be a table");
            return nullptr;
        }
        return n;
    }

private:
    template <class D>
    bool readKey(const DocNode& t, const SceneKey<D>& k, D& d, std::string_view owner) {
        // A key without a field is left to its own code, and its required mark would not be looked
        // at.
        if (std::holds_alternative<std::monostate>(k.field)) return true;
        const DocNode* n = t.get(k.name);
        if (!n) {
            // A missing key has no place of its own, so the line of its table is told. The result
            // is still true, because false stands for a value that was given and refused; a caller
            // that cannot go on without the key has to ask for it itself, as declareObject does.
            if (k.required)
                p_.add(lineOf(t), said(owner, k.name) + " " +
                                      std::string(k.missing.empty() ? "is missing" : k.missing));
            return true;
        }
        // The field is one of several kinds of member pointer, and visit picks the take() for the
        // member's type. The empty case has already returned above; its branch is here because
        // visit must compile for it too.
        const bool taken = std::visit(
            [&](auto field) {
                if constexpr (std::is_same_v<decltype(field), std::monostate>)
                    return true;
                else
                    return take(*n, k, d.*field, owner);
            },
            k.field);
        // Set after the value was accepted, so a line other than 0 vouches for both: the key was
        // written and its value was taken.
        if (taken && k.line) d.*k.line = lineOf(*n);
        return taken;
    }

    // The member's type decides what the document must hold. A single value is written to the
    // member after its checks, so a refused one leaves the starting value in place; a list of
    // texts is the exception and may be filled in part.
    template <class D, class T>
    bool take(const DocNode& n, const SceneKey<D>& k, T& out, std::string_view owner) {
        if constexpr (isOneOf<T, double, float, std::optional<double>>) {
            const std::optional<double> v = number(n, k.name, owner, k.range);
            if (!v) return false;
            // The second limit, with words of its own. An agent's radius of 0 lies within the
            // range of -1000 to 1000 but below the bound of 0.001, and is told as "must be at
            // least 0.001".
            if (!k.boundWords.empty() && !inRange(*v, k.bound)) {
                p_.add(lineOf(n), said(owner, k.name) + " must be " + std::string(k.boundWords));
                return false;
            }
            if constexpr (std::is_same_v<T, float>)
                out = static_cast<float>(*v);
            else
                out = *v;
        } else if constexpr (isOneOf<T, int, std::optional<int>>) {
            // Takes whole numbers as TOML writes them: 2 is accepted, 2.0 is a float and is
            // refused. The range given in the table must lie within what an int holds, because the
            // cast below does not check.
            const std::optional<std::int64_t> v = whole(n, k.name, owner, k.range);
            if (!v) return false;
            out = static_cast<int>(*v);
        } else if constexpr (isOneOf<T, bool, std::optional<bool>>) {
            if (!n.isBoolean()) {
                p_.add(lineOf(n), said(owner, k.name) + " must be true or false");
                return false;
            }
            out = n.boolean();
        } else if constexpr (std::is_same_v<T, std::string>) {
            const std::optional<std::string> v = text(n, k.name, owner);
            if (!v) return false;
            // The message lists the permitted words, so they are written in the table just as a
            // reader should see them.
            if (!k.words.empty() && !isWord(k.words, *v)) {
                p_.add(lineOf(n), std::string(owner) + ": unknown " + std::string(k.name) + " \"" +
                                      *v + "\" (" + std::string(k.words) + ")");
                return false;
            }
            out = *v;
        } else if constexpr (isOneOf<T, Vec3, std::optional<Vec3>>) {
            const std::optional<Vec3> v = vec3(n, k.name, owner, k.range);
            if (!v) return false;
            out = *v;
        } else if constexpr (std::is_same_v<T, std::vector<std::string>>) {
            return texts(n, k.name, owner, out);
        } else {
            // What is left is a colour. A member of a type that no branch handles stops the build
            // here instead of being read as one.
            static_assert(isOneOf<T, std::uint32_t, std::optional<std::uint32_t>>);
            const std::optional<std::string> c = text(n, k.name, owner);
            if (!c) return false;
            // Exactly "#" and six hexadecimal digits, seven characters in all; "#fff" is refused.
            // With this settled, stoul below has nothing left to throw on, and "#f0e4d0" becomes
            // 0xf0e4d0, red in the highest of the three bytes.
            const bool ok = c->size() == 7 && (*c)[0] == '#' &&
                            c->find_first_not_of("0123456789abcdefABCDEF", 1) == std::string::npos;
            if (!ok) {
                p_.add(lineOf(n),
                       said(owner, k.name) + " must be a colour \"#rrggbb\", not \"" + *c + "\"");
                return false;
            }
            out = static_cast<std::uint32_t>(std::stoul(c->substr(1), nullptr, 16));
        }
        return true;
    }

    std::optional<std::string> text(const DocNode& n, std::string_view key,
                                    std::string_view owner) {
        if (!n.isText()) {
            p_.add(lineOf(n), said(owner, key) + " must be a text");
            return std::nullopt;
        }
        return std::string(n.text());
    }

    std::optional<double> number(const DocNode& n, std::string_view key, std::string_view owner,
                                 const Range& range) {
        // Whole numbers count as numbers too, so yaw = 90 and yaw = 90.0 read alike. If the node
        // is neither kind, v stays empty.
        std::optional<double> v;
        if (n.isInteger()) v = static_cast<double>(n.integer());
        if (n.isFloat()) v = n.number();
        if (!v) {
            p_.add(lineOf(n), said(owner, key) + " must be a number");
            return std::nullopt;
        }
        if (!inRange(*v, range)) {
            p_.add(lineOf(n), said(owner, key) + " is " + shownNumber(*v) + ", it must be " +
                                  rangeText(range));
            return std::nullopt;
        }
        return v;
    }

    std::optional<std::int64_t> whole(const DocNode& n, std::string_view key,
                                      std::string_view owner, const Range& range) {
        if (!n.isInteger()) {
            p_.add(lineOf(n), said(owner, key) + " must be a whole number");
            return std::nullopt;
        }
        const std::int64_t v = n.integer();
        // The range is compared as a double, but the message shows the integer itself, with all
        // its digits.
        if (!inRange(static_cast<double>(v), range)) {
            p_.add(lineOf(n), said(owner, key) + " is " + std::to_string(v) + ", it must be " +
                                  rangeText(range));
            return std::nullopt;
        }
        return v;
    }

    std::optional<Vec3> vec3(const DocNode& n, std::string_view key, std::string_view owner,
                             const Range& range) {
        const DocNode* a = n.asArray();
        double xyz[3] = {0, 0, 0};
        // The size is settled before an item is touched: if the value is no array or has another
        // length, the loop does not run and the null or missing item is not reached. Whole numbers
        // and floats may be mixed, as in [0, 1.6, 0].
        bool ok = a && a->size() == 3;
        for (std::size_t i = 0; ok && i < 3; ++i) {
            const DocNode& e = *a->at(i);
            if (e.isInteger())
                xyz[i] = static_cast<double>(e.integer());
            else if (e.isFloat())
                xyz[i] = e.number();
            else
                ok = false;
        }
        if (!ok) {
            p_.add(lineOf(n), said(owner, key) + " must be three numbers [x, y, z]");
            return std::nullopt;
        }
        // Stops at the first number out of range, so a vector gets at most one message, with the
        // line of the list.
        for (double d : xyz) {
            if (!inRange(d, range)) {
                p_.add(lineOf(n), said(owner, key) + " holds " + shownNumber(d) +
                                      ", each must be " + rangeText(range));
                return std::nullopt;
            }
        }
        return Vec3{xyz[0], xyz[1], xyz[2]};
    }

    // The texts of the list, the others told.
    bool texts(const DocNode& n, std::string_view key, std::string_view owner,
               std::vector<std::string>& out) {
        // Whatever the member held goes as soon as the key is given, even if the value turns out
        // to be no list.
        out.clear();
        const DocNode* a = n.asArray();
        if (!a) {
            p_.add(lineOf(n), said(owner, key) + " must be a list of texts");
            return false;
        }
        bool all = true;
        // An item that is not a text is told on its own line and skipped. The others stay in the
        // list although the result is false, so later checks against it, such as a state's
        // trigger, still find them.
        for (const DocNode& e : *a) {
            if (!e.isText()) {
                p_.add(lineOf(e), said(owner, key) + " must be a list of texts");
                all = false;
                continue;
            }
            out.emplace_back(e.text());
        }
        return all;
    }

    SceneProblems& p_;
};

template <class D, std::size_t N> std::span<const SceneKey<D>> keys(const SceneKey<D> (&table)[N]) {
    return std::span<const SceneKey<D>>(table, N);
}
// Keys [from, to) of a table, where a check of its own comes between.
template <class D, std::size_t N>
std::span<const SceneKey<D>> keys(const SceneKey<D> (&table)[N], std::size_t from, std::size_t to) {
    // The end is left out: keys(kObject, 3, 6) gives position, yaw and probes.
    return std::span<const SceneKey<D>>(table, N).subspan(from, to - from);
}

// The one key of that name, read on its own where a check of its own follows it.
template <class D, std::size_t N>
std::span<const SceneKey<D>> key(const SceneKey<D> (&table)[N], std::string_view name) {
    for (std::size_t i = 0; i < N; ++i)
        if (table[i].name == name) return std::span<const SceneKey<D>>(table + i, 1);
    // An empty span makes read() do nothing and report success, so a name misspelt in a call would
    // pass without a word.
    return {};
}

// Copies a value as it is written, with its kind and line, and tells no problem whatever it finds.
// It calls itself for the items of a list, one level deep: a list inside a list matches no branch.
WrittenValue written(const DocNode& n, bool inList = false) {
    WrittenValue v;
    v.line = lineOf(n);
    if (n.isInteger()) {
        v.kind = WrittenValue::Kind::Integer;
        v.integer = n.integer();
    } else if (n.isFloat()) {
        v.kind = WrittenValue::Kind::Float;
        v.number = n.number();
    } else if (n.isBoolean()) {
        v.kind = WrittenValue::Kind::Boolean;
        v.flag = n.boolean();
    } else if (n.isText()) {
        v.kind = WrittenValue::Kind::Text;
        v.text = n.text();
    } else if (n.isArray() && !inList) {
        v.kind = WrittenValue::Kind::List;
        for (const DocNode& e : n) v.items.push_back(written(e, true));
    }
    // Inside a list only texts keep their kind. The list ["p1", 2] thus gives one item of kind
    // Text and one of kind Other, which leaves it to the user of the list to refuse the second.
    if (inList && v.kind != WrittenValue::Kind::Text) v.kind = WrittenValue::Kind::Other;
    return v;
}

// Each entry carries two lines, that of the key and that of the value inside written(), which
// differ when a value starts on a later line, for instance within a list.
std::vector<WrittenEntry> writtenEntries(const DocNode& t) {
    std::vector<WrittenEntry> out;
    for (const DocEntry& e : t.entries())
        out.push_back({std::string(e.key), e.keySource.begin.line, written(*e.node)});
    return out;
}

bool contains(const std::vector<std::string>& names, std::string_view name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// Reads one scene and is then spent, since run() moves the description out. Its objects, tables_
// and the numbers in index_ belong together: number i means the same object in all three, and
// declareObject is the place that adds to them.
class Reader {
public:
    Reader(const ScriptRegistry& reg, SceneProblems& p) : reg_(reg), p_(p), keys_(p) {}

    SceneDesc run(const DocNode& root) {
        keys_.checkKeys(root, keys(kScene), "the scene");
        const DocNode* objects = arrayOfTables(root, "object");
        const DocNode* scripts = arrayOfTables(root, "script");
        if (objects) {
            desc_.objects.reserve(objects->size());
            tables_.reserve(objects->size());
            index_.reserve(objects->size());
            // All names are declared before a component is read, so that a parent, a followed
            // object or a look's "with" may name an object further down the file.
            for (const DocNode& n : *objects) declareObject(n);
        }
        for (std::size_t i = 0; i < desc_.objects.size(); ++i) readComponents(i);
        // Needs a round of its own: a loop shows only when the parents of all objects have been
        // set.
        for (std::size_t i = 0; i < desc_.objects.size(); ++i) breakParentLoop(i);
        // Comes after the components because a look may borrow the animator of an object that
        // stands later in the file.
        checkReferences();
        for (std::size_t i = 0; i < desc_.objects.size(); ++i) // after the volumes: it names one
            if (const DocNode* c =
                    keys_.subTable(*tables_[i], "controller", owner(desc_.objects[i])))
                readController(desc_.objects[i], *c);
        // Runs in step with desc_.scripts: declareScript adds a script exactly when it returns
        // true, so placed[i] is the table of scripts[i]. A refused script appears in neither, and
        // its wires and values are not read.
        std::vector<const DocNode*> placed;
        if (scripts)
            for (const DocNode& n : *scripts)
                if (declareScript(n)) placed.push_back(&n);
        for (std::size_t i = 0; i < placed.size(); ++i) {
            ScriptDesc& s = desc_.scripts[i];
            const std::string who = "script " + s.scriptClass;
            if (const DocNode* w = keys_.subTable(*placed[i], "wire", who))
                s.wire = writtenEntries(*w);
            if (const DocNode* v = keys_.subTable(*placed[i], "values", who))
                s.values = writtenEntries(*v);
        }
        for (std::size_t i = 0; i < desc_.objects.size(); ++i) readButton(i);
        // The move has to be written out, because a member is not moved by a plain return as a
        // local would be.
        return std::move(desc_);
    }

private:
    static std::string owner(const ObjectDesc& o) { return "object \"" + o.name + "\""; }

    // The object's number in the description, or -1 for a name that was not declared. An object
    // refused in declareObject is not found either, so references to it are told as well.
    int find(std::string_view name) const {
        const auto it = index_.find(name);
        return it == index_.end() ? -1 : it->second;
    }

    const DocNode* arrayOfTables(const DocNode& root, std::string_view key) {
        const DocNode* n = root.get(key);
        if (!n) return nullptr;
        const DocNode* a = n->asArray();
        // Written as a plain table [object], as an empty list or as a list holding something else,
        // the key is refused as a whole, and the scene is read as if it had none.
        if (!a || !a->isArrayOfTables()) {
            p_.add(lineOf(*n), "\"" + std::string(key) + "\" must be written as [[" +
                                   std::string(key) + "]] tables");
            return nullptr;
        }
        return a;
    }

    void declareObject(const DocNode& t) {
        keys_.checkKeys(t, keys(kObject), "an object");
        // Added before the name is known to be good, because read() fills it in place. Each
        // refusal below must end in the pop_back, or the objects would no longer match tables_.
        ObjectDesc& o = desc_.objects.emplace_back(); // taken back when it is refused
        o.line = lineOf(t);
        // read() is also true when the name is missing, which it has told already, hence the
        // separate question for the key. The owner is a bare "object", as there is no name to show
        // yet.
        bool ok = keys_.read(t, keys(kObject, kObjectName, kObjectName + 1), o, "object") &&
                  t.get("name");
        if (ok && o.name.empty()) {
            p_.add(o.line, "object: \"name\" is empty");
            ok = false;
        }
        // The first object of a name stays. A later one is dropped with all its components, which
        // are then not read or checked.
        if (ok && index_.contains(t.get("name")->text())) {
            p_.add(o.line, "duplicate object name \"" + o.name + "\"");
            ok = false;
        }
        if (!ok) {
            desc_.objects.pop_back();
            return;
        }
        // The key is the document's text, not o.name: the description's objects may move when
        // their vector grows or is handed over, and a view into their strings could be left
        // dangling.
        index_.emplace(t.get("name")->text(), static_cast<int>(desc_.objects.size() - 1));
        tables_.push_back(&t);
    }

    void readComponents(std::size_t i) {
        ObjectDesc& o = desc_.objects[i];
        const DocNode& t = *tables_[i];
        const std::string who = owner(o);
        // Active and the parent's name; the object's name was taken when it was declared.
        keys_.read(t, keys(kObject, kObjectName + 1, kObjectParent + 1), o, who);
        // Other than 0 when a parent was given as a text. Only an object naming itself is caught
        // here; longer loops are left to breakParentLoop. When the name is refused, o.parent keeps
        // its starting value.
        if (o.parentLine) {
            const int parent = find(o.parentName);
            if (parent < 0)
                p_.add(o.parentLine,
                       who + ": no object named \"" + o.parentName + "\" for its parent");
            else if (parent == static_cast<int>(i))
                p_.add(o.parentLine, who + ": an object cannot be its own parent");
            else
                o.parent = parent;
        }
        keys_.read(t, keys(kObject, kObjectParent + 1, kObjectComponents), o, who);
        if (const DocNode* c = keys_.subTable(t, "camera", who)) readCamera(o, *c, who);
        if (const DocNode* c = keys_.subTable(t, "clip", who)) {
            keys_.checkKeys(*c, keys(kClip), who + "'s clip");
            // emplace() comes first, so the clip exists as soon as its table does, even if a key
            // in it is refused and keeps its starting value. The other components here work the
            // same way.
            keys_.read(*c, keys(kClip), o.clip.emplace(), who + "'s clip");
        }
        if (const DocNode* c = keys_.subTable(t, "animator", who)) {
            const std::string an = who + "'s animator";
            keys_.checkKeys(*c, keys(kAnimator), an);
            keys_.read(*c, keys(kAnimator), o.animator.emplace(), an);
            // After the read above, which fills the triggers that the states are checked against.
            readStates(*o.animator, *c, an);
        }
        if (const DocNode* c = keys_.subTable(t, "label", who)) {
            keys_.checkKeys(*c, keys(kText), who + "'s label");
            keys_.read(*c, keys(kText), o.label.emplace(), who + "'s label");
        }
        // Has to come before the ui, whose kind is compared with o.input.
        if (const DocNode* c = keys_.subTable(t, "input", who)) {
            keys_.checkKeys(*c, keys(kText), who + "'s input");
            keys_.read(*c, keys(kText), o.input.emplace(), who + "'s input");
        }
        if (const DocNode* c = keys_.subTable(t, "agent", who)) {
            keys_.checkKeys(*c, keys(kAgent), who + "'s agent");
            AgentDesc& a = o.agent.emplace();
            a.line = lineOf(*c);
            keys_.read(*c, keys(kAgent), a, who + "'s agent");
        }
        if (const DocNode* c = keys_.subTable(t, "look", who)) readLook(o, *c, who + "'s look");
        // The button itself is read at the very end, so o.button is still empty here; whether the
        // key is written is passed instead.
        if (const DocNode* c = keys_.subTable(t, "ui", who))
            readWidget(o, *c, who + "'s ui", t.get("button") != nullptr);
        if (const DocNode* c = keys_.subTable(t, "volume", who))
            readVolume(o, *c, who + "'s volume", true);
        if (const DocNode* c = keys_.subTable(t, "collider", who)) {
            // Both kinds end up in o.volume, where the second would replace the first. The
            // question is whether the key "volume" is written, so even a volume that was refused
            // keeps the collider out.
            if (t.get("volume"))
                p_.add(lineOf(*c), who + ": an object has a volume or a collider, not both");
            else
                readVolume(o, *c, who + "'s collider", false);
        }
    }

    void readCamera(ObjectDesc& o, const DocNode& c, const std::string& owner) {
        const std::string who = owner + "'s camera";
        keys_.checkKeys(c, keys(kCamera), who);
        CameraDesc& cam = o.camera.emplace();
        keys_.read(c, keys(kCamera, 0, kCameraOffset), cam, who);
        // Following, a target alone is a point in the followed object's frame to look at.
        // A pose refused for its range is told as such, not as half a pose.
        const bool hasPosition = c.get("position") != nullptr;
        // Asks whether the key is written, not whether its value was accepted.
        const bool hasTarget = c.get("target") != nullptr;
        // A position alone is told even when the camera follows something, and a target alone is
        // told unless it does. With both or neither, this check is silent.
        if (hasPosition != hasTarget && !(!cam.follow.empty() && !hasPosition))
            p_.add(lineOf(c), who + ": a fixed pose needs both \"position\" and \"target\"");
        // A camera without a pose would show whatever the host falls back to.
        if (!hasPosition && !hasTarget && !c.get("follow"))
            p_.add(lineOf(c), who + ": no pose: give it \"position\" and \"target\", or "
                                    "\"follow\" with an \"offset\"");
        // For a camera written on one line, problems stay in the order they were told, so the
        // pose's come before the offset's.
        keys_.read(c, keys(kCamera, kCameraOffset, std::size(kCamera)), cam, who);
    }

    // states = [{ name = "ston", trigger = "isSton", length = 6, events = [{ time = 1.5,
    //            call = "takeston" }] }]: the events' operations are bound once the scripts are.
    void readStates(AnimatorDesc& an, const DocNode& c, const std::string& owner) {
        const DocNode* n = c.get("states");
        if (!n) return;
        // An empty list is refused as well, since isArrayOfTables asks for at least one table; an
        // animator without states leaves the key out.
        if (!n->isArray() || !n->isArrayOfTables()) {
            p_.add(lineOf(*n), owner + ": \"states\" must be a list of tables");
            return;
        }
        for (const DocNode& st : *n) {
            keys_.checkKeys(st, keys(kState), owner + "'s state");
            // Stays in the list even when some of its keys are refused.
            AnimStateDesc& s = an.states.emplace_back();
            // Read ahead of the others so that the messages from here on can name the state.
            keys_.read(st, key(kState, "name"), s, owner + "'s state");
            const std::string who = owner + "'s state \"" + s.name + "\"";
            keys_.read(st, key(kState, "trigger"), s, who);
            // Asked only of a trigger that is a text; one that is missing or of another kind was
            // told by the read above and would otherwise be told twice.
            if (const DocNode* tr = st.get("trigger"); tr && tr->isText())
                if (!contains(an.triggers, s.trigger))
                    p_.add(lineOf(*tr),
                           who + ": \"" + s.trigger + "\" is not one of the animator's triggers");
            const bool lengthTaken = keys_.read(st, key(kState, "length"), s, who);
            // A length refused by its range is not judged again. One of -1 passes the range and is
            // told here, as is 0.
            if (const DocNode* len = st.get("length"); len && lengthTaken && s.length <= 0)
                p_.add(lineOf(*len), who + ": \"length\" must be greater than 0");
            if (const DocNode* ev = st.get("events")) {
                if (!ev->isArray() || !ev->isArrayOfTables()) {
                    p_.add(lineOf(*ev), who + ": \"events\" must be a list of tables");
                } else {
                    for (const DocNode& et : *ev) {
                        const std::string what = who + "'s event";
                        keys_.checkKeys(et, keys(kEvent), what);
                        AnimEventDesc& e = s.events.emplace_back();
                        e.line = lineOf(et);
                        keys_.read(et, key(kEvent, "call"), e, what);
                        const bool timeTaken = keys_.read(et, key(kEvent, "time"), e, what);
                        // Both ends count as inside: in a state of 6 seconds, events at 0 and at 6
                        // are taken and one at 6.5 is told. The times are compared after
                        // fromSeconds, the same measure the sort below goes by.
                        if (const DocNode* at = et.get("time");
                            at && timeTaken &&
                            (e.time < 0 || fromSeconds(e.time) > fromSeconds(s.length)))
                            p_.add(lineOf(*at),
                                   what + ": \"time\" must lie within the state's length");
                    }
                }
            }
            // Events may be written in any order and leave here in order of time. Those of the
            // same time keep the order of the file.
            std::stable_sort(s.events.begin(), s.events.end(), [](const auto& x, const auto& y) {
                return fromSeconds(x.time) < fromSeconds(y.time);
            });
        }
    }

    // What the object looks like; a mesh file must be there, beside the scene file.
    void readLook(ObjectDesc& o, const DocNode& c, const std::string& who) {
        keys_.checkKeys(c, keys(kLook), who);
        LookDesc& l = o.look.emplace();
        l.where = p_.path() + ":" + std::to_string(lineOf(c));
        keys_.read(c, keys(kLook, 0, kLookSizeKey), l, who);
        // A missing or refused shape matches no name, and l.shape keeps its starting value.
        for (const auto& [name, shape] : kLookShapes)
            if (name == l.shapeName) l.shape = shape;
        // read() is true for an absent size too, so the key is asked for before its line is used.
        // Zero passes, for a flat look.
        if (keys_.read(c, keys(kLook, kLookSizeKey, kLookOffset), l, who) && c.get("size") &&
            (l.size.x < 0 || l.size.y < 0 || l.size.z < 0))
            p_.add(lineOf(*c.get("size")), who + ": a size must not be negative");
        keys_.read(c, keys(kLook, kLookOffset, kLookProps), l, who);
        if (const DocNode* props = c.get("props")) {
            // Unlike states, an empty list is accepted here. Each item is judged on its own, so
            // one that is no table costs only itself.
            if (!props->isArray())
                p_.add(lineOf(*props), who + ": \"props\" must be a list of tables");
            else
                for (const DocNode& p : *props) {
                    if (!p.isTable()) {
                        p_.add(lineOf(p), who + ": a prop must be a table");
                        continue;
                    }
                    keys_.checkKeys(p, keys(kProp), who + "'s prop");
                    keys_.read(p, keys(kProp), l.props.emplace_back(), who + "'s prop");
                }
        }
        if (const DocNode* anims = keys_.subTable(c, "anims", who)) {
            for (const DocEntry& e : anims->entries()) {
                // Kept for every key, even one whose clip is refused: checkReferences compares the
                // keys with the animator's flags and triggers later, when all animators have been
                // read. l.anims gets only the pairs that are complete.
                l.animKeys.emplace_back(std::string(e.key), e.keySource.begin.line);
                if (!e.node->isText()) {
                    p_.add(lineOf(*e.node),
                           who + ": the clip of \"" + std::string(e.key) + "\" must be a text");
                    continue;
                }
                l.anims.push_back({std::string(e.key), std::string(e.node->text())});
            }
        }
        const DocNode* mesh = c.get("mesh");
        // The file is looked for from the scene file's folder: for a scene at scenes/a.toml, the
        // mesh "art/house.obj" means scenes/art/house.obj. The scene's path therefore decides here
        // which file is found, besides opening the messages.
        if (keys_.read(c, keys(kLook, kLookMesh, std::size(kLook)), l, who) && mesh) {
            const std::filesystem::path file =
                std::filesystem::path(p_.path()).parent_path() / l.meshName;
            // With an error code the question does not throw; a path that cannot be examined
            // counts as no file.
            std::error_code ec;
            if (l.meshName.empty() || !std::filesystem::is_regular_file(file, ec))
                p_.add(lineOf(*mesh), who + ": no mesh file \"" + file.string() + "\"");
            else
                l.mesh = file.string();
        }
    }

    // Where a widget sits on the 1280×720 canvas.
    void readWidget(ObjectDesc& o, const DocNode& c, const std::string& who, bool button) {
        keys_.checkKeys(c, keys(kWidget), who);
        WidgetDesc& w = o.ui.emplace();
        keys_.read(c, keys(kWidget, 0, kWidgetRect), w, who);
        if (const std::optional<WidgetKind> kind = widgetKindFromName(w.kindName)) {
            // Each of the two must agree both ways: a button widget needs a button and a button
            // needs a button widget, and the same goes for input. A panel on an object with a
            // button is refused, and for an object with both a button and an input no kind fits. A
            // kind that is refused leaves w.kind as it was.
            if ((*kind == WidgetKind::button) != button ||
                (*kind == WidgetKind::input) != o.input.has_value())
                p_.add(lineOf(*c.get("kind")),
                       who + ": kind \"" + w.kindName + "\" does not fit the object, which " +
                           (button    ? "is a button"
                            : o.input ? "is a text input"
                                      : "is neither a button nor a text input"));
            else
                w.kind = *kind;
        }
        if (const DocNode* n = c.get("rect")) {
            const DocNode* a = n->asArray();
            bool ok = a && a->size() == 4;
            int v[4] = {0, 0, 0, 0};
            for (std::size_t i = 0; ok && i < 4; ++i) {
                const DocNode& e = *a->at(i);
                // Checked before it becomes an int: a huge number must not wrap onto the canvas.
                ok = e.isInteger() && e.integer() >= -10'000 && e.integer() <= 10'000;
                if (ok) v[i] = static_cast<int>(e.integer());
            }
            // Form first, then place. [540, 300, 200, 50] ends at 740 and 350 and fits; [1200, 0,
            // 100, 50] would end at 1300 and is refused. The limit of 10,000 per number also keeps
            // these sums well within an int. The widget gets its place from a rect that passed in
            // full, not in part.
            if (!ok)
                p_.add(lineOf(*n), who + ": \"rect\" must be four whole numbers [x, y, w, h]");
            else if (v[2] <= 0 || v[3] <= 0 || v[0] < 0 || v[1] < 0 || v[0] + v[2] > 1280 ||
                     v[1] + v[3] > 720)
                p_.add(lineOf(*n), who + ": \"rect\" must have a size above 0 and lie on the "
                                         "1280x720 canvas");
            else
                w.x = v[0], w.y = v[1], w.w = v[2], w.h = v[3];
        }
        keys_.read(c, keys(kWidget, kWidgetRect + 1, std::size(kWidget)), w, who);
        // Marks the colour as given, so that one equal to the starting value still counts as the
        // scene's own.
        if (w.ownColor) w.color = *w.ownColor, w.colored = true;
    }

    // Fills o.volume for both keys; trigger is true for a volume and false for a collider, and
    // readController relies on it to tell a body from a front volume.
    void readVolume(ObjectDesc& o, const DocNode& c, const std::string& who, bool trigger) {
        keys_.checkKeys(c, keys(kVolume), who);
        VolumeDesc& v = o.volume.emplace();
        v.trigger = trigger;
        v.line = lineOf(c);
        keys_.read(c, keys(kVolume), v, who);
        if (const std::optional<ShapeKind> s = shapeKindFromName(v.shapeName)) v.shape = *s;
    }

    // A loop of parents would hide the objects from each other for ever; the loader cuts it,
    // and a chain deeper than any scene needs.
    void breakParentLoop(std::size_t i) {
        ObjectDesc& o = desc_.objects[i];
        std::size_t steps = 0;
        // Follows the parents upwards until one has none. For A under B under A, the walk from A
        // meets B, then A again: A is told and loses its parent, so the later walk from B ends at
        // A without a second message.
        for (int p = o.parent; p >= 0; p = desc_.objects[static_cast<std::size_t>(p)].parent) {
            // The count catches a loop that does not pass through this object, where the walk
            // would go round without meeting it: more steps than there are objects means one was
            // met twice. In a scene with more objects than the depth limit, that limit ends such a
            // walk first.
            if (p == static_cast<int>(i) || ++steps > desc_.objects.size()) {
                p_.add(o.parentLine, owner(o) + ": its parents form a loop");
                o.parent = -1;
                return;
            }
            // 64 parents above an object pass, and a 65th cuts its link. Objects below it then
            // have a chain that ends here.
            if (steps > kMaxParentDepth) {
                p_.add(o.parentLine, owner(o) + ": its parents go more than " +
                                         std::to_string(kMaxParentDepth) + " deep");
                o.parent = -1;
                return;
            }
        }
    }

    // The names a camera or a look gives of other objects.
    void checkReferences() {
        // These checks only tell; the names stay in the description as they were written. A line
        // of 0 means that no usable name was given, and there is nothing to look up.
        for (const ObjectDesc& o : desc_.objects)
            if (o.camera && o.camera->followLine && find(o.camera->follow) < 0)
                p_.add(o.camera->followLine, owner(o) + "'s camera: no object named \"" +
                                                 o.camera->follow + "\" to follow");
        for (const ObjectDesc& o : desc_.objects)
            if (o.look && o.look->animLine) {
                // An object that exists but has no animator gets the same message as one that does
                // not exist.
                const int a = find(o.look->anim);
                if (a < 0 || !desc_.objects[static_cast<std::size_t>(a)].animator)
                    p_.add(o.look->animLine, owner(o) + "'s look: no object \"" + o.look->anim +
                                                 "\" with an animator");
            }
        for (const ObjectDesc& o : desc_.objects)
            if (o.look)
                for (const auto& [name, line] : {std::pair{&o.look->with, o.look->withLine},
                                                 std::pair{&o.look->unless, o.look->unlessLine}})
                    if (line && find(*name) < 0)
                        p_.add(line,
                               owner(o) + "'s look: no object \"" + *name + "\" to be shown with");
        for (std::size_t i = 0; i < desc_.objects.size(); ++i) {
            const ObjectDesc& o = desc_.objects[i];
            if (!o.look) continue;
            // Without "anim" the look goes by the object's own animator.
            const int a = o.look->anim.empty() ? static_cast<int>(i) : find(o.look->anim);
            // Two ways of having none: null when the named object does not exist, an empty
            // optional when it has no animator. In both cases only idle and moving are accepted
            // below.
            const std::optional<AnimatorDesc>* an =
                a < 0 ? nullptr : &desc_.objects[static_cast<std::size_t>(a)].animator;
            for (const auto& [key, line] : o.look->animKeys) {
                if (key == "idle" || key == "moving") continue;
                if (!an || !*an ||
                    (!contains((*an)->bools, key) && !contains((*an)->triggers, key)))
                    p_.add(line, owner(o) + "'s look: \"" + key +
                                     "\" is not idle, moving, or a flag or trigger of " +
                                     "its animator");
            }
        }
    }

    // Reads into a local and hands it to the object at the end, so a refused controller leaves the
    // object without one.
    void readController(ObjectDesc& o, const DocNode& c) {
        const std::string who = owner(o) + "'s controller";
        keys_.checkKeys(c, keys(kController), who);
        // Set by a controller that was accepted. If the first one in the file is refused, a later
        // one can still take its place.
        if (playerTaken_) {
            p_.add(lineOf(c), who + ": the scene already has a first-person controller");
            return;
        }
        ControllerDesc s;
        bool ok = keys_.read(c, keys(kController, 0, kControllerFront), s, who);
        // The body is the object's collider, a capsule, or a standing person's one by default.
        if (const std::optional<VolumeDesc>& body = o.volume) {
            // A trigger volume will not do, even as a capsule. An object with neither volume nor
            // collider skips this block and keeps the sizes ControllerDesc starts with.
            if (body->trigger || body->shape != ShapeKind::Capsule) {
                p_.add(lineOf(c), who + ": the player's body must be a capsule collider");
                ok = false;
            }
            // The capsule's x size is its width and y its full height: [0.8, 1.8, 0.8] gives a
            // radius of 0.4 and a height of 1.8. One that is 1 wide and 0.9 high is refused, as
            // its two round ends alone need a height of 1.
            s.radius = body->size.x / 2;
            s.height = body->size.y;
            if (s.height < 2 * s.radius) {
                p_.add(lineOf(c),
                       who + ": the body's capsule must be at least as tall as it is wide");
                ok = false;
            }
        }
        const DocNode* front = c.get("front");
        // A bad front is told but does not clear ok, so the controller is still made.
        if (keys_.read(c, keys(kController, kControllerFront, std::size(kController)), s, who) &&
            front) {
            s.front = find(s.frontName);
            if (s.front < 0) {
                p_.add(lineOf(*front),
                       who + ": no object named \"" + s.frontName + "\" for the front volume");
            } else if (const auto& v = desc_.objects[static_cast<std::size_t>(s.front)].volume;
                       !v || !v->trigger) {
                // A collider does not count: the front must be an object with a trigger volume.
                // Its number is taken back to -1, as if the name had not been found.
                p_.add(lineOf(*front),
                       who + ": the front object \"" + s.frontName + "\" has no volume");
                s.front = -1;
            }
        }
        if (!ok) return;
        o.controller = std::move(s);
        playerTaken_ = true;
    }

    bool declareScript(const DocNode& t) {
        keys_.checkKeys(t, keys(kScript), "a script");
        ScriptDesc s;
        s.line = lineOf(t);
        keys_.read(t, keys(kScript), s, "script");
        // Missing and refused keys were told by the read above, so the script is dropped here
        // without another message.
        if (!s.classLine || !s.objectLine) return false;
        if (!reg_.has(s.scriptClass)) {
            p_.add(s.classLine, "unknown script class \"" + s.scriptClass + "\"");
            return false;
        }
        // The class is noted before the object is looked up, so that a second placement is told as
        // such even if its object is unknown too.
        if (!classes_.insert(s.scriptClass).second) {
            p_.add(s.line, "script " + s.scriptClass + " is placed twice; each script exists once");
            return false;
        }
        s.object = find(s.objectName);
        if (s.object < 0) {
            // Freed again, as this script was not placed; a later table that puts the class on an
            // existing object is then not called a duplicate.
            classes_.erase(s.scriptClass);
            p_.add(s.objectLine,
                   "script " + s.scriptClass + ": no object named \"" + s.objectName + "\"");
            return false;
        }
        desc_.scripts.push_back(std::move(s));
        return true;
    }

    void readButton(std::size_t i) {
        ObjectDesc& o = desc_.objects[i];
        const DocNode* b = keys_.subTable(*tables_[i], "button", owner(o));
        if (!b) return;
        const std::string who = owner(o) + "'s button";
        keys_.checkKeys(*b, keys(kButton), who);
        // Stays local until the binding is split, so a button with an unusable one is not given to
        // the object.
        ButtonDesc d;
        keys_.read(*b, keys(kButton), d, who);
        if (!d.line) return;
        // Splits at the first dot: "scMenu.btnSave" gives the script scMenu and the operation
        // btnSave, and from "a.b.c" the operation would be "b.c". Whether such a script or
        // operation exists is not asked here.
        const auto dot = d.binding.find('.');
        if (dot == std::string::npos) {
            p_.add(d.line,
                   who + ": \"on_click\" must be SCRIPT.OPERATION, not \"" + d.binding + "\"");
            return;
        }
        d.script = d.binding.substr(0, dot);
        d.operation = d.binding.substr(dot + 1);
        o.button = std::move(d);
    }

    const ScriptRegistry& reg_;
    SceneProblems& p_;
    KeyReader keys_;
    SceneDesc desc_;
    std::vector<const DocNode*> tables_;              // each object's table
    std::unordered_map<std::string_view, int> index_; // the names, as the document holds them
    // The script classes placed so far, since a class may stand in the scene once.
    std::set<std::string, std::less<>> classes_;
    bool playerTaken_ = false;
};

} // namespace

SceneDesc readSceneDesc(const DocNode& root, const ScriptRegistry& scripts,
                        SceneProblems& problems) {
    return Reader(scripts, problems).run(root);
}

} // namespace village
