#pragma once
// The generated models as the art bake writes them (mdl_*.vmdl) and the game reads them: every
// position and texture coordinate an affine function of the look's half size, so one file serves
// a house of any size. A buffer may repeat along a step while a condition on the size holds (the
// beams under a roof, a ladder's rungs); a vertex may take another place where a condition on the
// size fails (the hills fit round a ground of any shape). No Irrlicht here.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace village::art {

// c + x·hx + y·hy + z·hz, h the half size.
struct Affine {
    float c = 0, x = 0, y = 0, z = 0;
    float at(const std::array<float, 3>& h) const { return x * h[0] + y * h[1] + z * h[2] + c; }
};

struct ModelVertex {
    std::array<Affine, 3> pos;
    bool hasAlt = false;       // where `when` is below 0 the vertex stands at `alt` instead
    Affine when;               // only with hasAlt
    std::array<Affine, 3> alt; // only with hasAlt
    std::array<float, 3> normal{};
    std::array<std::uint8_t, 4> color{255, 255, 255, 255}; // the model's own colour (RGBA)
    std::array<Affine, 2> uv;
};

struct ModelBuffer {
    std::string texture;      // a texture of the art, or the look's default when lookTexture
    bool lookTexture = false; // the look's texture where it names one
    bool twoSided = false;
    // Copies `step` apart, as many as a row from `from` to short of `to` at every `every` has;
    // every = 0: one.
    Affine from, to;
    float every = 0;
    std::array<float, 3> step{};
    std::vector<ModelVertex> vertices;
    std::vector<std::uint16_t> indices; // three a triangle
    // How many copies at half size h (at most a bounded number).
    int copies(const std::array<float, 3>& h) const;
};

struct Model {
    std::vector<ModelBuffer> buffers;
};

// The same bytes for the same model; the file ends in a checksum of what is before it.
std::string writeModel(const Model& m);
// nullopt with `error` for a file that is not one, cut short, damaged or out of its own bounds.
std::optional<Model> readModel(std::span<const unsigned char> bytes, std::string& error);

} // namespace village::art
