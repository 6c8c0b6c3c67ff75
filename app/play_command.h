#pragma once
#include "app/play_options.h"

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace village {
// The options of `village play`; none and a message on err when they are wrong.
std::optional<PlayOptions> parsePlayOptions(const std::vector<std::string>& args, std::ostream& out,
                                            std::ostream& err, bool& helped);
// `village play ...`: args are the words after "play". Returns the exit status.
int playCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
} // namespace village
