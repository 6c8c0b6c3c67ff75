#pragma once
// Plays a scenario text through `village run`'s own entry, in a fresh game on a fresh store.

#include "app/run_command.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace village::testing {

// The exit status of the run; out gets what it printed.
inline int runScenario(const std::string& text, bool developer, std::string& out) {
    namespace fs = std::filesystem;
    std::string dir = (fs::temp_directory_path() / "village-game-test-XXXXXX").string();
    if (!mkdtemp(dir.data())) return -1;
    const fs::path file = fs::path(dir) / "t.scn";
    std::ofstream(file) << text;
    RunOptions o;
    o.assets = VILLAGE_ASSETS;
    o.developer = developer;
    std::ostringstream so, se;
    const int rc = runScenarios(o, {file.string()}, so, se);
    out = so.str() + se.str();
    fs::remove_all(dir);
    return rc;
}

} // namespace village::testing
