#pragma once
// `village run`: plays scenario files against the game scene on the simulated clock.

#include "app/game_host.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace village {

struct RunOptions {
    std::uint64_t seed = 1;
    int fps = 50;
    std::optional<std::filesystem::path> store; // kept after the run
    std::optional<std::string> trace;           // "-" for standard output
    bool developer = false;
    std::filesystem::path assets;
    // The navigation meshes every file's game walks on; none: one set for the whole run, the
    // baked ones read from bakedFolders(assets).
    NavMeshCache* navMeshes = nullptr;
    bool sceneBakes = true; // false: every scene read from its text
};

// Runs each file in a fresh game; prints failed checks and "N passed, M failed" to out,
// problems to err. Returns 0, 1 (a check failed) or 2 (a file or the scene could not be used).
int runScenarios(const RunOptions& options, const std::vector<std::string>& files,
                 std::ostream& out, std::ostream& err);

// `village run [options] FILE...`: args are the words after "run".
int runCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

} // namespace village
