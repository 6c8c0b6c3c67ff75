/*
 * Loads each numbered scene of an assets folder through the game's own Runtime, then writes what
 * the loading produced. The meshes stay in one cache shared by all the scenes, and the documents
 * are kept as bytes, so nothing goes to disk until every scene has loaded without a problem.
 * Meshes are written first, then documents, while a list of both grows under a temporary name that
 * is changed at the end. Problems met on the way come back as text in the result.
 */
#include "app/nav_bake.h"

#include "app/game_scripts.h"
#include "engine/checksum.h"
#include "engine/read_file.h"
#include "engine/runtime.h"
#include "engine/scene_doc.h"
#include "engine/write_file.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <system_error>

namespace village {

namespace fs = std::filesystem;

namespace {

// The scene indices of the folder's sceneN.toml files, in order.
std::vector<int> sceneIndices(const fs::path& assets, std::error_code& ec) {
    std::vector<int> out;
    for (const auto& e : fs::directory_iterator(assets, ec)) {
        const std::string n = e.path().filename().string();
        if (!n.starts_with("scene") || e.path().extension() != ".toml") continue;
        // "scene" and ".toml" are five characters each and cannot overlap, so the size is at least
        // 10 and the subtraction cannot wrap. "scene12.toml" has 12 characters, which leaves the
        // two digits "12"; "scene.toml" leaves an empty string.
        const std::string digits = n.substr(5, n.size() - 10);
        int index = 0;
        const auto [end, err] =
            std::from_chars(digits.data(), digits.data() + digits.size(), index);
        // from_chars stops quietly at the first character that is no digit, so the end is compared
        // too: "scene1b.toml" is passed over, as is a number too large for an int.
        if (err == std::errc() && end == digits.data() + digits.size() && !digits.empty())
            out.push_back(index);
    }
    // A directory is walked in no promised order. Sorting the numbers, not the names, puts scene 2
    // before scene 10 and keeps the list the same from run to run.
    std::sort(out.begin(), out.end());
    return out;
}

// The key a bake carries after its magic.
std::uint64_t sceneDocKeyOf(const std::vector<unsigned char>& bake) {
    // The key fills bytes 8 to 15, so a bake shorter than 16 bytes gives 0 instead of a read past
    // its end.
    return bake.size() >= 16 ? loadU64(bake.data() + 8) : 0;
}

} // namespace

NavBakeResult bakeNavMeshes(const fs::path& assets, const fs::path& out) {
    NavBakeResult r;
    std::error_code ec;
    const std::vector<int> scenes = sceneIndices(assets, ec);
    if (ec) {
        r.problems.push_back(assets.string() + ": cannot read the folder: " + ec.message());
        return r;
    }
    const ScriptRegistry scripts = gameScripts();
    NavMeshCache cache; // no baked files: every mesh is built here
    // Holds pointers obtained from the cache, which therefore has to outlive the writing loop
    // below; the Runtime that built each mesh is gone by then.
    std::vector<std::pair<std::string, const NavMeshData*>> meshes;
    std::vector<std::pair<std::string, std::vector<unsigned char>>> docs;
    for (int index : scenes) {
        auto store = makeMemoryStore();
        Trace trace;
        RuntimeConfig config;
        config.assets = assets;
        config.navMeshes = &cache;
        Runtime rt(scripts, *store, trace, config);
        std::vector<std::string> problems = rt.loadScene(index);
        r.problems.insert(r.problems.end(), problems.begin(), problems.end());
        // Goes on to the next scene, so that one run reports the problems of all of them.
        if (!problems.empty()) continue;
        const std::string name = "scene" + std::to_string(index);
        const fs::path file = assets / (name + ".toml");
        const std::string text = readWholeFile(file).value_or(""); // the loader just read it
        const SceneDoc doc(toml::parse(text, file.string()));
        // The key is taken from the same text that was parsed, so the key and the document inside
        // a bake belong together.
        docs.emplace_back(name, doc.baked(sceneDocKey(text)));
        if (rt.scene().navMesh())
            meshes.emplace_back(name, cache.find(rt.scene().navMesh()->key()));
    }
    // Stands before the folder is made, so a scene that fails to load leaves earlier output
    // untouched.
    if (!r.problems.empty()) return r;

    fs::create_directories(out, ec);
    if (ec) {
        r.problems.push_back(out.string() + ": cannot make the folder: " + ec.message());
        return r;
    }
    std::ofstream list(out / "navmesh.txt.part", std::ios::binary | std::ios::trunc);
    list << "# The navigation meshes and scene documents baked with the scenes: file, key, bytes\n";
    for (const auto& [name, data] : meshes) {
        const std::string file = name + ".navmesh";
        // A mesh the cache did not find under its key is null here and is reported like a failed
        // write.
        if (!data || !writeBakedNavMesh(out / file, *data)) {
            r.problems.push_back((out / file).string() + ": cannot write the baked mesh");
            return r;
        }
        // std::hex stays set on the stream, so std::dec has to come before the size: 255 bytes
        // would otherwise be listed as ff.
        list << file << ' ' << std::hex << data->key << std::dec << ' ' << data->bytes.size()
             << '\n';
        r.baked.push_back(file);
    }
    for (const auto& [name, bytes] : docs) {
        const std::string file = name + ".scenedoc";
        if (!writeWhole(out / file, bytes)) {
            r.problems.push_back((out / file).string() + ": cannot write the baked scene");
            return r;
        }
        list << file << ' ' << std::hex << sceneDocKeyOf(bytes) << std::dec << ' ' << bytes.size()
             << '\n';
        r.baked.push_back(file);
    }
    list.close();
    // Written last: the build takes it as the sign that every mesh is there.
    fs::rename(out / "navmesh.txt.part", out / "navmesh.txt", ec);
    if (!list || ec) r.problems.push_back((out / "navmesh.txt").string() + ": cannot write it");
    return r;
}

} // namespace village
