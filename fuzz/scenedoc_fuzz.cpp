// Any bytes as the body of a scene's bake, sealed with its key and checksum as the build seals
// one: reading it must pass it over or give a document the loader reports on, never crash, hang
// or overflow.

#include "app/game_scripts.h"
#include "engine/checksum.h"
#include "engine/runtime.h"
#include "engine/scene.h"
#include "engine/scene_doc.h"
#include "engine/scene_file.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace village;
    static const ScriptRegistry scripts = gameScripts();
    constexpr std::uint64_t kKey = 7;
    std::vector<unsigned char> file{'V', 'I', 'L', 'L', 'D', 'O', 'C', '1'};
    appendU64(file, kKey);
    appendU64(file, size);
    appendU64(file, checksum64(data, size));
    file.insert(file.end(), data, data + size);
    const auto doc = SceneDoc::fromBake(file, kKey);
    if (!doc) return 0;
    auto store = makeMemoryStore();
    Trace trace;
    Runtime rt(scripts, *store, trace, RuntimeConfig{});
    Scene scene(rt, 0);
    loadSceneDoc(*doc, "fuzz.scenedoc", scene, scripts);
    return 0;
}
