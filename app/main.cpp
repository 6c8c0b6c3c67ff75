// The village command: play the game, run scenarios, inspect the preference store.

#include "app/prefs_command.h"
#include "app/run_command.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {
const char* kHelp = R"(usage: village [COMMAND [arguments]]   (no command: play the game)

commands:
  run [options] FILE.scn ...   play scenario files against the game scene (village run --help)
  prefs SUBCOMMAND ...         list, read and change the preference store (village prefs --help)
  play [options]               play the game in a window (village play --help)
  --help                       show this text
  --version                    show the version
)";
// The game itself is village-play beside this binary, which alone loads the window's libraries;
// a scenario run or a store command starts without them.
int play(const std::vector<std::string>& args) {
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    std::string game =
        ((ec ? std::filesystem::path() : self.parent_path()) / "village-play").string();
    std::vector<std::string> words = args;
    std::vector<char*> argv{game.data()};
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    std::cout.flush();
    ::execv(game.c_str(), argv.data());
    std::cerr << "village: cannot start the game " << game << ": " << std::strerror(errno) << "\n";
    return 2;
}
} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    // Started from the applications menu or a terminal with nothing more: the game itself.
    if (args.empty()) return play(args);
    if (args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
        std::cout << kHelp;
        return 0;
    }
    if (args[0] == "--version") {
        std::cout << "village " << VILLAGE_VERSION << "\n";
        return 0;
    }
    const std::string command = args[0];
    args.erase(args.begin());
    if (command == "run") return village::runCommand(args, std::cout, std::cerr);
    if (command == "prefs") return village::runPrefsCommand(args, std::cout, std::cerr);
    if (command == "play") return play(args);
    std::cerr << "village: unknown command \"" << command << "\" (see village --help)\n";
    return 2;
}
