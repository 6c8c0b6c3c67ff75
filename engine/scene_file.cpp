/*
 * Fills a Scene from a file, a text or a ready document and gives back the problems found as
 * "path:line: what" texts. A file is read whole first; its text then either matches a bake or is
 * parsed, and both ways lead to load(), which reads the document into a description and builds the
 * scene from it. That work runs inside atTheEdge(), so an exception thrown there comes back as a
 * problem of the scene.
 */
#include "engine/scene_file.h"

#include "engine/read_file.h"
#include "engine/scene_build.h"
#include "engine/scene_doc.h"
#include "engine/scene_schema.h"
#include "engine/toml_limits.h"

#include <memory>
#include <optional>
#include <span>
#include <toml++/toml.h>

namespace village {

namespace {

// The document read through the tables into a description, then the description built.
std::vector<std::string> load(const SceneDoc& doc, const std::string& path, Scene& scene,
                              const ScriptRegistry& scripts) {
    // One list serves both steps, and buildScene is called even after the reading has told
    // problems, so a single pass can tell those of both.
    SceneProblems problems(path);
    buildScene(readSceneDesc(doc.root(), scripts, problems), scene, scripts, problems);
    return problems.take();
}

} // namespace

// What a library throws while the scene is built is one more problem of the file, never an
// abort.
template <typename Load> std::vector<std::string> atTheEdge(const std::string& path, Load load) {
    try {
        return load();
    } catch (const std::bad_alloc&) {
        return {path + ":1: the scene needs more memory than there is"};
    } catch (const std::exception& e) {
        return {path + ":1: the scene cannot be built: " + e.what()};
    }
}

std::vector<std::string> loadSceneText(std::string_view text, const std::string& path, Scene& scene,
                                       const ScriptRegistry& scripts) {
    return atTheEdge(path, [&]() -> std::vector<std::string> {
        if (auto refused = checkTomlLimits(text))
            return {path + ':' + std::to_string(refused->line) + ": " + refused->what};
        // Declared outside the try so that it outlives it, and filled in place because a SceneDoc
        // cannot be moved in.
        std::optional<SceneDoc> doc;
        try {
            doc.emplace(toml::parse(text, path));
        } catch (const toml::parse_error& e) {
            return {path + ':' + std::to_string(e.source().begin.line) + ": " +
                    std::string(e.description())};
        }
        return load(*doc, path, scene, scripts);
    });
}

std::vector<std::string> loadSceneDoc(const SceneDoc& doc, const std::string& path, Scene& scene,
                                      const ScriptRegistry& scripts) {
    return atTheEdge(path, [&] { return load(doc, path, scene, scripts); });
}

std::vector<std::string> loadSceneFile(const std::filesystem::path& path, Scene& scene,
                                       const ScriptRegistry& scripts,
                                       const std::vector<std::filesystem::path>& bakedFolders) {
    std::string why;
    const std::optional<std::string> text = readWholeFile(path, &why);
    if (!text) return {path.string() + ":1: cannot read the scene file (" + why + ")"};
    if (!bakedFolders.empty()) {
        const std::uint64_t key = sceneDocKey(*text);
        std::filesystem::path name = path.filename();
        name.replace_extension(".scenedoc");
        for (const std::filesystem::path& folder : bakedFolders) {
            const std::optional<std::string> bake = readWholeFile(folder / name);
            if (!bake) continue;
            const std::span<const unsigned char> bytes(
                reinterpret_cast<const unsigned char*>(bake->data()), bake->size());
            // A bake that is broken or made from other text gives null, and the next folder is
            // tried; after the last one the text is parsed. Once a bake is taken its problems are
            // the answer, with no second try from the text.
            if (std::unique_ptr<SceneDoc> doc = SceneDoc::fromBake(bytes, key))
                return loadSceneDoc(*doc, path.string(), scene, scripts);
        }
    }
    return loadSceneText(*text, path.string(), scene, scripts);
}

} // namespace village
