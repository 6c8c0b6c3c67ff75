#pragma once
// The desktop game on a virtual display of its own (xvfb-run at 1280x720): tests run side by
// side, each in a process of its own, so each looks for a free display from a number of its own
// and two never take the same one.

#include <cstdlib>
#include <initializer_list>
#include <string>
#include <unistd.h>

namespace village::test {

inline bool havePrograms(std::initializer_list<const char*> programs) {
    for (const char* p : programs)
        if (std::system(("command -v " + std::string(p) + " > /dev/null 2>&1").c_str()) != 0)
            return false;
    return true;
}

// COMMAND run under xvfb-run, as a shell line (its output is the caller's to redirect).
inline std::string onVirtualDisplay(const std::string& command) {
    return "xvfb-run -a -n " + std::to_string(100 + ::getpid() % 20000) +
           " -s '-screen 0 1280x720x24' " + command;
}

} // namespace village::test
