#pragma once
// The store's file as the operating system sees it, below SQLite: the lock that tells copies of
// the game (and `village prefs`) that someone has the file open, a look at its first bytes, and
// moving a file that cannot be used aside with its companions.
//
// Every opener holds a shared flock() on the main file for as long as it uses it. Only a holder
// of the exclusive lock, that is a process alone with the file, may move it aside. flock() locks
// are apart from the fcntl() locks SQLite takes, so the two never meet.

#include "engine/store/sqlite_store.h"

#include <filesystem>
#include <optional>
#include <string>

namespace village {

class StoreFile {
public:
    enum Status { Opened, Missing, Busy, Failed };

    StoreFile() = default;
    StoreFile(StoreFile&& other) noexcept;
    StoreFile& operator=(StoreFile&& other) noexcept;
    StoreFile(const StoreFile&) = delete;
    StoreFile& operator=(const StoreFile&) = delete;
    ~StoreFile();

    // Opens (and, unless read-only, creates) the file and takes the shared lock. Busy: someone
    // is moving it aside right now; Missing: read-only and there is no file.
    static Status open(const std::filesystem::path& path, const OpenOptions& options,
                       StoreFile& out, std::string& why);

    int fd() const { return fd_; }
    bool writable() const { return writable_; }
    bool created() const { return created_; }
    bool empty() const;

    // The exclusive lock, when no one else holds the file; false leaves the shared lock held.
    bool tryExclusive();
    // Back to the shared lock once the file has been found sound.
    void share();

    // Damage that is plain before SQLite reads a byte: a file that does not start with SQLite's
    // header, or an empty file beside a non-empty -wal.
    std::optional<std::string> damageBeforeSqlite() const;

private:
    int fd_ = -1;
    std::filesystem::path path_;
    bool writable_ = false;
    bool created_ = false;
};

// Moves a file that cannot be used to the first free PATH.damaged-N, with its -wal, -shm and
// -journal files; never replaces a file. The caller holds the exclusive lock.
std::optional<std::filesystem::path> moveAside(const std::filesystem::path& path, std::string& why);

void syncDirectory(const std::filesystem::path& dir);

// Moves `from` to `to` unless `to` exists; never replaces a file. `why` says what failed.
bool moveNoReplace(const std::filesystem::path& from, const std::filesystem::path& to,
                   std::string& why);

} // namespace village
