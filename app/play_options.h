#pragma once
// What `village play` is asked to do, and the desktop game's entry that does it. The command
// line (app/) parses the options; the desktop game (desktop/, which builds on app/) defines
// playGame, so app/ includes nothing of the desktop.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace village {

struct Screenshot {
    double seconds = 0; // simulated time
    std::filesystem::path file;
};

struct PlayOptions {
    std::optional<std::filesystem::path> store; // none: the player's own store
    std::filesystem::path assets;
    bool developer = false;
    std::uint64_t seed = 1;
    std::optional<std::string> trace;
    bool software = false;
    // The window's size; none: the size the player chose last (the store), else 1280x720.
    std::optional<int> width, height;
    // None: as the player chose last.
    std::optional<bool> fullscreen;
    std::optional<std::filesystem::path> scenario;
    std::vector<Screenshot> screenshots;
    std::optional<double> quitAt; // simulated seconds
    std::optional<std::filesystem::path> record;
    bool stats = false;
    bool uncapped = false; // frames as fast as they can be drawn: for measuring
    std::optional<std::filesystem::path> soundLog; // the mixer's requests with their times
    std::optional<std::filesystem::path> media;    // none: beside the assets, else the build's
};

// Plays until the window closes, the game quits, the scenario ends or --quit-at. The exit status
// is `village run`'s when a scenario is played, else 0, or 2 when the game could not start.
// Defined by the desktop game.
int playGame(const PlayOptions& options, std::ostream& out, std::ostream& err);

} // namespace village
