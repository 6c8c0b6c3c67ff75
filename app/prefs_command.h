#pragma once
#include <ostream>
#include <string>
#include <vector>

namespace village {
// `village prefs ...`: args are the words after "prefs". Returns the exit status: 0 done,
// 1 the store could not be written, 2 a usage error or an absent key (one line on err).
int runPrefsCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
} // namespace village
