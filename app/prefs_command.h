#pragma once
#include <ostream>
#include <string>
#include <vector>

namespace village {
// `village prefs ...`: args are the words after "prefs". Returns the exit status.
int runPrefsCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
} // namespace village
