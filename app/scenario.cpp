#include "app/scenario.h"

#include "engine/input.h"

#include <charconv>
#include <cmath>
#include <sstream>
#include <string_view>

namespace village {

namespace {

bool isOp(std::string_view w) {
    return w == "==" || w == "!=" || w == "<" || w == "<=" || w == ">" || w == ">=";
}

bool isNumber(const Word& w) {
    if (w.quoted || w.text.empty()) return false;
    double d = 0;
    auto [p, ec] = std::from_chars(w.text.data(), w.text.data() + w.text.size(), d);
    return ec == std::errc() && p == w.text.data() + w.text.size() && std::isfinite(d);
}

bool isInteger(const Word& w) {
    if (w.quoted || w.text.empty()) return false;
    long long v = 0;
    auto [p, ec] = std::from_chars(w.text.data(), w.text.data() + w.text.size(), v);
    return ec == std::errc() && p == w.text.data() + w.text.size();
}

bool isPath(const Word& w) {
    if (w.quoted) return false;
    const auto dot = w.text.find('.');
    return dot != std::string::npos && dot > 0 && dot + 1 < w.text.size() &&
           w.text.find('.', dot + 1) == std::string::npos;
}

bool isName(const Word& w) {
    return !w.quoted && !w.text.empty();
}

bool isValue(const Word& w) {
    return w.quoted || isNumber(w) || w.text == "true" || w.text == "false";
}

// Checks one command's shape; returns the problem, or "" when it is well formed.
std::string checkShape(const Command& c) {
    const auto& w = c.words;
    const std::string& cmd = w[0].text;
    const std::size_t n = w.size() - 1; // arguments
    auto arg = [&](std::size_t i) -> const Word& { return w[i]; };
    auto count = [&](std::size_t lo, std::size_t hi) -> std::string {
        if (n < lo || n > hi) {
            std::ostringstream m;
            m << cmd << " takes ";
            if (lo == hi)
                m << lo;
            else
                m << lo << " to " << hi;
            m << (hi == 1 && lo == 1 ? " argument" : " arguments") << ", not " << n;
            return m.str();
        }
        return "";
    };
    auto bad = [&](std::size_t i, std::string_view what) {
        return "bad value \"" + arg(i).text + "\" for " + cmd + ": " + std::string(what);
    };
    std::string e;
    if (w[0].quoted) return "a command cannot be a quoted text";

    if (cmd == "wait") {
        if (!(e = count(1, 1)).empty()) return e;
        if (!isNumber(arg(1)) || std::stod(arg(1).text) < 0)
            return bad(1, "seconds, a number >= 0");
    } else if (cmd == "frames") {
        if (!(e = count(1, 1)).empty()) return e;
        if (!isInteger(arg(1)) || std::stoll(arg(1).text) < 0) return bad(1, "a whole number >= 0");
    } else if (cmd == "press" || cmd == "hold" || cmd == "release") {
        if (!(e = count(1, 1)).empty()) return e;
        if (!keyByName(arg(1).text) || arg(1).quoted)
            return bad(1, "a key: T, B, Space, LeftShift, Alpha1, Alpha3 or P");
    } else if (cmd == "axis") {
        if (!(e = count(2, 2)).empty()) return e;
        if (!axisByName(arg(1).text) || arg(1).quoted)
            return bad(1, "an axis: Vertical, Horizontal, MouseX or MouseY");
        if (!isNumber(arg(2))) return bad(2, "a number");
    } else if (cmd == "call") {
        if (!(e = count(1, 1)).empty()) return e;
        if (!isPath(arg(1))) return bad(1, "SCRIPT.OPERATION");
    } else if (cmd == "click" || cmd == "touch" || cmd == "untouch" || cmd == "goto") {
        if (!(e = count(1, 1)).empty()) return e;
        if (!isName(arg(1))) return bad(1, "an object name");
    } else if (cmd == "type") {
        if (!(e = count(2, 2)).empty()) return e;
        if (!isName(arg(1))) return bad(1, "an object name");
        if (!arg(2).quoted) return bad(2, "a text in double quotes");
    } else if (cmd == "enter" || cmd == "leave") {
        if (!(e = count(1, 2)).empty()) return e;
        if (!isName(arg(1)) || arg(1).text.find('.') != std::string::npos)
            return bad(1, "a trigger script's class name");
        if (n == 2 && !isName(arg(2))) return bad(2, "an object name");
    } else if (cmd == "set") {
        if (!(e = count(2, 2)).empty()) return e;
        if (!isPath(arg(1))) return bad(1, "SCRIPT.FIELD");
        if (!isValue(arg(2))) return bad(2, "a number, true, false or a \"text\"");
    } else if (cmd == "pref") {
        if (n >= 1 && arg(1).text == "set") {
            if (n != 3) return "pref set takes a key and a value";
            if (!isName(arg(2))) return bad(2, "a key");
            if (!arg(3).quoted && !isInteger(arg(3))) return bad(3, "an integer or a \"text\"");
        } else if (n >= 1 && arg(1).text == "delete") {
            if (n != 2) return "pref delete takes a key";
            if (!isName(arg(2))) return bad(2, "a key");
        } else {
            return "pref takes set KEY VALUE or delete KEY";
        }
    } else if (cmd == "net") {
        if (!(e = count(1, 1)).empty()) return e;
        if (arg(1).text != "on" && arg(1).text != "off") return bad(1, "on or off");
    } else if (cmd == "draw") {
        if (n == 0) return "draw takes one or more values";
        for (std::size_t i = 1; i <= n; ++i)
            if (!isNumber(arg(i))) return bad(i, "a number");
    } else if (cmd == "restart") {
        if (!(e = count(0, 0)).empty()) return e;
    } else if (cmd == "expect") {
        if (n == 0) return "expect takes a check";
        const std::string& what = arg(1).text;
        auto shape = [&](std::size_t want) {
            return n == want
                       ? std::string()
                       : "expect " + what + " takes " + std::to_string(want - 1) + " arguments";
        };
        if (arg(1).quoted) return "expect takes a check, not a text";
        if (what == "shown" || what == "hidden" || what == "gone" || what == "playing" ||
            what == "stopped" || what == "camera") {
            if (!(e = shape(2)).empty()) return e;
            if (!isName(arg(2))) return bad(2, "an object");
        } else if (what == "plays") {
            if (!(e = shape(4)).empty()) return e;
            if (!isOp(arg(3).text)) return bad(3, "one of == != < <= > >=");
            if (!isInteger(arg(4))) return bad(4, "a whole number");
        } else if (what == "anim") {
            if (!(e = shape(5)).empty()) return e;
            if (!isOp(arg(4).text)) return bad(4, "one of == != < <= > >=");
            if (arg(5).text != "true" && arg(5).text != "false") return bad(5, "true or false");
        } else if (what == "fires") {
            if (!(e = shape(5)).empty()) return e;
            if (!isOp(arg(4).text)) return bad(4, "one of == != < <= > >=");
            if (!isInteger(arg(5))) return bad(5, "a whole number");
        } else if (what == "text") {
            if (!(e = shape(4)).empty()) return e;
            if (!isOp(arg(3).text)) return bad(3, "one of == != < <= > >=");
            if (!arg(4).quoted) return bad(4, "a text in double quotes");
        } else if (what == "pref") {
            if (n == 3 && arg(3).text == "absent") return "";
            if (!(e = shape(4)).empty()) return "expect pref takes KEY OP VALUE or KEY absent";
            if (!isOp(arg(3).text)) return bad(3, "one of == != < <= > >=");
            if (!arg(4).quoted && !isInteger(arg(4))) return bad(4, "an integer or a \"text\"");
        } else if (what == "scene") {
            if (!(e = shape(2)).empty()) return e;
            if (!isInteger(arg(2))) return bad(2, "a scene number");
        } else if (what == "locked" || what == "unlocked") {
            if (!(e = shape(1)).empty()) return e;
        } else if (what == "at") {
            if (!(e = shape(3)).empty()) return e;
        } else if (what == "quality") {
            if (!(e = shape(3)).empty()) return e;
            if (!isOp(arg(2).text)) return bad(2, "one of == != < <= > >=");
            if (!isInteger(arg(3))) return bad(3, "a whole number");
        } else if (what == "probes") {
            if (!(e = shape(4)).empty()) return e;
            if (!isName(arg(2))) return bad(2, "an object");
            if (!isOp(arg(3).text)) return bad(3, "one of == != < <= > >=");
            if (!isInteger(arg(4))) return bad(4, "a whole number");
        } else if (what == "sensitivity") {
            if (!(e = shape(3)).empty()) return e;
            if (!isNumber(arg(2))) return bad(2, "the horizontal sensitivity, a number");
            if (!isNumber(arg(3))) return bad(3, "the vertical sensitivity, a number");
        } else if (what == "opened") {
            if (!(e = shape(2)).empty()) return e;
            if (!arg(2).quoted) return bad(2, "an address in double quotes");
        } else if (what == "quit" || what == "awake") {
            if (!(e = shape(1)).empty()) return e;
        } else if (isPath(arg(1))) {
            if (n != 3) return "expect SCRIPT.FIELD takes OP VALUE";
            if (!isOp(arg(2).text)) return bad(2, "one of == != < <= > >=");
            if (!isValue(arg(3))) return bad(3, "a number, true, false or a \"text\"");
        } else {
            return "unknown check \"" + what + "\"";
        }
    } else {
        return "unknown command \"" + cmd + "\"";
    }
    return "";
}

// Splits one line into words; false with why on an unterminated text or a bad escape.
bool splitLine(std::string_view line, std::vector<Word>& out, std::string& why) {
    std::size_t i = 0;
    while (i < line.size()) {
        const char c = line[i];
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
            continue;
        }
        if (c == '#') break;
        Word w;
        if (c == '"') {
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
        ++number;
        Command c{number, {}};
        std::string why;
        if (!splitLine(line, c.words, why)) {
            problems.push_back(path + ":" + std::to_string(number) + ": " + why);
            continue;
        }
        if (c.words.empty()) continue;
        if (std::string e = checkShape(c); !e.empty()) {
            problems.push_back(path + ":" + std::to_string(number) + ": " + e);
            continue;
        }
        s.commands.push_back(std::move(c));
    }
    return s;
}

} // namespace village
