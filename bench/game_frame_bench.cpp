// The game scene: one frame with the player walking, one physics step, a Save with its commit.

#include "app/game_host.h"
#include "engine/runtime.h"
#include "engine/store/sqlite_store.h"
#include "player/scPlayer.h"
#include "state/scSave.h"

#include <benchmark/benchmark.h>
#include <filesystem>
#include <numbers>
#include <optional>
#include <unistd.h>

namespace village {
namespace {

// The game scene loaded on the given store, with the trace off as in a normal game.
class Game {
public:
    explicit Game(PrefStore& store) : host_(store, trace_, config()) {
        loaded_ = host_.boot().empty();
    }
    // False, with the benchmark marked, when the scene does not load.
    bool ready(benchmark::State& state) const {
        if (!loaded_) state.SkipWithError("the scene does not load");
        return loaded_;
    }
    Runtime& rt() { return host_.runtime(); }

private:
    static GameConfig config() {
        GameConfig c;
        c.assets = VILLAGE_ASSETS;
        return c;
    }
    Trace trace_;
    GameHost host_;
    bool loaded_ = false;
};

void BM_GameFrameWalking(benchmark::State& state) {
    auto store = makeMemoryStore();
    Game game(*store);
    if (!game.ready(state)) return;
    Runtime& rt = game.rt();
    rt.input().setAxis(Axis::Vertical, 1);
    rt.input().setAxis(Axis::MouseX, 0.1f);
    for (int i = 0; i < 50; ++i) rt.frame(); // warm up: scripts started, clips playing
    for (auto _ : state) rt.frame();
}
BENCHMARK(BM_GameFrameWalking);

// One physics step of the real village with the player walking back and forth along the street.
void BM_VillagePhysicsStep(benchmark::State& state) {
    auto store = makeMemoryStore();
    Game game(*store);
    if (!game.ready(state)) return;
    PhysicsWorld& world = game.rt().scene().physics();
    FirstPersonMotor& motor = world.motor();
    motor.setMoveInput(1, 0, false);
    std::size_t events = 0;
    long steps = 0;
    for (auto _ : state) {
        if (++steps % 500 == 0) motor.setYaw(motor.yaw() + std::numbers::pi);
        world.step();
        events += world.events().size();
    }
    state.counters["events/step"] =
        static_cast<double>(events) / static_cast<double>(std::max<long>(steps, 1));
}
BENCHMARK(BM_VillagePhysicsStep);

// The pause menu's Save: the 34 story keys written by the save script, then the frame's commit,
// with the store on disk.
void BM_SaveGameAndCommit(benchmark::State& state) {
    std::string dir = (std::filesystem::temp_directory_path() / "village-bench-XXXXXX").string();
    if (!mkdtemp(dir.data())) {
        state.SkipWithError("no temporary folder");
        return;
    }
    {
        OpenResult opened = openStore(std::filesystem::path(dir) / "prefs.sqlite3");
        Game game(*opened.store);
        if (game.ready(state)) {
            scSave& save = *game.rt().scene().script<scSave>();
            scPlayer& player = *game.rt().scene().script<scPlayer>();
            for (auto _ : state) {
                // The story moves on between saves; an unchanged save would write no page.
                player.pirTalk ^= 1;
                save.saveGame();
                game.rt().prefs().commit();
            }
        }
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_SaveGameAndCommit)->UseRealTime();

} // namespace
} // namespace village
