// Any bytes as a scenario file: parsed, and when it parses, played against the real game scene.
// A check that fails or a line that cannot be used is an outcome; a crash is a fault.

#include "app/game_host.h"
#include "app/scenario.h"
#include "app/scenario_commands.h"
#include "app/scenario_player.h"

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <string>

namespace {

// Long waits are legal but make a slow fuzzer: inputs that would play more than a minute of
// simulated time are only parsed.
bool quickToPlay(const village::Scenario& s) {
    double seconds = 0;
    for (const village::Command& c : s.commands) {
        if (c.args() == 0) continue;
        const std::string& a = c.text(0);
        double v = 0;
        std::from_chars(a.data(), a.data() + a.size(), v);
        if (c.entry->name == "wait") seconds += v;
        if (c.entry->name == "frames") seconds += v / 50;
    }
    return seconds <= 60;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace village;
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> problems;
    const Scenario scenario = parseScenario("fuzz.scn", text, problems);
    if (!problems.empty() || !quickToPlay(scenario)) return 0;
    static GameStore store = GameStore::memory();
    store.store().clear();
    Trace trace;
    GameHost host(store.store(), trace, GameConfig{});
    ScenarioPlayer player(host);
    try {
        player.play(scenario);
    } catch (const Failed&) {
    } catch (const Unusable&) {
    }
    return 0;
}
