#pragma once
// The desktop preference store: one SQLite file, one transaction per frame that wrote something.
//
// Opening never stops the game: a file that cannot be used as a store is moved aside (with its
// -wal, -shm, -journal and -id files) and the game starts empty; a -wal that is not the store's
// own is moved aside alone and the store's own saves read; a machine that refuses writing (a
// read-only folder, a full disk, a -shm that cannot be made) gives the saves read from the files'
// bytes in memory, nothing moved; a place that cannot be read at all gives an empty in-memory
// store. Either way the caller gets one line per event to show on standard error. A file that
// another copy of the game (or `village prefs`) has open is never moved.
//
// Progress a commit before quitting cannot save (another program keeps the lock) is kept in
// PATH-recovery, which the next opening saves into the store.
//
// Each record carries a checksum of its key and value, and one seal row holds the number of
// records and the checksums folded together, so a flipped bit or a lost record is found when
// the store opens, never read as a value.

#include "engine/prefs.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace village {

struct OpenOptions {
    // Look only (`village prefs list` and `get`): read the files' bytes, never create, repair,
    // move or write anything.
    bool readOnly = false;
    // How long opening may wait for another program that holds the file's lock.
    std::chrono::milliseconds openWait{3000};
    // How long a commit may wait for that lock: the game's frames never wait; `village prefs`
    // and the game's last commit before quitting wait this long.
    std::chrono::milliseconds commitWait{0};
    std::chrono::milliseconds quitWait{2000};
    // A lock held this long in mid-game is said on standard error.
    std::chrono::milliseconds heldNoticeAfter{2000};
    // Opens the store's file (as ::open does). Tests pass one that refuses to write, as a
    // read-only file or file system would, which a process running as root never sees.
    int (*openFile)(const char* path, int flags, mode_t mode) = nullptr;
};

struct OpenResult {
    std::unique_ptr<PrefStore> store;        // never null
    std::vector<std::string> notices;        // one line each, for standard error
    bool kept = false;                       // false: an in-memory store, nothing will be kept
    bool unreadable = false;                 // read-only open: the file could not be read at all
    std::vector<std::string> unreadableKeys; // keys in the file whose values read as defaults
};

OpenResult openStore(const std::filesystem::path& path, const OpenOptions& options = {});

// $XDG_DATA_HOME/village/prefs.sqlite3, else $HOME/.local/share/village/prefs.sqlite3.
// A relative XDG_DATA_HOME is ignored, as the XDG rules ask. Empty when there is neither.
std::filesystem::path defaultStorePath(std::string_view xdgDataHome, std::string_view home);
std::filesystem::path defaultStorePath(); // reads XDG_DATA_HOME and HOME

// The checksum a record carries, over its key and its value as SQLite holds it: `type` is the
// SQLite type code (SQLITE_INTEGER, SQLITE_TEXT, ...) and `bytes` the value's bytes (an
// integer as 8 little-endian bytes).
std::uint64_t recordSum(std::string_view key, int type, std::string_view bytes);
std::uint64_t recordSum(std::string_view key, const PrefValue& value);

} // namespace village
