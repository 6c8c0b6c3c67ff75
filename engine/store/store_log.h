#pragma once
// The store's -wal (SQLite's write-ahead log) as bytes, read by the game itself before SQLite is
// let near it: a log that belongs to another store must never be played into this one.
//
// Which log is this store's is kept in PATH-id beside the store, a file the log cannot
// overwrite: the store's identity (also in the main file's header, as its user_version) and the
// salts of the log's current and previous generations. Every opener writes through a thin
// layer over SQLite's file system access that records a generation's salts in PATH-id, durably,
// before SQLite writes that generation's header into the -wal; so a -wal on disk always carries
// salts PATH-id knows, and one that does not is another store's.
//
// The same bytes give a read-only look at the store (main file and log, as SQLite would read
// them) without SQLite's shared-memory file or its locks: `village prefs list` and a game that
// may not write the folder read the saves so, and never create or change a file.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace village {

// The largest store file (main file or -wal) the game reads: its own never comes near it.
constexpr std::uint64_t kMaxStoreFileBytes = 64ull << 20;

struct LogHeader {
    std::uint32_t pageSize = 0;
    std::uint32_t checkpoint = 0;
    std::uint32_t salt1 = 0, salt2 = 0;
    bool sameGeneration(std::uint32_t s1, std::uint32_t s2) const {
        return salt1 == s1 && salt2 == s2;
    }
};

// A header SQLite would accept (magic, version, page size, checksum), else nullopt: a -wal
// without one is read by SQLite as empty.
std::optional<LogHeader> parseLogHeader(const unsigned char* bytes, std::size_t size);
std::optional<LogHeader> readLogHeader(const std::filesystem::path& wal);

// The contents of PATH-id.
struct StoreIdentity {
    std::uint32_t store = 0; // 0: not known (a store of the earlier format)
    bool hasCurrent = false, hasPrevious = false;
    std::uint32_t current1 = 0, current2 = 0, previous1 = 0, previous2 = 0;
    bool knows(const LogHeader& h) const {
        return (hasCurrent && h.sameGeneration(current1, current2)) ||
               (hasPrevious && h.sameGeneration(previous1, previous2));
    }
};

std::filesystem::path identityPath(const std::filesystem::path& store);
std::optional<StoreIdentity> readIdentity(const std::filesystem::path& store);
// Written whole to a new file and renamed over the old one, synced: never half a file.
bool writeIdentity(const std::filesystem::path& store, const StoreIdentity& id);

// The identity a store of this format keeps in its main file's header (user_version), read from
// the file's own first page; 0 for a store of an earlier format or a file too short.
constexpr std::uint32_t kIdentityMark = 0x40000000; // set in every identity, never in a version
std::uint32_t mainFileIdentity(int fd);

// Why the -wal beside the store is not its own, or nullopt when it is (or there is none that
// SQLite would read).
std::optional<std::string> foreignLog(const std::filesystem::path& store, int mainFd);

// Moves PATH-wal and PATH-shm to the first free PATH-wal.foreign-N (and its -shm).
std::optional<std::filesystem::path> putLogAside(const std::filesystem::path& store,
                                                 std::string& why);

// The store as SQLite would read it, as one database image with its log folded in (or not,
// with `withLog` false) and marked as not using a log, for sqlite3_deserialize. nullopt with
// `why` set when the files cannot be read; `again` when another program changed the log while
// it was read (look again).
std::optional<std::string> readStoreImage(int mainFd, const std::filesystem::path& store,
                                          bool withLog, std::string& why, bool& again);

// The name of the layer over SQLite's file access that records each log generation in PATH-id.
// Registered on first use; SQLite keeps it for the process.
const char* storeVfsName();

} // namespace village
