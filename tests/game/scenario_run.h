#pragma once
// Plays a scenario text through `village run`'s own entry, in a fresh game on a fresh store.

#include "app/run_command.h"
#include "tests/support/temp_dir.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace village::testing {

// The exit status of the run; out gets what it printed.
inline int runScenario(const std::string& text, bool developer, std::string& out) {
    const test::TempDir dir("village-game-test");
    const std::filesystem::path file = dir / "t.scn";
    std::ofstream(file) << text;
    RunOptions o;
    o.assets = VILLAGE_ASSETS;
    o.developer = developer;
    std::ostringstream so, se;
    const int rc = runScenarios(o, {file.string()}, so, se);
    out = so.str() + se.str();
    return rc;
}

} // namespace village::testing
