#include "app/prefs_command.h"

namespace village {
int runPrefsCommand(const std::vector<std::string>&, std::ostream&, std::ostream& err) {
    err << "village prefs: not built yet\n";
    return 2;
}
} // namespace village
