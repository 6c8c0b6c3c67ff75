/*
 * Builds the village's models in code, as vertex positions that are formulas of an object's half
 * size rather than fixed numbers, so one model fits an object of any size without stretching its
 * details. generatedModels() runs build() once for each name in the table; build() picks a shape
 * by name and hands corners to a Builder. The Builder sorts faces into buffers by texture, works
 * out texture coordinates, and marks some buffers as rows of copies or gives vertices a second
 * position for sizes where the first does not hold. Its finished model is moved out at the end.
 */
#include "tools/art_models.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>
#include <vector>

namespace village::art {

namespace {
// Sizes here are affine in the half size h: a corner at h.X + 0.15 stays 15 cm outside the wall
// of any house.
Affine operator+(Affine a, Affine b) {
    return {a.c + b.c, a.x + b.x, a.y + b.y, a.z + b.z};
}
Affine operator-(Affine a, Affine b) {
    return {a.c - b.c, a.x - b.x, a.y - b.y, a.z - b.z};
}
// Scaling takes a plain number only: the product of two sizes would no longer be affine and could
// not be held in these four coefficients.
Affine operator*(Affine a, float k) {
    return {a.c * k, a.x * k, a.y * k, a.z * k};
}
Affine operator-(Affine a) {
    return a * -1.0f;
}
Affine operator+(Affine a, float k) {
    return {a.c + k, a.x, a.y, a.z};
}
Affine operator-(Affine a, float k) {
    return {a.c - k, a.x, a.y, a.z};
}
// Lifts a plain length into an Affine with no size terms, so that part stays the same however
// large the object is.
Affine k(float c) {
    return {c, 0, 0, 0};
}

// A point or an edge whose three coordinates each depend on the half size.
struct V {
    Affine x, y, z;
};
V operator-(V a, V b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
V operator-(V a) {
    return {-a.x, -a.y, -a.z};
}
V c3(float x, float y, float z) {
    return {k(x), k(y), k(z)};
}

// Where signs and directions are read: a size every model is drawn well at.
constexpr std::array<float, 3> kRef{1.0f, 1.0f, 1.0f};

using Rgba = std::array<std::uint8_t, 4>;
constexpr Rgba kWhite{255, 255, 255, 255};
// Channels must be 0 to 255, since the cast to a byte would wrap anything else. Alpha is always
// 255.
Rgba rgb(int r, int g, int b) {
    return {static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g),
            static_cast<std::uint8_t>(b), 255};
}

// The length of an edge along one axis, as an affine of the size.
Affine length(V d) {
    Affine best = d.x;
    for (Affine a : {d.y, d.z})
        if (std::fabs(a.at(kRef)) > std::fabs(best.at(kRef))) best = a;
    return best.at(kRef) < 0 ? -best : best;
}

// Buffers by texture; every face's texture coordinates in metres over `tile`, or stretched
// once over the face when tile is 0. A texture named "=" + name is the look's, that one by default.
class Builder {
public:
    // Finds the buffer for a texture or adds one. The name, the look flag and whether it is
    // repeated must all match, so a ladder's wooden rails and its repeated wooden rungs stay
    // apart. Adding a buffer can move the others in memory, so don't hold a returned reference
    // across a call that may add one.
    ModelBuffer& buffer(const std::string& texture, bool repeated = false) {
        const bool look = texture.starts_with("=");
        const std::string name = look ? texture.substr(1) : texture;
        for (ModelBuffer& b : model_.buffers)
            if (b.texture == name && b.lookTexture == look && (b.every > 0) == repeated) return b;
        ModelBuffer& b = model_.buffers.emplace_back();
        b.texture = name, b.lookTexture = look;
        current_ = &b;
        return b;
    }

    void quad(const std::string& tex, V a, V b, V c, V d, float tile, Rgba col = kWhite) {
        // A buffer that already existed is returned without becoming the current one, so it has to
        // be selected here before quadInto() writes to it.
        into(buffer(tex, repeating_));
        quadInto(a, b, c, d, tile, col);
    }

    // A closed box between two corners.
    void box(const std::string& tex, V lo, V hi, float tile, Rgba col = kWhite) {
        const V p[8] = {{lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {hi.x, hi.y, lo.z},
                        {lo.x, hi.y, lo.z}, {lo.x, lo.y, hi.z}, {hi.x, lo.y, hi.z},
                        {hi.x, hi.y, hi.z}, {lo.x, hi.y, hi.z}};
        quad(tex, p[0], p[1], p[2], p[3], tile, col); // south (-z)
        quad(tex, p[5], p[4], p[7], p[6], tile, col); // north
        quad(tex, p[4], p[0], p[3], p[7], tile, col); // west
        quad(tex, p[1], p[5], p[6], p[2], tile, col); // east
        quad(tex, p[3], p[2], p[6], p[7], tile, col); // top
        quad(tex, p[4], p[5], p[1], p[0], tile, col);
    }

    // A closed cylinder along y (or along x with `sideways`), centred at `c`. Where `floor` is
    // given the radius is never below it.
    void cylinder(const std::string& tex, V c, Affine r, Affine h, int sides, Rgba col,
                  bool sideways = false, float floor = -1) {
        ModelBuffer& buf = buffer(tex);
        auto place = [&](Affine x, Affine y, Affine z) {
            // Sideways swaps x and y, which is a mirroring and not a rotation; dir() does the same
            // to the normals and the winding is put right after each side's triangles.
            return sideways ? V{c.x + y, c.y + x, c.z + z} : V{c.x + x, c.y + y, c.z + z};
        };
        auto dir = [&](float x, float y, float z) {
            return sideways ? std::array<float, 3>{y, x, z} : std::array<float, 3>{x, y, z};
        };
        for (int i = 0; i < sides; ++i) {
            const float a0 =
                2 * std::numbers::pi_v<float> * static_cast<float>(i) / static_cast<float>(sides);
            const float a1 = 2 * std::numbers::pi_v<float> * static_cast<float>(i + 1) /
                             static_cast<float>(sides);
            const auto base = static_cast<std::uint16_t>(buf.vertices.size());
            const float u0 = static_cast<float>(i) / static_cast<float>(sides),
                        u1 = static_cast<float>(i + 1) / static_cast<float>(sides);
            auto rim = [&](float a, Affine y, Affine radius) {
                return place(radius * std::cos(a), y, radius * std::sin(a));
            };
            struct Corner {
                float a;
                int side; // -1 the bottom, 1 the top
                float u, v;
            };
            const Corner corners[4] = {
                {a0, -1, u0, 1}, {a1, -1, u1, 1}, {a1, 1, u1, 0}, {a0, 1, u0, 0}};
            for (const Corner& q : corners) {
                ModelVertex v;
                const Affine y = h * (0.5f * static_cast<float>(q.side));
                const V p = rim(q.a, y, r);
                v.pos = {p.x, p.y, p.z};
                if (floor >= 0) { // the radius is h.X until that is under the floor
                    const V f = rim(q.a, y, k(floor));
                    // The fixed-radius position stands by for sizes where `when` goes negative.
                    // With a floor of 0.05 and h.X of 0.03, `when` is -0.02 and the 5 cm radius
                    // applies; at h.X of 0.08 it is 0.03 and the radius follows the size.
                    v.hasAlt = true, v.when = r - floor, v.alt = {f.x, f.y, f.z};
                }
                v.normal = dir(std::cos(q.a), 0, std::sin(q.a));
                v.color = col, v.uv = {k(q.u), k(q.v)};
                buf.vertices.push_back(v);
            }
            // Cap centres, top first, so they land at base + 4 and base + 5 as the index list
            // expects. They lie on the axis, so no radius floor is needed for them.
            for (int side : {1, -1}) {
                ModelVertex v;
                const V p = place(k(0), h * (0.5f * static_cast<float>(side)), k(0));
                v.pos = {p.x, p.y, p.z};
                v.normal = dir(0, static_cast<float>(side), 0);
                v.color = col, v.uv = {k(0.5f), k(0.5f)};
                buf.vertices.push_back(v);
            }
            const std::size_t first = buf.indices.size();
            // Two triangles for the side, then one wedge of the top cap (3, 4, 2) and one of the
            // bottom (0, 1, 5).
            for (int q : {0, 2, 1, 0, 3, 2, 3, 4, 2, 0, 1, 5})
                buf.indices.push_back(static_cast<std::uint16_t>(base + q));
            if (sideways) // the turn to x mirrors the winding
                for (std::size_t q = first; q < buf.indices.size(); q += 3)
                    std::swap(buf.indices[q + 1], buf.indices[q + 2]);
        }
    }

    // What is added until endRepeat() is the first of a row of copies `step` apart, one at
    // every `every` from `from` to short of `to`.
    void repeat(const std::string& tex, Affine from, Affine to, float every,
                std::array<float, 3> step) {
        ModelBuffer& b = buffer(tex, true);
        b.from = from, b.to = to, b.every = every, b.step = step;
        repeating_ = true;
    }
    void endRepeat() { repeating_ = false; }

    // Leaves the builder without its model, so it must be the last call.
    Model done() { return std::move(model_); }

private:
    void into(ModelBuffer& b) { current_ = &b; }
    void quadInto(V a, V b, V c, V d, float tile, Rgba col) {
        ModelBuffer& buf = *current_;
        auto at = [](V p) {
            return std::array<float, 3>{p.x.at(kRef), p.y.at(kRef), p.z.at(kRef)};
        };
        const auto pa = at(a), pb = at(b), pd = at(d);
        const float e1[3] = {pb[0] - pa[0], pb[1] - pa[1], pb[2] - pa[2]};
        const float e2[3] = {pd[0] - pa[0], pd[1] - pa[1], pd[2] - pa[2]};
        std::array<float, 3> n{e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                               e1[0] * e2[1] - e1[1] * e2[0]};
        // A quad without area has a zero cross product; its normal is left at zero instead of
        // being divided by zero.
        const float len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        if (len > 0)
            for (float& x : n) x /= len;
        // The count of texture repeats is affine as well, so the pattern keeps its scale as the
        // object grows: a wall 2 * h.X wide with a 2.5 m tile shows 3.2 repeats at h.X = 4.
        const Affine su = tile > 0 ? length(b - a) * (1 / tile) : k(1);
        const Affine sv = tile > 0 ? length(d - a) * (1 / tile) : k(1);
        // Indices are 16 bits, so one buffer can address at most 65536 vertices; beyond that the
        // casts would wrap.
        const auto base = static_cast<std::uint16_t>(buf.vertices.size());
        // u runs from a to b, and v from d down to a, which puts v = 0 along the d-c edge.
        const std::pair<V, std::array<Affine, 2>> corners[4] = {
            {a, {k(0), sv}}, {b, {su, sv}}, {c, {su, k(0)}}, {d, {k(0), k(0)}}};
        for (const auto& [p, uv] : corners) {
            ModelVertex v;
            v.pos = {p.x, p.y, p.z};
            v.normal = n, v.color = col, v.uv = uv;
            buf.vertices.push_back(v);
        }
        for (int i : {0, 2, 1, 0, 3, 2})
            buf.indices.push_back(static_cast<std::uint16_t>(base + i));
    }

    Model model_;
    ModelBuffer* current_ = nullptr;
    bool repeating_ = false;
};

// Each name here needs a branch in build(). One without a branch gives a model with no buffers and
// no error, and a branch whose name is not listed is never built.
constexpr const char* kModels[] = {
    "box",     "house",   "door",     "land",     "ladder", "tap",   "car",    "cart",
    "fuelCan", "battery", "lamp",     "lampPost", "tyre",   "jack",  "wrench", "valveWheel",
    "letter",  "block",   "mapBoard", "machine",  "crate",  "grass", "plank"};

Model build(const std::string& name) {
    Builder b;
    // The half size itself, each axis picking out its own coefficient; `s` is the full size.
    const V h{{0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    const V s{h.x * 2, h.y * 2, h.z * 2};
    const std::string tex = "=plaster";
    if (name == "box" || name == "plank") {
        b.box("=wood", -h, h, 2.0f);
    } else if (name == "grass") {
        b.box("=grass", -h, h, 1.0f);
    } else if (name == "house") {
        // Walls, a flat roof a little over them with a low parapet, beam ends under its edge.
        b.box(tex, -h, {h.x, h.y - 0.05f, h.z}, 2.5f); // closed: it casts a shadow
        // Its underside is at h.Y - 0.05, exactly where the walls stop.
        b.box("roof", {-h.x - 0.15f, h.y - 0.05f, -h.z - 0.15f},
              {h.x + 0.15f, h.y + 0.15f, h.z + 0.15f}, 3.0f);
        // The parapet runs along the -z side only, 20 cm thick and 25 cm above the roof.
        b.box(tex, {-h.x - 0.15f, h.y + 0.15f, -h.z - 0.15f},
              {h.x + 0.15f, h.y + 0.4f, -h.z + 0.05f}, 2.5f);
        // A pair of beam ends every 0.9 m from 0.5 m in, to 0.2 m short of the far wall.
        const Affine x = -h.x + 0.5f;
        // With h.X = 2 the row runs from -1.5 to short of 1.8, so beams stand at -1.5, -0.6, 0.3
        // and 1.2.
        b.repeat("wood", x, h.x - 0.2f, 0.9f, {0.9f, 0, 0});
        // Both ends of a beam go into the one repeated buffer and so are copied together. They
        // reach 25 cm out from the wall, 10 cm past the roof's edge.
        for (float side : {-1.0f, 1.0f})
            b.box("wood", {x - 0.08f, h.y - 0.35f, h.z * side - 0.25f},
                  {x + 0.08f, h.y - 0.2f, h.z * side + 0.25f}, 1.0f, rgb(200, 170, 140));
        b.endRepeat();
    } else if (name == "door") {
        // Drawn from its hinge (the object's frame at x = 0) to its free edge at +x.
        b.box("=door", {k(0), -h.y, -h.z}, {s.x, h.y, h.z}, 0);
    } else if (name == "land") {
        // The ground, and hills all round it that rise to 14 m some 30 m beyond its edge.
        b.quad("=ground", {-h.x, k(0), -h.z}, {h.x, k(0), -h.z}, {h.x, k(0), h.z},
               {-h.x, k(0), h.z}, 6.0f);
        // Hills from the ground's edge out: the ring's inner edge a little under the ground.
        ModelBuffer& hills = b.buffer("hills");
        hills.twoSided = true;
        const int around = 64, rings = 5;
        // Both loops include their upper bound. The last vertex of a ring sits on the first but
        // carries its own u, so the texture doesn't run backwards over the final segment.
        for (int r = 0; r <= rings; ++r)
            for (int i = 0; i <= around; ++i) {
                const float a = 2 * std::numbers::pi_v<float> * static_cast<float>(i) / around;
                const float t = static_cast<float>(r) / rings;
                // Stays within 0.1 and 1, averaging 0.55, for a mean height factor of 5 + 16 *
                // 0.55 = 13.8 m. The angle is multiplied by whole numbers, so the heights meet
                // again after a full turn.
                const float bump = 0.55f + 0.45f * std::sin(a * 7.0f + 1.3f) * std::cos(a * 3.0f);
                const Affine ex = h.x + t * 26.0f, ez = h.z + t * 26.0f; // short of the race
                const float c = std::cos(a), sn = std::sin(a);
                const float y = r == 0 ? -0.3f : (5.0f + 16.0f * bump) * std::sin(t * 1.8f);
                // On the ring round the ground's rectangle: its east or west side where the
                // direction meets that first, else its north or south.
                ModelVertex v;
                // A direction along an axis meets only one pair of sides. The other position then
                // divides by almost or exactly zero, so it must not be used, not even as the
                // alternative.
                const bool east = std::fabs(c) > 1e-6f, north = std::fabs(sn) > 1e-6f;
                const std::array<Affine, 3> side{ex * (c / std::fabs(c)), k(y),
                                                 ex * (sn / std::fabs(c))};
                const std::array<Affine, 3> end{ez * (c / std::fabs(sn)), k(y),
                                                ez * (sn / std::fabs(sn))};
                if (east && north) {
                    v.pos = side, v.hasAlt = true, v.alt = end;
                    // The ray reaches the east or west side at ex / |c| and the north or south one
                    // at ez / |sn|. Multiplied out to stay affine, this is positive while the
                    // first is nearer. Which comes first depends on the ground's proportions, so
                    // it can't be settled here.
                    v.when = ez * std::fabs(c) - ex * std::fabs(sn);
                } else {
                    v.pos = east ? side : end;
                }
                // Leans up and in towards the middle, where the hills are seen from.
                v.normal = {-c, 1.2f, -sn};
                v.uv = {k(static_cast<float>(i) * 3.0f), k(t * 8.0f)};
                hills.vertices.push_back(v);
            }
        for (int r = 0; r < rings; ++r)
            for (int i = 0; i < around; ++i) {
                // A ring holds around + 1 vertices, so adding that to `a` gives `c`, the same
                // direction one ring further out.
                const auto a = static_cast<std::uint16_t>(r * (around + 1) + i);
                const auto c = static_cast<std::uint16_t>(a + around + 1);
                for (std::uint16_t q :
                     {a, c, static_cast<std::uint16_t>(a + 1), static_cast<std::uint16_t>(a + 1), c,
                      static_cast<std::uint16_t>(c + 1)})
                    hills.indices.push_back(q);
            }
    } else if (name == "ladder") {
        // Rail centres lie 4 cm in, half a rail's width, so the outer faces are flush with the
        // object's sides.
        for (Affine x : {-h.x + 0.04f, h.x - 0.04f})
            b.box("wood", {x - 0.04f, -h.y, k(-0.04f)}, {x + 0.04f, h.y, k(0.04f)}, 1);
        // A rung every 35 cm from 30 cm up, to the top.
        const Affine y = -h.y + 0.3f;
        // At h.Y = 1 the rungs are at -0.7, -0.35, 0, 0.35 and 0.7; the next, 1.05, would be past
        // the top.
        b.repeat("wood", y, h.y, 0.35f, {0, 0.35f, 0});
        b.box("wood", {-h.x, y - 0.025f, k(-0.025f)}, {h.x, y + 0.025f, k(0.025f)}, 1);
        b.endRepeat();
    } else if (name == "tap") {
        b.box("stone", -h, h, 1.0f);
        // Stands 1 cm above the stone, since two top faces at the same height would flicker.
        b.box("metal", {-h.x + 0.1f, h.y - 0.05f, -h.z + 0.08f},
              {h.x - 0.1f, h.y + 0.01f, h.z - 0.08f}, 1, rgb(90, 120, 160));
    } else if (name == "car") {
        const Rgba dark = rgb(40, 40, 44);
        b.box("paint", {-h.x, -h.y + 0.35f, -h.z}, {h.x, h.y * 0.25f, h.z}, 0);
        b.box("paint", {-h.x + 0.1f, h.y * 0.25f, -h.z * 0.55f}, {h.x - 0.1f, h.y, h.z * 0.35f}, 0);
        // The dark box is 2 cm narrower than the cabin on each side but slightly longer, so it
        // shows at the front and back only.
        b.box("metal", {-h.x + 0.12f, h.y * 0.35f, -h.z * 0.56f},
              {h.x - 0.12f, h.y * 0.9f, h.z * 0.36f}, 0, dark);
        // Wheel centres are one radius, 0.35, above the bottom, so the wheels touch it. Being 22
        // cm wide and centred 10 cm in, they stand 1 cm out from the body.
        for (Affine x : {-h.x + 0.1f, h.x - 0.1f})
            for (Affine z : {-h.z * 0.65f, h.z * 0.65f})
                b.cylinder("metal", {x, -h.y + 0.35f, z}, k(0.35f), k(0.22f), 12, dark, true);
        b.box("metal", {-h.x * 0.8f, -h.y + 0.45f, h.z}, {h.x * 0.8f, -h.y + 0.6f, h.z + 0.05f}, 0,
              rgb(160, 160, 160));
    } else if (name == "cart") {
        b.box("wood", {-h.x, -h.y + 0.35f, -h.z}, {h.x, -h.y + 0.5f, h.z}, 1.0f);
        // `x` is the low edge of each board, hence the 0.08 taken off on the far side to keep both
        // within the width.
        for (Affine x : {-h.x, h.x - 0.08f})
            b.box("wood", {x, -h.y + 0.5f, -h.z}, {x + 0.08f, h.y, h.z}, 1.0f);
        // Centred 5 cm out and 8 cm wide, the wheels clear the side boards by 1 cm.
        for (Affine x : {-h.x - 0.05f, h.x + 0.05f})
            b.cylinder("wood", {x, -h.y + 0.35f, k(0)}, k(0.35f), k(0.08f), 12, rgb(120, 90, 60),
                       true);
        for (float x : {-0.4f, 0.4f})
            b.box("wood", {k(x - 0.04f), -h.y + 0.4f, h.z},
                  {k(x + 0.04f), -h.y + 0.46f, h.z + 1.2f}, 1.0f);
    } else if (name == "fuelCan") {
        // Made of constants alone, so the object's half size has no effect on it; the same goes
        // for the battery, tyre, jack, wrench, valve wheel and letter.
        b.box("paint", c3(-0.15f, -0.2f, -0.1f), c3(0.15f, 0.2f, 0.1f), 0);
        b.box("metal", c3(-0.05f, 0.2f, -0.03f), c3(0.05f, 0.27f, 0.03f), 0);
        b.box("metal", c3(-0.12f, 0.2f, -0.02f), c3(0.0f, 0.25f, 0.02f), 0, rgb(60, 60, 60));
    } else if (name == "battery") {
        b.box("paint", c3(-0.15f, -0.11f, -0.09f), c3(0.15f, 0.11f, 0.09f), 0);
        for (float x : {-0.09f, 0.09f})
            b.cylinder("metal", c3(x, 0.13f, 0), k(0.025f), k(0.04f), 8,
                       x < 0 ? rgb(200, 40, 40) : rgb(60, 60, 60));
    } else if (name == "lamp") {
        b.cylinder("glow", c3(0, 0, 0), h.x, s.y, 12, kWhite);
        // Depth is taken from h.X as well, which keeps the cap square over the round lamp whatever
        // h.Z is.
        b.box("metal", {h.x * -1.3f, h.y, h.x * -1.3f}, {h.x * 1.3f, h.y + 0.06f, h.x * 1.3f}, 0,
              rgb(50, 50, 50));
    } else if (name == "lampPost") {
        b.cylinder("metal", c3(0, 0, 0), h.x, s.y, 8, rgb(70, 70, 70), false, 0.05f);
        b.box("metal", {k(-0.05f), h.y - 0.05f, k(-0.05f)}, {k(0.05f), h.y, k(0.05f)}, 0,
              rgb(50, 50, 50));
    } else if (name == "tyre") {
        b.cylinder("metal", c3(0, 0, 0), k(0.35f), k(0.22f), 14, rgb(35, 35, 35), true);
        // 2 cm wider than the tyre, so the hub shows 1 cm proud of it on both faces.
        b.cylinder("metal", c3(0, 0, 0), k(0.18f), k(0.24f), 10, rgb(150, 150, 150), true);
    } else if (name == "jack") {
        b.box("paint", c3(-0.2f, -0.08f, -0.1f), c3(0.2f, 0.0f, 0.1f), 0);
        b.box("metal", c3(-0.04f, 0.0f, -0.04f), c3(0.04f, 0.25f, 0.04f), 0);
        b.box("metal", c3(-0.1f, 0.25f, -0.06f), c3(0.1f, 0.28f, 0.06f), 0);
    } else if (name == "wrench") {
        b.box("metal", c3(-0.22f, -0.015f, -0.025f), c3(0.18f, 0.015f, 0.025f), 0);
        b.box("metal", c3(0.18f, -0.015f, -0.06f), c3(0.24f, 0.015f, 0.06f), 0);
    } else if (name == "valveWheel") {
        b.cylinder("metal", c3(0, 0, 0), k(0.02f), k(0.12f), 6, rgb(80, 80, 80));
        // The rim is eight separate blocks, 45 degrees apart on a circle of 16 cm; at i = 1 the
        // centre is at about (0.113, 0.113). The blocks are not turned to follow the circle.
        for (int i = 0; i < 8; ++i) {
            const float a = static_cast<float>(i) * std::numbers::pi_v<float> / 4;
            const float x = std::cos(a) * 0.16f, z = std::sin(a) * 0.16f;
            b.box("paint", c3(x - 0.035f, -0.015f, z - 0.035f), c3(x + 0.035f, 0.015f, z + 0.035f),
                  0);
        }
        b.box("paint", c3(-0.16f, -0.01f, -0.012f), c3(0.16f, 0.01f, 0.012f), 0);
        b.box("paint", c3(-0.012f, -0.01f, -0.16f), c3(0.012f, 0.01f, 0.16f), 0);
    } else if (name == "letter") {
        b.box("paper", c3(-0.12f, -0.004f, -0.17f), c3(0.12f, 0.004f, 0.17f), 0);
    } else if (name == "block" || name == "crate") {
        b.box("wood", -h, h, 0);
    } else if (name == "mapBoard") { // its face towards its front (+z), on two legs
        b.box("map", {-h.x, h.y * -0.1f, -h.z}, h, 0);
        for (Affine x : {h.x * -0.8f, h.x * 0.8f})
            b.box("wood", {x - 0.05f, -h.y, k(-0.05f)}, {x + 0.05f, h.y * -0.1f, k(0.05f)}, 1);
    } else if (name == "machine") {
        b.box("metal", -h, {h.x, h.y * 0.3f, h.z}, 1, rgb(120, 110, 90));
        // 0.6 * h.Y high about 0.6 * h.Y, so it spans 0.3 to 0.9 of h.Y and rests on the body's
        // top.
        b.cylinder("metal", {k(0), h.y * 0.6f, k(0)}, h.x * 0.4f, h.y * 0.6f, 12, rgb(90, 90, 90));
    }
    return b.done();
}
} // namespace

std::map<std::string, Model> generatedModels() {
    std::map<std::string, Model> out;
    for (const char* name : kModels) out[name] = build(name);
    return out;
}

} // namespace village::art
