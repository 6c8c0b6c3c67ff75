// Any bytes as a scene file: the loader must report problems, never crash, hang or overflow.

#include "app/game_scripts.h"
#include "engine/runtime.h"
#include "engine/scene.h"
#include "engine/scene_file.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace village;
    static const ScriptRegistry scripts = gameScripts();
    auto store = makeMemoryStore();
    Trace trace;
    Runtime rt(scripts, *store, trace, RuntimeConfig{});
    Scene scene(rt, 0);
    loadSceneText(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz.toml", scene,
                  scripts);
    return 0;
}
