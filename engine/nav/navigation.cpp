/*
 * Turns a scene's ground and boxes into a one-tile Detour navigation mesh and runs a crowd of
 * walking agents on it. buildNavMeshData makes triangles, has Recast voxelise, erode and outline
 * them, and returns plain bytes stamped with navMeshKey. NavMesh checks such bytes, gives Detour a
 * copy and answers nearest-point queries. NavCrowd borrows that mesh, so the mesh must outlive it.
 * An agent is added, given a destination and moved by update, after which its position and
 * remaining distance can be read. One that cannot reach its destination is marked standing until
 * it gets a different one.
 */
#include "engine/nav/navigation.h"

#include <recastnavigation/DetourCrowd.h>
#include <recastnavigation/DetourNavMesh.h>
#include <recastnavigation/DetourNavMeshBuilder.h>
#include <recastnavigation/DetourNavMeshQuery.h>
#include <recastnavigation/Recast.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <string>
#include <type_traits>

namespace village {

namespace {

// Set on walkable polygons by the build and asked for by both the mesh's filter and the crowd's.
// The three places must agree, or queries find nothing.
constexpr unsigned short kWalkFlag = 1;
constexpr int kMaxQueryNodes = 4096;
// In points, not floats: the scratch array holds three floats for each, and findStraightPath is
// given this same limit.
constexpr int kMaxStraight = 256;

void toFloats(Vec3 v, float* out) {
    out[0] = static_cast<float>(v.x);
    out[1] = static_cast<float>(v.y);
    out[2] = static_cast<float>(v.z);
}
Vec3 fromFloats(const float* f) {
    return {f[0], f[1], f[2]};
}

// Triangles for Recast: a face's normal must point out of the solid, so walkable tops face up.
class TriangleSoup {
public:
    std::vector<float> verts;
    std::vector<int> tris;

    // Appends without looking for an equal vertex and returns the new index: with 12 floats
    // stored, the next vertex gets index 4.
    int vertex(Vec3 v) {
        verts.push_back(static_cast<float>(v.x));
        verts.push_back(static_cast<float>(v.y));
        verts.push_back(static_cast<float>(v.z));
        return static_cast<int>(verts.size() / 3 - 1);
    }
    // Quad a b c d (in order round its edge), turned so that its normal points away from inside.
    void quad(Vec3 a, Vec3 b, Vec3 c, Vec3 d, Vec3 inside) {
        const Vec3 e0 = b - a, e1 = c - a;
        const Vec3 n{e0.y * e1.z - e0.z * e1.y, e0.z * e1.x - e0.x * e1.z,
                     e0.x * e1.y - e0.y * e1.x};
        const Vec3 centre = (a + b + c + d) * 0.25;
        // Swapping b and d reverses the winding and so the normal. The ground quad is such a case:
        // its edges along +x and then +z give a normal pointing down, while its centre lies above
        // the inside point, so the dot product is negative and the quad is turned to face up.
        if (dot(n, centre - inside) < 0) std::swap(b, d);
        const int ia = vertex(a), ib = vertex(b), ic = vertex(c), id = vertex(d);
        // Recast takes (v1 - v0) x (v2 - v0) as a triangle's normal.
        for (int i : {ia, ib, ic, ia, ic, id}) tris.push_back(i);
    }

    void box(const NavBox& b) {
        const double c = std::cos(b.yaw), s = std::sin(b.yaw);
        auto corner = [&](double sx, double sy, double sz) {
            // Turned about the vertical axis through the centre. With half extents 2 by 1 and a
            // yaw of 90 degrees, corner (1, 1) has x = 2 and z = 1 and lands at the offset (1,
            // -2).
            const double x = sx * b.halfExtents.x, z = sz * b.halfExtents.z;
            // forward(yaw) = (sin, 0, cos), right(yaw) = (cos, 0, -sin)
            return b.centre + Vec3{x * c + z * s, sy * b.halfExtents.y, -x * s + z * c};
        };
        // Corners 0 to 3 go round the bottom and 4 to 7 lie directly above them in the same order;
        // the side quads below rely on that pairing.
        const Vec3 p[8] = {corner(-1, -1, -1), corner(1, -1, -1), corner(1, -1, 1),
                           corner(-1, -1, 1),  corner(-1, 1, -1), corner(1, 1, -1),
                           corner(1, 1, 1),    corner(-1, 1, 1)};
        quad(p[0], p[1], p[2], p[3], b.centre); // bottom
        quad(p[4], p[5], p[6], p[7], b.centre); // top
        quad(p[0], p[1], p[5], p[4], b.centre);
        quad(p[1], p[2], p[6], p[5], b.centre);
        quad(p[2], p[3], p[7], p[6], b.centre);
        quad(p[3], p[0], p[4], p[7], b.centre);
    }
};

// Frees a Recast object at the end of the scope, also when a later stage throws. It must not be
// copied, since both copies would free the same pointer. The build dereferences p only after
// require() has seen that it is not null.
template <class T, void (*Free)(T*)> struct Owned {
    T* p;
    ~Owned() { Free(p); }
    T& operator*() const { return *p; }
    T* operator->() const { return p; }
};

void require(bool ok, const char* stage) {
    if (!ok) throw std::runtime_error(std::string("navigation mesh: ") + stage + " failed");
}

} // namespace

namespace detail {
struct NavMeshCore {
    dtNavMesh* mesh = nullptr;
    dtNavMeshQuery* query = nullptr;
    dtQueryFilter filter;
    int polygons = 0;

    // Detour's nearest polygon is any whose bounds meet the box, and its nearest point may lie
    // outside the box: only a point inside it counts.
    bool nearest(Vec3 p, Vec3 half, dtPolyRef& ref, Vec3& point) const {
        float centre[3], ext[3], out[3];
        toFloats(p, centre);
        toFloats(half, ext);
        // ref and point may be filled in even when the result is false, because the box test comes
        // last; a caller goes by the return value.
        ref = 0;
        if (dtStatusFailed(query->findNearestPoly(centre, ext, &filter, &ref, out)) || ref == 0)
            return false; // success with ref 0 finds nothing
        point = fromFloats(out);
        const Vec3 d = point - p;
        // The small slack absorbs the rounding of the trip through float, so a point right on the
        // box's edge still counts.
        return std::abs(d.x) <= half.x + 1e-4 && std::abs(d.y) <= half.y + 1e-4 &&
               std::abs(d.z) <= half.z + 1e-4;
    }

    ~NavMeshCore() {
        // The query goes first because it works on the mesh. Freeing the mesh also frees the tile,
        // which was handed over with DT_TILE_FREE_DATA.
        dtFreeNavMeshQuery(query);
        dtFreeNavMesh(mesh);
    }
};

struct NavCrowdCore {
    // Our notes on a crowd agent, kept at the same index as Detour's own record. hasTarget stays
    // true while standing is set, so a destination that cannot be reached is still remembered.
    struct Agent {
        bool used = false;
        bool hasTarget = false;
        bool standing = false; // the destination is off the mesh or out of reach
        Vec3 target{};
    };
    dtCrowd* crowd = nullptr;
    std::array<Agent, NavCrowd::kMaxAgents> agents{};
    // Scratch space for the remaining distance, kept so that asking allocates nothing.
    mutable std::array<float, kMaxStraight * 3> straight{};
    ~NavCrowdCore() { dtFreeCrowd(crowd); }
};
} // namespace detail

// ---- NavMesh

namespace {

// The most cells the build covers, and what each costs it at most (the heightfields' columns
// and spans, the regions and contours made of them): the village stretched to 3.8 million
// cells took 43 bytes each.
constexpr std::int64_t kMaxNavCells = 2048 * 2048;
// Used only in the error message: 4,194,304 cells at 64 bytes come to 256 MiB. The limit itself is
// kMaxNavCells.
constexpr std::int64_t kNavBytesPerCell = 64;

// Raise it whenever the build changes in a way its tuning below does not show, so that meshes
// baked before are built again.
constexpr std::uint64_t kBuilderVersion = 1;

// Recast's settings, the bounds aside.
rcConfig recastConfig(const NavMeshSettings& s) {
    rcConfig cfg{};
    cfg.cs = static_cast<float>(s.cellSize);
    cfg.ch = static_cast<float>(s.cellHeight);
    cfg.walkableSlopeAngle = static_cast<float>(s.maxSlopeDegrees);
    // Metres become whole cells, rounded to the strict side: headroom up, climb down. With cells
    // 0.25 high, a height of 1.8 gives 7.2 and so 8 cells, and a climb of 0.4 gives 1.6 and so 1
    // cell.
    cfg.walkableHeight = static_cast<int>(std::ceil(s.agentHeight / s.cellHeight));
    cfg.walkableClimb = static_cast<int>(std::floor(s.agentClimb / s.cellHeight));
    // Simplified edges may cut up to their error into the eroded border: erode by that too, so
    // an agent never reaches into a wall.
    cfg.maxSimplificationError = 0.75f;
    // With a radius of 0.3 and cells of 0.25 this is 1.2 + 0.75 = 1.95, so 2 cells are eroded.
    cfg.walkableRadius =
        static_cast<int>(std::ceil(s.agentRadius / s.cellSize + cfg.maxSimplificationError));
    // Twelve metres in cells, 48 at a cell size of 0.25. The region areas below are counts of
    // cells instead, so their size on the ground changes with the cell size.
    cfg.maxEdgeLen = static_cast<int>(12 / s.cellSize);
    cfg.minRegionArea = 8 * 8;
    cfg.mergeRegionArea = 20 * 20;
    cfg.maxVertsPerPoly = 6;
    cfg.detailSampleDist = static_cast<float>(s.cellSize * 6);
    cfg.detailSampleMaxError = static_cast<float>(s.cellHeight);
    return cfg;
}

// FNV-1a over the exact bits of each value.
class KeyHash {
public:
    void bytes(const void* p, std::size_t n) {
        const auto* b = static_cast<const unsigned char*>(p);
        for (std::size_t i = 0; i < n; ++i) h_ = (h_ ^ b[i]) * 0x100000001b3ull;
    }
    template <class T> void value(T v) {
        // Plain numbers only: a struct could bring padding bytes of no fixed value into the hash,
        // and equal input would then give different keys.
        static_assert(std::is_arithmetic_v<T>);
        bytes(&v, sizeof v);
    }
    void vec(Vec3 v) {
        value(v.x);
        value(v.y);
        value(v.z);
    }
    std::uint64_t get() const { return h_; }

private:
    std::uint64_t h_ = 0xcbf29ce484222325ull;
};

} // namespace

// Hashes what the build depends on, in a fixed order, so the same boxes listed in another order
// give another key. The settings go in both raw and as recastConfig derives them: a changed tuning
// constant there changes the key without a new kBuilderVersion. A new input to the build must be
// added here, or a stale mesh would pass as current.
std::uint64_t navMeshKey(const NavGeometry& g, const NavMeshSettings& s) {
    KeyHash h;
    h.value(kBuilderVersion);
    h.value(DT_NAVMESH_VERSION);
    for (double v :
         {s.cellSize, s.cellHeight, s.agentRadius, s.agentHeight, s.agentClimb, s.maxSlopeDegrees})
        h.value(v);
    const rcConfig cfg = recastConfig(s);
    for (int v : {cfg.walkableHeight, cfg.walkableClimb, cfg.walkableRadius, cfg.maxEdgeLen,
                  cfg.minRegionArea, cfg.mergeRegionArea, cfg.maxVertsPerPoly})
        h.value(v);
    for (float v : {cfg.maxSimplificationError, cfg.detailSampleDist, cfg.detailSampleMaxError})
        h.value(v);
    h.value(g.ground);
    h.value(g.groundHeight);
    h.vec(g.groundMin);
    h.vec(g.groundMax);
    h.value(g.solids.size());
    for (const NavBox& b : g.solids) {
        h.vec(b.centre);
        h.vec(b.halfExtents);
        h.value(b.yaw);
    }
    return h.get();
}

// Runs Recast's stages in their required order, each working on the result of the one before, and
// throws std::runtime_error when one fails or nothing is walkable. The bytes returned are
// independent of Detour's allocator and can be cached or written to a file.
NavMeshData buildNavMeshData(const NavGeometry& g, const NavMeshSettings& s) {
    TriangleSoup soup;
    if (g.ground) {
        const double y = g.groundHeight;
        const Vec3 a{g.groundMin.x, y, g.groundMin.z}, b{g.groundMax.x, y, g.groundMin.z},
            c{g.groundMax.x, y, g.groundMax.z}, d{g.groundMin.x, y, g.groundMax.z};
        // The inside point lies one metre under the middle of the ground, which makes the quad
        // face up.
        soup.quad(a, b, c, d, (a + c) * 0.5 - Vec3{0, 1, 0});
    }
    for (const NavBox& b : g.solids) soup.box(b);
    if (soup.tris.empty()) throw std::runtime_error("navigation mesh: no geometry to walk on");

    const int nv = static_cast<int>(soup.verts.size() / 3);
    const int nt = static_cast<int>(soup.tris.size() / 3);
    rcConfig cfg = recastConfig(s);
    rcCalcBounds(soup.verts.data(), nv, cfg.bmin, cfg.bmax);
    cfg.bmax[1] += static_cast<float>(s.agentHeight); // room to stand on the highest top
    // Voxels on a fixed grid, so that a change far away leaves the cells here where they were.
    cfg.bmin[0] = std::floor(cfg.bmin[0] / cfg.cs) * cfg.cs;
    // Rounding down moves the edge outwards, so no geometry is cut off: with cells of 0.25, a
    // minimum of -3.1 becomes -13 cells, or -3.25.
    cfg.bmin[2] = std::floor(cfg.bmin[2] / cfg.cs) * cfg.cs;
    cfg.bmin[1] = std::floor(cfg.bmin[1] / cfg.ch) * cfg.ch;
    // Bounded before anything is allocated: the build's memory grows with the cells it covers.
    const double across = (static_cast<double>(cfg.bmax[0]) - cfg.bmin[0]) / cfg.cs + 1;
    const double along = (static_cast<double>(cfg.bmax[2]) - cfg.bmin[2]) / cfg.cs + 1;
    // Computed in double, so a huge scene cannot overflow an integer before it is refused. The
    // negated comparison also refuses NaN, for which a plain "greater than" would be false.
    if (!(across * along <= static_cast<double>(kMaxNavCells))) {
        std::ostringstream m;
        m << "navigation mesh: the walkable area is " << std::lround(across * cfg.cs) << " × "
          << std::lround(along * cfg.cs) << " m (every object, waypoint and collider with 3 m "
          << "around it), " << std::llround(across * along) << " cells of " << cfg.cs
          << " m; at most " << kMaxNavCells << " are built (about "
          << (kMaxNavCells * kNavBytesPerCell >> 20) << " MiB), an area of "
          << std::lround(std::sqrt(static_cast<double>(kMaxNavCells)) * cfg.cs) << " m square";
        throw std::runtime_error(m.str());
    }
    rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);

    rcContext ctx(false);
    Owned<rcHeightfield, rcFreeHeightField> solid{rcAllocHeightfield()};
    require(solid.p && rcCreateHeightfield(&ctx, *solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax,
                                           cfg.cs, cfg.ch),
            "the heightfield");
    // Zero is Recast's unwalkable area. Triangles within the slope limit are marked below; steeper
    // ones stay at zero but are still rasterised, as obstacles.
    std::vector<unsigned char> areas(static_cast<std::size_t>(nt), 0);
    rcMarkWalkableTriangles(&ctx, cfg.walkableSlopeAngle, soup.verts.data(), nv, soup.tris.data(),
                            nt, areas.data());
    require(rcRasterizeTriangles(&ctx, soup.verts.data(), nv, soup.tris.data(), areas.data(), nt,
                                 *solid, cfg.walkableClimb),
            "rasterizing");
    // The order matters. Low obstacles that can be stepped onto become walkable first; the next
    // two filters then take away ledges and places without headroom, including any among the spans
    // just added. This must precede the compact heightfield, which keeps the outcome.
    rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *solid);
    rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid);
    rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *solid);

    Owned<rcCompactHeightfield, rcFreeCompactHeightfield> chf{rcAllocCompactHeightfield()};
    require(chf.p && rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid,
                                               *chf),
            "the compact heightfield");
    // Recast sees surfaces only: the floor under a solid would be a walkable room inside it.
    for (const NavBox& b : g.solids) {
        // The same rotation as in TriangleSoup::box, so the footprint matches the solid that was
        // rasterised.
        const double c = std::cos(b.yaw), sn = std::sin(b.yaw);
        float foot[12];
        int k = 0;
        for (auto [sx, sz] : {std::pair{-1, -1}, {1, -1}, {1, 1}, {-1, 1}}) {
            const double x = sx * b.halfExtents.x, z = sz * b.halfExtents.z;
            foot[k++] = static_cast<float>(b.centre.x + x * c + z * sn);
            foot[k++] = static_cast<float>(b.centre.y);
            foot[k++] = static_cast<float>(b.centre.z - x * sn + z * c);
        }
        // From one cell below the bottom, to catch a floor the solid stands on, up to half a cell
        // below the top, so that the top stays walkable. A solid from 0 to 2 with cells 0.2 high
        // is cleared from -0.2 to 1.9.
        rcMarkConvexPolyArea(&ctx, foot, 4,
                             static_cast<float>(b.centre.y - b.halfExtents.y - s.cellHeight),
                             static_cast<float>(b.centre.y + b.halfExtents.y - s.cellHeight / 2),
                             RC_NULL_AREA, *chf);
    }
    // Runs after the solids are cleared, so that the margin is also kept around their footprints.
    require(rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf), "eroding by the agent's radius");
    require(rcBuildDistanceField(&ctx, *chf), "the distance field");
    // Regions are grown from the distance field, which must therefore exist already. The border
    // size is 0 because the whole scene is one tile without neighbours.
    require(rcBuildRegions(&ctx, *chf, 0, cfg.minRegionArea, cfg.mergeRegionArea), "the regions");
    Owned<rcContourSet, rcFreeContourSet> contours{rcAllocContourSet()};
    require(contours.p &&
                rcBuildContours(&ctx, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *contours),
            "the contours");
    Owned<rcPolyMesh, rcFreePolyMesh> poly{rcAllocPolyMesh()};
    require(poly.p && rcBuildPolyMesh(&ctx, *contours, cfg.maxVertsPerPoly, *poly),
            "the polygon mesh");
    Owned<rcPolyMeshDetail, rcFreePolyMeshDetail> detail{rcAllocPolyMeshDetail()};
    require(detail.p && rcBuildPolyMeshDetail(&ctx, *poly, *chf, cfg.detailSampleDist,
                                              cfg.detailSampleMaxError, *detail),
            "the detail mesh");
    if (poly->npolys == 0) throw std::runtime_error("navigation mesh: nothing is walkable");
    // Recast leaves the flags at 0, which the default filter skips.
    for (int i = 0; i < poly->npolys; ++i)
        poly->flags[i] = poly->areas[i] == RC_WALKABLE_AREA ? kWalkFlag : 0;

    dtNavMeshCreateParams p{};
    p.verts = poly->verts;
    p.vertCount = poly->nverts;
    p.polys = poly->polys;
    p.polyAreas = poly->areas;
    p.polyFlags = poly->flags;
    p.polyCount = poly->npolys;
    p.nvp = poly->nvp;
    p.detailMeshes = detail->meshes;
    p.detailVerts = detail->verts;
    p.detailVertsCount = detail->nverts;
    p.detailTris = detail->tris;
    p.detailTriCount = detail->ntris;
    // Detour wants these three in metres, so they come from the settings and not from cfg, which
    // counts cells.
    p.walkableHeight = static_cast<float>(s.agentHeight);
    p.walkableRadius = static_cast<float>(s.agentRadius);
    p.walkableClimb = static_cast<float>(s.agentClimb);
    rcVcopy(p.bmin, poly->bmin);
    rcVcopy(p.bmax, poly->bmax);
    p.cs = cfg.cs;
    p.ch = cfg.ch;
    p.buildBvTree = true;
    unsigned char* data = nullptr;
    int size = 0;
    require(dtCreateNavMeshData(&p, &data, &size), "the Detour mesh data");
    // The buffer belongs to Detour's allocator: it is copied into the vector and then given back
    // with dtFree.
    NavMeshData out{navMeshKey(g, s), std::vector<unsigned char>(data, data + size)};
    dtFree(data);
    return out;
}

namespace {

// A tile as dtCreateNavMeshData lays it out: each part's size from the header's counts, every
// index in range, no off-mesh links. Detour itself trusts all of it.
bool wholeTile(const std::vector<unsigned char>& bytes) {
    if (bytes.size() < sizeof(dtMeshHeader)) return false;
    dtMeshHeader h;
    // Copied out rather than cast in place, since a byte vector read from a file promises no
    // alignment for the structs. The polygons, details and tree nodes below are copied for the
    // same reason.
    std::memcpy(&h, bytes.data(), sizeof h);
    if (h.magic != DT_NAVMESH_MAGIC || h.version != DT_NAVMESH_VERSION) return false;
    if (h.polyCount <= 0 || h.vertCount <= 0 || h.maxLinkCount < 0 || h.detailVertCount < 0 ||
        h.detailTriCount < 0 || h.bvNodeCount < 0 || h.detailMeshCount != h.polyCount ||
        h.offMeshConCount != 0 || h.offMeshBase != h.polyCount || h.polyCount > 0xffff ||
        h.vertCount > 0xffff || h.x != 0 || h.y != 0 || h.layer != 0)
        return false;
    // Detour divides by the tile's width and turns the quotient into a tile index.
    for (int i = 0; i < 3; ++i)
        if (!std::isfinite(h.bmin[i]) || !std::isfinite(h.bmax[i]) || !(h.bmax[i] >= h.bmin[i]))
            return false;
    if (!(h.bmax[0] > h.bmin[0]) || !(h.bmax[2] > h.bmin[2]) || !std::isfinite(h.bvQuantFactor))
        return false;
    // Detour pads each part to a multiple of four bytes: 7 becomes 8, and 8 stays 8. The counts
    // were found not to be negative above, so the cast cannot turn one into a huge size.
    auto part = [](std::size_t each, int count) {
        return (each * static_cast<std::size_t>(count) + 3) & ~std::size_t{3};
    };
    const std::size_t header = part(sizeof(dtMeshHeader), 1);
    const std::size_t verts = part(sizeof(float) * 3, h.vertCount);
    const std::size_t polys = part(sizeof(dtPoly), h.polyCount);
    const std::size_t links = part(sizeof(dtLink), h.maxLinkCount);
    const std::size_t details = part(sizeof(dtPolyDetail), h.detailMeshCount);
    const std::size_t detailVerts = part(sizeof(float) * 3, h.detailVertCount);
    const std::size_t detailTris = part(4, h.detailTriCount);
    const std::size_t bv = part(sizeof(dtBVNode), h.bvNodeCount);
    if (header + verts + polys + links + details + detailVerts + detailTris + bv != bytes.size())
        return false;

    // Walks the parts in the order of the sum above: vertices, polygons, links, details, detail
    // vertices, detail triangles, tree. Parts whose contents need no check are stepped over.
    const unsigned char* at = bytes.data() + header + verts;
    std::vector<dtPoly> poly(static_cast<std::size_t>(h.polyCount));
    std::memcpy(poly.data(), at, sizeof(dtPoly) * poly.size());
    at += polys + links;
    std::vector<dtPolyDetail> detail(static_cast<std::size_t>(h.detailMeshCount));
    std::memcpy(detail.data(), at, sizeof(dtPolyDetail) * detail.size());
    at += details + detailVerts;
    const unsigned char* tris = at;
    at += detailTris;
    std::vector<dtBVNode> nodes(static_cast<std::size_t>(h.bvNodeCount));
    std::memcpy(nodes.data(), at, sizeof(dtBVNode) * nodes.size());

    int linksNeeded = 0;
    for (std::size_t i = 0; i < poly.size(); ++i) {
        const dtPoly& p = poly[i];
        if (p.vertCount < 3 || p.vertCount > DT_VERTS_PER_POLYGON ||
            p.getType() != DT_POLYTYPE_GROUND)
            return false;
        for (int j = 0; j < p.vertCount; ++j) {
            if (p.verts[j] >= h.vertCount) return false;
            // A neighbour is stored as its index plus one, with 0 for none: among 10 polygons, 1
            // to 10 are valid. A value with DT_EXT_LINK names a side of the tile, not a polygon,
            // so the range test leaves it out.
            const unsigned short n = p.neis[j];
            if (!(n & DT_EXT_LINK) && n > h.polyCount) return false;
            linksNeeded += n != 0;
        }
        const dtPolyDetail& d = detail[i];
        if (d.vertBase + d.vertCount > static_cast<unsigned>(h.detailVertCount) ||
            d.triBase + d.triCount > static_cast<unsigned>(h.detailTriCount))
            return false;
        // A detail triangle is four bytes, three corners and a flag byte. Corners below
        // p.vertCount are the polygon's own and the rest its extra detail vertices: with 4 and 2
        // of them, 0 to 5 are valid.
        for (unsigned t = d.triBase; t < d.triBase + d.triCount; ++t)
            for (int k = 0; k < 3; ++k)
                if (tris[4 * t + static_cast<unsigned>(k)] >= p.vertCount + d.vertCount)
                    return false;
    }
    // Detour takes links from a fixed pool while joining polygons; one that is too small would
    // leave edges unconnected.
    if (linksNeeded > h.maxLinkCount) return false;
    for (int i = 0; i < h.bvNodeCount; ++i) {
        // A leaf holds a polygon index. A negative value is a jump past a subtree: -5 at node 3
        // leads to node 8, which may be at most the end of the array.
        const int n = nodes[static_cast<std::size_t>(i)].i;
        if (n >= h.polyCount || (n < 0 && i - n > h.bvNodeCount)) return false;
    }
    return true;
}

} // namespace

NavMesh::NavMesh(const NavGeometry& g, const NavMeshSettings& s)
    : NavMesh(buildNavMeshData(g, s), s) {}

NavMesh::NavMesh(const NavMeshData& data, const NavMeshSettings& s)
    : settings_(s), key_(data.key), core_(std::make_unique<detail::NavMeshCore>()) {
    // Checked before anything is allocated or passed to Detour. The cache relies on this exception
    // to fall back to a build.
    if (!wholeTile(data.bytes))
        throw std::runtime_error("navigation mesh: the data is not a whole mesh");
    // Detour writes its links into the tile: it gets a copy of its own, and frees it.
    const int size = static_cast<int>(data.bytes.size());
    auto* copy = static_cast<unsigned char*>(dtAlloc(data.bytes.size(), DT_ALLOC_PERM));
    require(copy != nullptr, "allocating the Detour mesh");
    std::memcpy(copy, data.bytes.data(), data.bytes.size());
    core_->mesh = dtAllocNavMesh();
    // The mesh owns the copy only once init succeeds, so on failure it is freed here. After this
    // point the core's destructor releases everything, also when the query fails.
    if (!core_->mesh || dtStatusFailed(core_->mesh->init(copy, size, DT_TILE_FREE_DATA))) {
        dtFree(copy);
        throw std::runtime_error("navigation mesh: the Detour mesh failed");
    }
    core_->query = dtAllocNavMeshQuery();
    require(core_->query && !dtStatusFailed(core_->query->init(core_->mesh, kMaxQueryNodes)),
            "the mesh query");
    core_->filter.setIncludeFlags(kWalkFlag);
    // The cast selects the public const overload of getTile; the non-const one is private to
    // Detour.
    const dtMeshTile* tile = static_cast<const dtNavMesh*>(core_->mesh)->getTile(0);
    core_->polygons = tile && tile->header ? tile->header->polyCount : 0;
}

NavMesh::~NavMesh() = default;

int NavMesh::polygonCount() const {
    return core_->polygons;
}

std::optional<Vec3> NavMesh::nearest(Vec3 p, Vec3 half) const {
    dtPolyRef ref = 0;
    Vec3 out;
    if (!core_->nearest(p, half, ref, out)) return std::nullopt;
    // Takes one cell of height off the mesh point, as position() does, so that both report the
    // same level.
    return out - Vec3{0, settings_.cellHeight, 0};
}

// ---- NavCrowd

NavCrowd::NavCrowd(NavMesh& mesh) : mesh_(mesh), core_(std::make_unique<detail::NavCrowdCore>()) {
    core_->crowd = dtAllocCrowd();
    if (!core_->crowd ||
        !core_->crowd->init(kMaxAgents, static_cast<float>(mesh.settings().agentRadius),
                            mesh.core_->mesh))
        throw std::runtime_error("navigation: the crowd could not be set up");
    // Agents are added with filter type 0, so this one filter serves them all.
    core_->crowd->getEditableFilter(0)->setIncludeFlags(kWalkFlag);
}

NavCrowd::~NavCrowd() = default;

std::optional<NavAgentId> NavCrowd::add(Vec3 feet, const NavAgentSettings& s) {
    // Looks two radii sideways and one height up and down. Without mesh in that box no agent is
    // made. addAgent then looks up the nearest polygon itself, which makes up for the cell taken
    // off by nearest().
    const auto onMesh = mesh_.nearest(feet, Vec3{s.radius * 2, s.height, s.radius * 2});
    if (!onMesh) return std::nullopt;
    dtCrowdAgentParams p{};
    p.radius = static_cast<float>(s.radius);
    p.height = static_cast<float>(s.height);
    p.maxSpeed = static_cast<float>(s.speed);
    p.maxAcceleration = static_cast<float>(s.acceleration);
    p.collisionQueryRange = p.radius * 12;
    p.pathOptimizationRange = p.radius * 30;
    // Avoidance and separation are not switched on: agents do not steer around one another, though
    // the crowd still pushes overlapping ones apart.
    p.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO;
    float pos[3];
    toFloats(*onMesh, pos);
    const int idx = core_->crowd->addAgent(pos, &p);
    // Negative when the crowd is full. Otherwise the entry at the same index is reset, so nothing
    // from an earlier agent in that slot remains.
    if (idx < 0) return std::nullopt;
    core_->agents[static_cast<std::size_t>(idx)] = {true, false, false, {}};
    return idx;
}

void NavCrowd::setDestination(NavAgentId a, Vec3 target) {
    auto& ag = core_->agents.at(static_cast<std::size_t>(a));
    // Repeating the same destination costs nothing and does not restart the planning. It does not
    // wake a standing agent either; only a different target clears that state.
    if (ag.hasTarget && distance(ag.target, target) < 1e-6) return;
    ag.hasTarget = true;
    ag.target = target;
    ag.standing = false;
    const float* ext = core_->crowd->getQueryHalfExtents();
    dtPolyRef ref = 0;
    Vec3 onMesh;
    float out[3];
    const bool found = mesh_.core_->nearest(target, fromFloats(ext), ref, onMesh);
    toFloats(onMesh, out);
    // found is tested first, as ref and out mean nothing without it. On failure the target stays
    // recorded, so the same request is not tried again on the next call.
    if (!found || !core_->crowd->requestMoveTarget(a, ref, out)) {
        ag.standing = true;
        core_->crowd->resetMoveTarget(a);
    }
}

bool NavCrowd::hasDestination(NavAgentId a) const {
    return core_->agents.at(static_cast<std::size_t>(a)).hasTarget;
}

namespace {
// The agent while it has a complete path to its destination; nullptr otherwise.
const dtCrowdAgent* planned(const detail::NavCrowdCore& core, NavAgentId a) {
    const auto& ag = core.agents.at(static_cast<std::size_t>(a));
    if (!ag.hasTarget || ag.standing) return nullptr;
    const dtCrowdAgent* d = core.crowd->getAgent(a);
    // Valid alone is not enough: Detour also accepts a partial path, which ends on a polygon other
    // than the target's.
    if (d->targetState != DT_CROWDAGENT_TARGET_VALID || d->corridor.getLastPoly() != d->targetRef)
        return nullptr;
    return d;
}
} // namespace

double NavCrowd::remainingDistance(NavAgentId a) const {
    // Stands for "not known": no destination, still planning, or standing. Comparisons with NaN
    // are false, so within() needs no extra test for it.
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    const dtCrowdAgent* d = planned(*core_, a);
    if (!d) return nan;
    int count = 0;
    const dtStatus st = mesh_.core_->query->findStraightPath(
        d->npos, d->corridor.getTarget(), d->corridor.getPath(), d->corridor.getPathCount(),
        core_->straight.data(), nullptr, nullptr, &count, kMaxStraight);
    if (dtStatusFailed(st) || count == 0) return nan;
    double sum = 0;
    const float* s = core_->straight.data();
    // Adds up the legs between corner points: (0,0,0), (3,0,0), (3,0,4) give 3 + 4 = 7. A single
    // point leaves the sum at 0, which means arrived.
    for (int i = 1; i < count; ++i)
        sum += distance(fromFloats(s + 3 * (i - 1)), fromFloats(s + 3 * i));
    return sum;
}

bool NavCrowd::within(NavAgentId a, double metres) const {
    const dtCrowdAgent* d = planned(*core_, a);
    if (!d) return false;
    // The straight path runs from the agent's place on its first polygon to the target's on
    // the last, the very points found here: it is never shorter than the line between them.
    // The margin covers the rounding of the path's sum.
    const dtNavMeshQuery& q = *mesh_.core_->query;
    const dtPolyRef* path = d->corridor.getPath();
    const int n = d->corridor.getPathCount();
    float from[3], to[3];
    // A cheap early answer: with 10 m between the ends and 2 m asked for, the path need not be
    // traced. If a lookup fails or the path is empty, the full measurement below decides.
    if (n > 0 && dtStatusSucceed(q.closestPointOnPolyBoundary(path[0], d->npos, from)) &&
        dtStatusSucceed(q.closestPointOnPolyBoundary(path[n - 1], d->corridor.getTarget(), to)) &&
        distance(fromFloats(from), fromFloats(to)) > metres + 1e-3)
        return false;
    return remainingDistance(a) <= metres;
}

Vec3 NavCrowd::position(NavAgentId a) const {
    return fromFloats(core_->crowd->getAgent(a)->npos) - Vec3{0, mesh_.settings().cellHeight, 0};
}

Vec3 NavCrowd::velocity(NavAgentId a) const {
    return fromFloats(core_->crowd->getAgent(a)->vel);
}

void NavCrowd::update(double dt) {
    dtCrowd& c = *core_->crowd;
    // Must come before the loop, which reads the planning states this step has just brought up to
    // date.
    c.update(static_cast<float>(dt), nullptr);
    // A full plan that still stops short of the destination: out of reach, so stand.
    for (int i = 0; i < kMaxAgents; ++i) {
        auto& ag = core_->agents[static_cast<std::size_t>(i)];
        if (!ag.used || !ag.hasTarget || ag.standing) continue;
        const dtCrowdAgent* d = c.getAgent(i);
        // An agent still waiting for its plan is neither failed nor partial and is left alone
        // until a later update settles it.
        const bool failed = d->targetState == DT_CROWDAGENT_TARGET_FAILED;
        const bool partial = d->targetState == DT_CROWDAGENT_TARGET_VALID &&
                             d->corridor.getLastPoly() != d->targetRef;
        if (failed || partial) {
            ag.standing = true;
            c.resetMoveTarget(i);
        }
    }
}

} // namespace village
