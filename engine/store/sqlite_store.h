#pragma once
// The desktop preference store: one SQLite file, one transaction per frame that wrote something.
//
// Opening never stops the game: a damaged or foreign file is moved aside (with its -wal, -shm
// and -journal files) and the game starts empty; a place that cannot be written gives an
// in-memory store. Either way the caller gets one line per event to show on standard error.

#include "engine/prefs.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace village {

struct OpenResult {
    std::unique_ptr<PrefStore> store;        // never null
    std::vector<std::string> notices;        // one line each, for standard error
    bool kept = false;                       // false: an in-memory store, nothing will be kept
    std::vector<std::string> unreadableKeys; // keys in the file whose values read as defaults
};

OpenResult openStore(const std::filesystem::path& path);

// $XDG_DATA_HOME/village/prefs.sqlite3, else $HOME/.local/share/village/prefs.sqlite3.
// A relative XDG_DATA_HOME is ignored, as the XDG rules ask. Empty when there is neither.
std::filesystem::path defaultStorePath(std::string_view xdgDataHome, std::string_view home);
std::filesystem::path defaultStorePath(); // reads XDG_DATA_HOME and HOME

// After a commit: a line for standard error when commits start failing (the writes stay
// pending and every later commit tries again) or when they work again; otherwise nothing.
// Stores that keep nothing on disk never have one.
std::optional<std::string> takeCommitNotice(PrefStore& store);

// True while the writes of a failed commit are still waiting to reach the disk. A store's
// commit() returns true whenever writes were pending, whether or not they landed.
bool commitFailing(const PrefStore& store);

// `text` in double quotes, with \" \\ and control bytes escaped, so it fits on one line.
std::string quoteText(std::string_view text);

} // namespace village
