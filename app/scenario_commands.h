#pragma once
// The scenario language: one table of commands, each with its arguments and its effect. The
// parser checks a line against its entry; the player runs the entry's effect.

#include "app/scenario.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace village {

class ScenarioPlayer;

// What an argument must be, checked when the file is read.
enum class Arg : std::uint8_t {
    None,      // the end of the list
    Seconds,   // a number from 0 to 100000
    Count,     // a whole number from 0 to 5000000
    Key,       // T, B, Space, LeftShift, Alpha1, Alpha3, Escape, P
    Axis,      // Vertical, Horizontal, MouseX, MouseY
    AxisValue, // a number from -1000 to 1000
    Number,    // a finite number
    Whole,     // a whole number
    Path,      // SCRIPT.FIELD
    Operation, // SCRIPT.OPERATION
    Object,    // an object's name or a PATH
    Class,     // a script's class name
    Name,      // any bare word: a key of the store, an animator's parameter
    Text,      // "text"
    Value,     // a number, true, false or "text"
    Stored,    // an integer or "text", as the store holds them
    Op,        // == != < <= > >=
    Flag,      // true or false
    OnOff,     // on or off
    Absent,    // the word absent
};

struct CommandEntry {
    std::string_view name; // "wait"; two words for the families: "pref set", "expect shown"
    std::array<Arg, 4> args{};
    std::uint8_t optional = 0; // how many of the last arguments may be left out
    bool repeats = false;      // the last argument may be given any number of times (once at least)
    void (*run)(ScenarioPlayer&, const Command&) = nullptr;
};

std::span<const CommandEntry> scenarioCommands();
// Every command with its arguments, as `village run --help` lists them.
std::string scenarioCommandSummary();

// Finds the entry of a split line and checks its arguments against it; sets c.entry and
// c.firstArg. Returns the problem, or "" when the line is well formed.
std::string resolveCommand(Command& c);

} // namespace village
