// The village command: play the game, run scenarios, inspect the preference store.

#include "app/play_command.h"
#include "app/prefs_command.h"
#include "app/run_command.h"

#include <iostream>
#include <string>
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
} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    // Started from the applications menu or a terminal with nothing more: the game itself.
    if (args.empty()) return village::playCommand(args, std::cout, std::cerr);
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
    if (command == "play") return village::playCommand(args, std::cout, std::cerr);
    std::cerr << "village: unknown command \"" << command << "\" (see village --help)\n";
    return 2;
}
