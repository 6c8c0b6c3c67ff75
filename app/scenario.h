#pragma once
// Scenario files: the parsed form of a plain-text play-test (one command a line).

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace village {

struct CommandEntry;

// One word of a command line: a bare word or a quoted text.
struct Word {
    std::string text;
    bool quoted = false;
};

struct Command {
    int line = 0;
    std::vector<Word> words;             // words[0] is the command
    const CommandEntry* entry = nullptr; // what the command is, from the table
    std::size_t firstArg = 1; // words before it name the command ("pref set", "expect at")

    const Word& arg(std::size_t i) const { return words[firstArg + i]; } // i from 0
    const std::string& text(std::size_t i) const { return arg(i).text; }
    std::size_t args() const { return words.size() - firstArg; }
};

struct Scenario {
    std::string path;
    std::vector<Command> commands;
};

// Splits the text into commands; every problem is "path:line: what". Commands are checked
// for their shape (known command, number and kind of arguments, values) here; names of
// scripts, fields and objects are checked when the command runs.
Scenario parseScenario(const std::string& path, const std::string& text,
                       std::vector<std::string>& problems);

// Reads and parses a scenario file; nullopt, with every problem said on err, when it cannot be
// read or is not a scenario.
std::optional<Scenario> readScenarioFile(const std::string& path, std::ostream& err);

} // namespace village
