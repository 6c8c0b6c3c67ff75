#pragma once
// The one reader of the village commands' options (`run`, `play`, `prefs`), on CLI11: a command
// declares each option once, with its check, and the help text and the messages come from that.
// A usage error is one line on the error stream, "village COMMAND: what is wrong (see village
// COMMAND --help)", and exit status 2; --help prints the help on the output stream, status 0.

#include <CLI/CLI.hpp>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace village::cli {

constexpr int kUsageError = 2;

// A command with the village's help layout: the usage line first, then what it does (`about`),
// the options, and `footer` last.
std::unique_ptr<CLI::App> command(const std::string& name, const std::string& about,
                                  const std::string& footer = "");

// A command of a command (`village prefs set`), in the same layout.
CLI::App* subcommand(CLI::App& app, const std::string& name, const std::string& about);

// Reads args (the words after the command's name) into the options of app. Returns nothing when
// the command goes on, else its exit status: 0 after the help, 2 after a usage error.
std::optional<int> parse(CLI::App& app, const std::vector<std::string>& args, std::ostream& out,
                         std::ostream& err);

// Checks of an option's text, before it is converted.
CLI::Validator wholeNumber(std::uint64_t least, std::uint64_t most); // decimal digits only
CLI::Validator seconds();                                            // a finite number >= 0

// --store PATH: the preference store's file.
void addStoreOption(CLI::App& app, std::optional<std::filesystem::path>& store,
                    const std::string& help);

// What `village run` and `village play` both take, each option declared here once.
struct GameOptions {
    std::uint64_t* seed;
    std::optional<std::filesystem::path>* store;
    std::optional<std::string>* trace;
    bool* developer;
    std::filesystem::path* assets;
};
void addGameOptions(CLI::App& app, const GameOptions& to, const std::string& storeDefault);

} // namespace village::cli
