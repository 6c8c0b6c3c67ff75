/*
 * Opens the store's file under a shared lock, checks its first bytes before SQLite is given it,
 * and moves a damaged one aside with its companions. The open descriptor carries the lock, so a
 * StoreFile holds its claim on the file for as long as it lives, and moving the object hands that
 * claim over. The checks and lock changes work on that descriptor, while the moves work on names.
 * None of the lock calls wait: a lock held elsewhere comes back as Busy or false.
 */
#include "engine/store/store_file.h"

#include "engine/quote.h"
#include "engine/store/store_log.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace village {

namespace fs = std::filesystem;

namespace {

std::string errnoText(int e) {
    return std::error_code(e, std::generic_category()).message();
}

std::string shown(const fs::path& p) {
    return quoteText(p.string());
}

fs::path withSuffix(const fs::path& p, const char* suffix) {
    fs::path out = p;
    out += suffix;
    return out;
}

} // namespace

// The source is left with -1, so just one object closes the descriptor and the lock survives the
// move.
StoreFile::StoreFile(StoreFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), path_(std::move(other.path_)), writable_(other.writable_),
      created_(other.created_) {}

StoreFile& StoreFile::operator=(StoreFile&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
        path_ = std::move(other.path_);
        writable_ = other.writable_;
        created_ = other.created_;
    }
    return *this;
}

StoreFile::~StoreFile() {
    if (fd_ >= 0) ::close(fd_); // closing drops the lock
}

// Fills `out` only on Opened; on other results the local `f` closes its descriptor, which also
// drops a lock already taken. `why` is set for Failed alone. Missing comes only from a read-only
// open, since a writable one tries to create the file.
StoreFile::Status StoreFile::open(const fs::path& path, const OpenOptions& options, StoreFile& out,
                                  std::string& why) {
    auto openFile = options.openFile ? options.openFile : +[](const char* p, int f, mode_t m) {
        return ::open(p, f, m);
    };
    StoreFile f;
    f.path_ = path;
    // Never waits on a fifo; what is not a regular file is refused below.
    constexpr int kFlags = O_CLOEXEC | O_NONBLOCK;
    if (options.readOnly) {
        f.fd_ = openFile(path.c_str(), O_RDONLY | kFlags, 0);
        if (f.fd_ < 0 && errno == ENOENT) return Missing;
    } else {
        f.fd_ = openFile(path.c_str(), O_RDWR | kFlags, 0);
        if (f.fd_ < 0 && errno == ENOENT) {
            // O_EXCL makes `created_` true only if this call made the file. It also refuses a
            // symbolic link whose target is absent, with the same EEXIST as a lost race, so lstat
            // tells the two apart.
            f.fd_ = openFile(path.c_str(), O_RDWR | O_CREAT | O_EXCL | kFlags, 0644);
            if (f.fd_ >= 0) f.created_ = true;
            if (f.fd_ < 0 && errno == EEXIST) {
                struct stat link {};
                if (::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
                    why = "it is a symbolic link to a file that does not exist";
                    return Failed;
                }
                return Busy; // another copy made it just now
            }
        }
        // Set before the read-only retry below, so a descriptor from that retry leaves `writable_`
        // false.
        f.writable_ = f.fd_ >= 0;
        if (f.fd_ < 0 && (errno == EACCES || errno == EROFS || errno == EPERM)) {
            f.fd_ = openFile(path.c_str(), O_RDONLY | kFlags, 0);
        }
    }
    if (f.fd_ < 0) {
        why = errno == EISDIR ? "it is a folder, not a file" : errnoText(errno);
        return Failed;
    }
    struct stat st {};
    if (::fstat(f.fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
        why = S_ISDIR(st.st_mode) ? "it is a folder, not a file" : "it is not a regular file";
        return Failed;
    }
    if (static_cast<std::uint64_t>(st.st_size) > kMaxStoreFileBytes) {
        why = "it is larger than a store can be (" + std::to_string(st.st_size) +
              " bytes, at most " + std::to_string(kMaxStoreFileBytes) + ")";
        return Failed;
    }
    if (::flock(f.fd_, LOCK_SH | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK) return Busy;
        why = "cannot lock it: " + errnoText(errno);
        return Failed;
    }
    // Moved aside between our open and our lock: the name is someone else's file now.
    struct stat now {};
    // The lock belongs to the file, not to its name. Comparing inode and device shows whether the
    // path still leads to the file that was locked; a name that is gone counts as Busy too.
    if (::stat(path.c_str(), &now) != 0 || now.st_ino != st.st_ino || now.st_dev != st.st_dev) {
        return Busy;
    }
    out = std::move(f);
    return Opened;
}

// Success means no other open of this file holds a flock lock, shared or exclusive.
bool StoreFile::tryExclusive() {
    if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) return true;
    ::flock(fd_, LOCK_SH | LOCK_NB); // a failed change may have dropped the shared lock
    return false;
}

// A failed fstat gives false, so an unknown size is not taken for empty.
bool StoreFile::empty() const {
    struct stat st {};
    return ::fstat(fd_, &st) == 0 && st.st_size == 0;
}

void StoreFile::share() {
    ::flock(fd_, LOCK_SH | LOCK_NB);
}

// Returns a reason only for damage it can see; nullopt also covers a file that could not be
// examined. pread leaves the descriptor's offset alone.
std::optional<std::string> StoreFile::damageBeforeSqlite() const {
    static constexpr char kHeader[] = "SQLite format 3"; // with its NUL: 16 bytes
    struct stat st {};
    if (::fstat(fd_, &st) != 0) return std::nullopt; // SQLite will say what is wrong
    if (st.st_size == 0) {
        std::error_code ec;
        auto walSize = fs::file_size(withSuffix(path_, "-wal"), ec);
        if (!ec && walSize > 0) return "an empty file beside a non-empty -wal";
        return std::nullopt; // judged under the write lock: another copy may be making it
    }
    char head[sizeof kHeader] = {};
    ssize_t got = ::pread(fd_, head, sizeof head, 0);
    if (got < 0) return std::nullopt;
    // A file of 1 to 15 bytes fails on the count, before the comparison.
    if (got != static_cast<ssize_t>(sizeof head) || std::memcmp(head, kHeader, sizeof head) != 0)
        return "not a SQLite database";
    // The versions SQLite writes and reads the file with: 1 or 2 (a log); others are no
    // store this game made, and SQLite would take the file as read-only.
    unsigned char versions[2] = {};
    // Byte 18 is the write version and byte 19 the read version. 2 and 2 pass; 3 and 1 are
    // refused. A file that ends before byte 20 skips this test.
    if (::pread(fd_, versions, 2, 18) == 2 &&
        (versions[0] < 1 || versions[0] > 2 || versions[1] < 1 || versions[1] > 2))
        return "its header names a file format this SQLite does not write";
    return std::nullopt;
}

// Makes new and removed names in the folder survive a power cut. It is best effort: failures are
// not reported. An empty path, as a bare file name's parent gives, means the current folder.
void syncDirectory(const fs::path& dir) {
    int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

bool moveNoReplace(const fs::path& from, const fs::path& to, std::string& why) {
    // link fails if the target name exists, so checking and claiming the name are one step, which
    // a plain rename would not give. If the old name then cannot be removed, the new one is taken
    // away again and the file stays where it was.
    if (::link(from.c_str(), to.c_str()) == 0) {
        if (::unlink(from.c_str()) == 0) return true;
        why = errnoText(errno);
        ::unlink(to.c_str());
        return false;
    }
    if (errno == EEXIST) {
        // moveAside compares this exact text to decide whether to try another number, so the
        // wording must match there.
        why = "file exists";
        return false;
    }
    // File systems without hard links: check, then rename.
    std::error_code ec;
    if (fs::exists(to, ec) || ec) {
        why = ec ? ec.message() : "file exists";
        return false;
    }
    fs::rename(from, to, ec);
    if (ec) why = ec.message();
    return !ec;
}

// Picks the first number free for the file and all its companions. If prefs.sqlite3.damaged-1-wal
// exists, number 1 is skipped and the log becomes prefs.sqlite3.damaged-2-wal, so the set still
// matches by name. Returns the file's new path, or nullopt with `why` set.
std::optional<fs::path> moveAside(const fs::path& path, std::string& why) {
    static constexpr const char* kCompanions[] = {"-wal", "-shm", "-journal", "-id"};
    for (int n = 1; n < 10000; ++n) {
        fs::path target = withSuffix(path, (".damaged-" + std::to_string(n)).c_str());
        std::error_code ec;
        bool taken = fs::exists(target, ec);
        for (const char* suffix : kCompanions)
            taken = taken || fs::exists(withSuffix(target, suffix), ec);
        if (taken) continue;
        // Companions first: a -wal left beside a new empty file would be replayed into it.
        for (const char* suffix : kCompanions) {
            fs::path from = withSuffix(path, suffix);
            if (!fs::exists(from, ec)) continue;
            if (!moveNoReplace(from, withSuffix(target, suffix), why)) {
                why = "could not move " + shown(from) + ": " + why;
                return std::nullopt;
            }
        }
        if (!moveNoReplace(path, target, why)) {
            // The name was taken after the check above, so the next number is tried.
            if (why == "file exists") continue;
            why = "could not move it: " + why;
            return std::nullopt;
        }
        // Reached only once every move has succeeded, so one sync covers them all.
        syncDirectory(path.parent_path());
        return target;
    }
    why = "no free name to move it to";
    return std::nullopt;
}

} // namespace village
