/*
 * Turns the text of a scenario into commands, in the order of its lines. Each line is split into
 * words and then handed to resolveCommand; a line that fails either step adds a problem with its
 * path and number instead of a command. Parsing carries on after a bad line, so all the problems
 * are found in one pass. Reading from a file gives a scenario only when there were none.
 */
#include "app/scenario.h"

#include "app/scenario_commands.h"
#include "engine/read_file.h"

#include <sstream>
#include <string_view>

namespace village {

namespace {

// Splits one line into words; false with why on an unterminated text or a bad escape.
bool splitLine(std::string_view line, std::vector<Word>& out, std::string& why) {
    std::size_t i = 0;
    while (i < line.size()) {
        const char c = line[i];
        // std::getline leaves the \r of a Windows line ending in place; as a blank it does not
        // become part of the last word.
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
            continue;
        }
        // Reached only where a word would begin, so a # starts a comment there, while a#b stays
        // one word.
        if (c == '#') break;
        Word w;
        if (c == '"') {
            // Marks the word as a text, so an empty pair of quotes still gives a word. Blanks and
            // # inside it are ordinary characters.
            w.quoted = true;
            ++i;
            bool closed = false;
            while (i < line.size()) {
                char d = line[i++];
                if (d == '"') {
                    closed = true;
                    break;
                }
                if (d == '\\') {
                    // i is already past the backslash, so a backslash at the end of the line is
                    // caught before line[i] is read.
                    if (i >= line.size() || (line[i] != '"' && line[i] != '\\')) {
                        why = "only \\\" and \\\\ may follow a backslash in a text";
                        return false;
                    }
                    d = line[i++];
                }
                w.text += d;
            }
            if (!closed) {
                why = "a text is not closed with \"";
                return false;
            }
        } else {
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') {
                // Refuses a quote that touches a word before it, as in say"hi". The reverse is
                // allowed: a closing quote ends its word, so "a"b gives the two words a and b.
                if (line[i] == '"') {
                    why = "a quote inside a word; put a space before the text";
                    return false;
                }
                w.text += line[i++];
            }
        }
        out.push_back(std::move(w));
    }
    return true;
}

} // namespace

Scenario parseScenario(const std::string& path, const std::string& text,
                       std::vector<std::string>& problems) {
    Scenario s{path, {}};
    std::istringstream in(text);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        // Counted before any line is skipped, so that blank, comment and bad lines keep the
        // numbers in step with the file.
        ++number;
        Command c{number, {}};
        std::string why;
        if (!splitLine(line, c.words, why)) {
            problems.push_back(path + ":" + std::to_string(number) + ": " + why);
            continue;
        }
        if (c.words.empty()) continue;
        // An empty string from resolveCommand means the command is accepted.
        if (std::string e = resolveCommand(c); !e.empty()) {
            problems.push_back(path + ":" + std::to_string(number) + ": " + e);
            continue;
        }
        s.commands.push_back(std::move(c));
    }
    return s;
}

std::optional<Scenario> readScenarioFile(const std::string& path, std::ostream& err) {
    std::string why;
    const std::optional<std::string> text = readWholeFile(path, &why);
    if (!text) {
        err << path << ":1: cannot read the scenario file (" << why << ")\n";
        return std::nullopt;
    }
    std::vector<std::string> problems;
    Scenario scenario = parseScenario(path, *text, problems);
    // One bad line is enough to withhold the whole scenario, so it is never played with commands
    // left out.
    if (!problems.empty()) {
        for (const std::string& p : problems) err << p << "\n";
        return std::nullopt;
    }
    return scenario;
}

} // namespace village
