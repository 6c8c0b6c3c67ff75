/*
 * Ties SQLite's write-ahead log to the store it belongs to, by reading log headers as bytes and
 * keeping the salts of known generations in PATH-id. On the writing side, SQLite goes through the
 * VFS registered by storeVfsName, where shimWrite passes a log header to recordGeneration, which
 * updates PATH-id before the header reaches the disk. On the checking side, foreignLog weighs the
 * log's header against PATH-id and the main file, and putLogAside renames a log away.
 * readStoreImage is separate: it folds the log into a copy of the main file in memory. What these
 * paths share lives on disk, so the order of writes and reads is what keeps them in agreement.
 */
#include "engine/store/store_log.h"

#include "engine/store/sqlite_store.h"
#include "engine/store/store_file.h"

#include <sqlite3.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace village {

namespace fs = std::filesystem;

namespace {

constexpr std::uint32_t kLogMagic = 0x377f0682; // the low bit says how the checksums read words
constexpr std::uint32_t kLogVersion = 3007000;
constexpr std::size_t kLogHeaderBytes = 32;
// Page number, database size after a commit (0 in other frames), two salts and two checksums, four
// bytes each; the page's bytes follow.
constexpr std::size_t kFrameHeaderBytes = 24;

std::uint32_t be32(const unsigned char* p) {
    // The casts come before the shifts because a byte of 0x80 or more, promoted to int and shifted
    // by 24, would run into the sign bit.
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}
std::uint32_t le32(const unsigned char* p) {
    return std::uint32_t(p[3]) << 24 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0];
}
void putBe32(unsigned char* p, std::uint32_t v) {
    p[0] = static_cast<unsigned char>(v >> 24);
    p[1] = static_cast<unsigned char>(v >> 16);
    p[2] = static_cast<unsigned char>(v >> 8);
    p[3] = static_cast<unsigned char>(v);
}

// SQLite's log checksum: pairs of 32-bit words summed into two running sums.
void logSum(bool bigEndian, const unsigned char* a, std::size_t n, std::uint32_t& s1,
            std::uint32_t& s2) {
    // The sums come in from the caller and go back out, so a checksum can run on over several
    // pieces. From zero, the words 1 and 2 give s1 = 1 and s2 = 3; then 3 and 4 give s1 = 7 and s2
    // = 14. Sums wrap at 32 bits, and a tail shorter than 8 bytes is left out.
    for (std::size_t i = 0; i + 8 <= n; i += 8) {
        const std::uint32_t x0 = bigEndian ? be32(a + i) : le32(a + i);
        const std::uint32_t x1 = bigEndian ? be32(a + i + 4) : le32(a + i + 4);
        s1 += x0 + s2;
        s2 += x1 + s1;
    }
}

fs::path withSuffix(const fs::path& p, const char* suffix) {
    fs::path out = p;
    // Appends to the file name itself; the /= operator would make the suffix a new path component.
    out += suffix;
    return out;
}

std::string errnoText(int e) {
    return std::error_code(e, std::generic_category()).message();
}

// Opens for reading without ever waiting (a fifo) and only a regular file.
int openRegular(const fs::path& p, int& err) {
    int fd = ::open(p.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        err = errno;
        return -1;
    }
    struct stat st {};
    // Asks the open descriptor, not the path, so the file that was checked is the one that gets
    // read even if the name changes meanwhile.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        err = EINVAL;
        return -1;
    }
    return fd;
}

// Stops early at the end of the file or on an error and cuts `out` to the bytes it got, so the
// size of `out` tells how much was read. pread leaves the descriptor's own position alone.
bool readAll(int fd, std::uint64_t size, std::string& out) {
    out.resize(size);
    std::uint64_t got = 0;
    while (got < size) {
        const ssize_t n = ::pread(fd, out.data() + got, size - got, static_cast<off_t>(got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<std::uint64_t>(n);
    }
    out.resize(got);
    return true;
}

// PATH-id: two slots of 64 bytes, each "VLGID\1\0\0", sequence, store, flags, current salts,
// previous salts, checksum (big-endian). A change is written over the older slot and synced:
// one small write, no new file, and a write cut short by a power loss leaves the other slot.
constexpr unsigned char kIdMagic[8] = {'V', 'L', 'G', 'I', 'D', 1, 0, 0};
// The magic plus eight 32-bit words make 40 bytes. The other 24 bytes of a slot are zero and
// outside the checksum.
constexpr std::size_t kIdRecord = 8 + 4 * 8;
constexpr std::size_t kIdSlot = 64;

// FNV-1a over the bytes given. It is there to notice a slot that was only partly written.
std::uint32_t idChecksum(const unsigned char* b, std::size_t n) {
    std::uint32_t h = 2166136261u;
    for (std::size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 16777619u;
    return h;
}

struct Slot {
    std::uint32_t sequence = 0;
    StoreIdentity id;
};

// The caller must have at least kIdRecord bytes at `b`. A slot of zeros fails on the magic, so the
// unused half of a new PATH-id counts as no slot.
std::optional<Slot> parseSlot(const unsigned char* b) {
    if (std::memcmp(b, kIdMagic, 8) != 0 || idChecksum(b, kIdRecord - 4) != be32(b + kIdRecord - 4))
        return std::nullopt;
    Slot s;
    s.sequence = be32(b + 8);
    s.id.store = be32(b + 12);
    const std::uint32_t flags = be32(b + 16);
    s.id.hasCurrent = (flags & 1) != 0;
    s.id.hasPrevious = (flags & 2) != 0;
    s.id.current1 = be32(b + 20);
    s.id.current2 = be32(b + 24);
    s.id.previous1 = be32(b + 28);
    s.id.previous2 = be32(b + 32);
    return s;
}

void putSlot(unsigned char* b, std::uint32_t sequence, const StoreIdentity& id) {
    // Clears the whole slot first, so the padding that goes to disk holds zeros and not leftover
    // memory.
    std::memset(b, 0, kIdSlot);
    std::memcpy(b, kIdMagic, 8);
    putBe32(b + 8, sequence);
    putBe32(b + 12, id.store);
    putBe32(b + 16, (id.hasCurrent ? 1u : 0u) | (id.hasPrevious ? 2u : 0u));
    putBe32(b + 20, id.current1);
    putBe32(b + 24, id.current2);
    putBe32(b + 28, id.previous1);
    putBe32(b + 32, id.previous2);
    // Must come last: it covers the 36 bytes before it, sequence and flags included.
    putBe32(b + kIdRecord - 4, idChecksum(b, kIdRecord - 4));
}

// The newer of the two slots that are whole, and which slot it is.
std::optional<std::pair<Slot, int>> latestSlot(const unsigned char* b, std::size_t size) {
    std::optional<std::pair<Slot, int>> best;
    for (int i = 0; i < 2; ++i) {
        // A short file can still give its first slot: slot 0 needs 40 bytes, slot 1 needs 64 + 40
        // = 104.
        if (size < static_cast<std::size_t>(i) * kIdSlot + kIdRecord) break;
        std::optional<Slot> s = parseSlot(b + static_cast<std::size_t>(i) * kIdSlot);
        if (!s) continue;
        // The signed difference keeps the order right when the sequence wraps: 0 against
        // 0xFFFFFFFF gives 1, so 0 is the newer. With equal numbers slot 0 stays.
        if (!best || static_cast<std::int32_t>(s->sequence - best->first.sequence) > 0)
            best = std::pair{*s, i};
    }
    return best;
}

} // namespace

std::optional<LogHeader> parseLogHeader(const unsigned char* b, std::size_t size) {
    if (size < kLogHeaderBytes) return std::nullopt;
    const std::uint32_t magic = be32(b);
    // Masking the low bit accepts both byte orders of the checksum; the header's own fields are
    // big-endian either way.
    if ((magic & ~1u) != kLogMagic || be32(b + 4) != kLogVersion) return std::nullopt;
    LogHeader h;
    h.pageSize = be32(b + 8);
    // Page sizes are powers of two; a power of two has one bit set, so v & (v - 1) is 0 for 4096
    // but 4096 for 5000. The bound also keeps later frame arithmetic small.
    if (h.pageSize < 512 || h.pageSize > 65536 || (h.pageSize & (h.pageSize - 1)) != 0)
        return std::nullopt;
    std::uint32_t s1 = 0, s2 = 0;
    // The header's checksum starts from zero and covers the six words before it.
    logSum((magic & 1) != 0, b, 24, s1, s2);
    if (s1 != be32(b + 24) || s2 != be32(b + 28)) return std::nullopt;
    h.checkpoint = be32(b + 12);
    h.salt1 = be32(b + 16);
    h.salt2 = be32(b + 20);
    return h;
}

std::optional<LogHeader> readLogHeader(const fs::path& wal) {
    int err = 0;
    const int fd = openRegular(wal, err);
    if (fd < 0) return std::nullopt;
    unsigned char b[kLogHeaderBytes];
    const ssize_t n = ::pread(fd, b, sizeof b, 0);
    ::close(fd);
    if (n != static_cast<ssize_t>(sizeof b)) return std::nullopt;
    return parseLogHeader(b, sizeof b);
}

fs::path identityPath(const fs::path& store) {
    return withSuffix(store, "-id");
}

std::optional<StoreIdentity> readIdentity(const fs::path& store) {
    int err = 0;
    const int fd = openRegular(identityPath(store), err);
    if (fd < 0) return std::nullopt;
    unsigned char b[2 * kIdSlot] = {};
    const ssize_t n = ::pread(fd, b, sizeof b, 0);
    ::close(fd);
    if (n <= 0) return std::nullopt;
    // Passes on the length really read, so a truncated PATH-id is judged by the slots it still
    // holds whole.
    auto latest = latestSlot(b, static_cast<std::size_t>(n));
    if (!latest) return std::nullopt;
    return latest->first.id;
}

bool writeIdentity(const fs::path& store, const StoreIdentity& id) {
    const fs::path target = identityPath(store);
    // No O_CREAT here: this branch only updates a file that is already there. O_NOFOLLOW refuses a
    // symbolic link at that name, and the code then goes on to make a new file.
    int fd = ::open(target.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
        struct stat st {};
        unsigned char b[2 * kIdSlot] = {};
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
            ::pread(fd, b, sizeof b, 0) != static_cast<ssize_t>(sizeof b)) {
            ::close(fd);
            fd = -1; // not ours as it should be: made anew below
        } else {
            auto latest = latestSlot(b, sizeof b);
            const std::uint32_t sequence = latest ? latest->first.sequence + 1 : 1;
            // Writes over the older slot, so the newest good one survives a failed write. With
            // sequence 7 in slot 0 and 6 in slot 1, the new record gets 8 and goes to slot 1. If
            // neither slot is whole, it starts again with sequence 1 in slot 0.
            const int slot = latest ? 1 - latest->second : 0;
            unsigned char record[kIdSlot];
            putSlot(record, sequence, id);
            // Both slots already exist in the file, so its size does not change and syncing the
            // data is enough. A failure here is returned as it is, without trying the rename path.
            bool ok = ::pwrite(fd, record, kIdSlot, static_cast<off_t>(slot) * kIdSlot) ==
                          static_cast<ssize_t>(kIdSlot) &&
                      ::fdatasync(fd) == 0;
            // close() stands first so that it runs even when the write failed.
            ok = ::close(fd) == 0 && ok;
            return ok;
        }
    }
    // A new file, whole or not at all: written beside and renamed into place. One temporary
    // name per process, so two openers never share a half-written file.
    unsigned char b[2 * kIdSlot] = {};
    // Only slot 0 is filled; slot 1 stays zero and becomes the target of the next update.
    putSlot(b, 1, id);
    const fs::path temp = withSuffix(target, ("." + std::to_string(::getpid())).c_str());
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) return false;
    // The data is synced before the rename, or a power loss could leave the final name on a file
    // whose contents never arrived.
    bool ok = ::write(fd, b, sizeof b) == static_cast<ssize_t>(sizeof b) && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    if (ok) ok = ::rename(temp.c_str(), target.c_str()) == 0;
    if (!ok) {
        ::unlink(temp.c_str());
        return false;
    }
    // The rename is a change to the directory, so the directory needs its own sync to make the new
    // name last.
    syncDirectory(store.parent_path());
    return true;
}

std::uint32_t mainFileIdentity(int fd) {
    unsigned char b[100];
    if (::pread(fd, b, sizeof b, 0) != static_cast<ssize_t>(sizeof b)) return 0;
    // Sixteen bytes, so the zero that ends SQLite's header string is compared too.
    if (std::memcmp(b, "SQLite format 3", 16) != 0) return 0;
    // Offset 60 holds user_version, big-endian. It is read from the main file alone, so a value
    // that is still only in the log is not seen here.
    const std::uint32_t v = be32(b + 60);
    // Takes a value only with the mark set and the sign bit clear: 0x40000005 is an identity,
    // while a plain version number such as 3 gives 0.
    return (v & kIdentityMark) != 0 && (v & 0x80000000u) == 0 ? v : 0;
}

std::optional<std::string> foreignLog(const fs::path& store, int mainFd) {
    const std::optional<LogHeader> log = readLogHeader(withSuffix(store, "-wal"));
    if (!log) return std::nullopt; // nothing SQLite would play back
    const std::optional<StoreIdentity> id = readIdentity(store);
    // 0 means the main file names no identity; the first two tests are then skipped and only the
    // salts can speak against the log.
    const std::uint32_t mine = mainFileIdentity(mainFd);
    if (mine != 0 && !id) return "nothing beside the store says the log is its own";
    // A PATH-id whose store is 0 does not know its owner, so it cannot contradict the main file;
    // the salts below still decide.
    if (mine != 0 && id->store != 0 && id->store != mine) return "it is another store's log";
    if (id && !id->knows(*log)) return "the log is not this store's";
    return std::nullopt; // a store of the earlier format without PATH-id: taken as its own
}

std::optional<fs::path> putLogAside(const fs::path& store, std::string& why) {
    const fs::path wal = withSuffix(store, "-wal");
    for (int n = 1; n < 10000; ++n) {
        const fs::path target = withSuffix(wal, (".foreign-" + std::to_string(n)).c_str());
        std::error_code ec;
        // Only saves a pointless attempt. If another file takes the name after this look,
        // moveNoReplace refuses and the loop tries the next number.
        if (fs::exists(target, ec)) continue;
        if (!moveNoReplace(wal, target, why)) {
            // This compares text, so it depends on the exact words moveNoReplace puts in `why`; if
            // they change there, a taken name would end the search.
            if (why == "file exists") continue;
            return std::nullopt;
        }
        // The shared-memory index only describes the log that left; SQLite makes a new one.
        ::unlink(withSuffix(store, "-shm").c_str());
        syncDirectory(store.parent_path());
        return target;
    }
    why = "no free name to move it to";
    return std::nullopt;
}

std::optional<std::string> readStoreImage(int mainFd, const fs::path& store, bool withLog,
                                          std::string& why, bool& again) {
    again = false;
    struct stat st {};
    if (::fstat(mainFd, &st) != 0) {
        why = errnoText(errno);
        return std::nullopt;
    }
    // Checked before anything is read, since readAll allocates the whole size at once.
    if (static_cast<std::uint64_t>(st.st_size) > kMaxStoreFileBytes) {
        why = "it is larger than a store can be (" + std::to_string(st.st_size) +
              " bytes, at most " + std::to_string(kMaxStoreFileBytes) + ")";
        return std::nullopt;
    }
    const fs::path walPath = withSuffix(store, "-wal");
    // The order is log header, main file, then the whole log. If a checkpoint moves pages to the
    // main file and the log then restarts during the read, the salts no longer match, and the
    // mixed result is dropped instead of returned.
    std::optional<LogHeader> before = withLog ? readLogHeader(walPath) : std::nullopt;
    std::string image;
    readAll(mainFd, static_cast<std::uint64_t>(st.st_size), image);
    // Without a valid header SQLite would treat the log as empty, so the main file alone is the
    // store.
    if (!before) withLog = false;
    std::string wal;
    if (withLog) {
        int err = 0;
        const int fd = openRegular(walPath, err);
        if (fd < 0) {
            again = true; // it was there a moment ago: a checkpoint took it
            return std::nullopt;
        }
        struct stat ws {};
        ::fstat(fd, &ws);
        if (static_cast<std::uint64_t>(ws.st_size) > kMaxStoreFileBytes) {
            ::close(fd);
            why = "its -wal is larger than a store's log can be";
            return std::nullopt;
        }
        readAll(fd, static_cast<std::uint64_t>(ws.st_size), wal);
        ::close(fd);
        const auto* w = reinterpret_cast<const unsigned char*>(wal.data());
        std::optional<LogHeader> after = parseLogHeader(w, wal.size());
        // Parsed again from the bytes just read, because the file may have been cut or restarted
        // since the first look.
        if (!after || !after->sameGeneration(before->salt1, before->salt2)) {
            again = true; // the log started over while the main file was read
            return std::nullopt;
        }
        const std::uint32_t page = after->pageSize;
        // A main file too short for a header has no page size to compare; its pages can then all
        // come from the log.
        if (image.size() >= 100) {
            const auto* m = reinterpret_cast<const unsigned char*>(image.data());
            std::uint32_t mainPage = std::uint32_t(m[16]) << 8 | m[17];
            // The field has 16 bits and cannot hold 65536, so SQLite's format writes 1 for it.
            if (mainPage == 1) mainPage = 65536;
            if (mainPage != page) {
                why = "its -wal has another page size than the store";
                return std::nullopt;
            }
        }
        // The frames of the log's last whole transaction, as SQLite finds them.
        const bool bigEndian = (be32(w) & 1) != 0;
        // The sums go on from the header's checksum through frame after frame, so a frame counts
        // only if all before it were intact.
        std::uint32_t s1 = be32(w + 24), s2 = be32(w + 28);
        std::map<std::uint32_t, std::size_t> pending, committed;
        std::uint32_t pages = 0;
        // Only frames that fit whole are looked at. With pages of 4096 bytes a frame takes 4120,
        // so they start at 32, 4152, 8272 and so on.
        for (std::size_t at = kLogHeaderBytes; at + kFrameHeaderBytes + page <= wal.size();
             at += kFrameHeaderBytes + page) {
            const unsigned char* f = w + at;
            const std::uint32_t pgno = be32(f);
            // A restarted log is written over from the front, so old frames can remain behind the
            // new ones; their salts differ, and reading ends there.
            if (pgno == 0 || be32(f + 8) != after->salt1 || be32(f + 12) != after->salt2) break;
            // The checksum covers the page number and commit size, then the page; the salts and
            // the checksum itself are left out.
            logSum(bigEndian, f, 8, s1, s2);
            logSum(bigEndian, f + kFrameHeaderBytes, page, s1, s2);
            if (s1 != be32(f + 16) || s2 != be32(f + 20)) break;
            pending[pgno] = at + kFrameHeaderBytes;
            // A nonzero size marks a commit, and only then do the pending pages count. For frames
            // of page 2, page 3, page 2 with a commit, then page 4 without one, page 2 comes from
            // the third frame, page 3 from the second, and page 4 is dropped.
            if (const std::uint32_t size = be32(f + 4); size != 0) {
                for (const auto& [p, off] : pending) committed[p] = off;
                pending.clear();
                pages = size;
            }
        }
        if (pages != 0) {
            // The last commit's page count sets the size, so the image may grow or shrink from
            // what the main file had.
            image.resize(static_cast<std::size_t>(pages) * page, '\0');
            for (const auto& [p, off] : committed) {
                // A page logged by an earlier transaction may lie past the end if a later one
                // shrank the database; copying it would write outside the image.
                if (p > pages) continue;
                std::memcpy(image.data() + static_cast<std::size_t>(p - 1) * page, wal.data() + off,
                            page);
            }
        }
    }
    // Read as a store without a log: SQLite in memory must not look for one.
    if (image.size() >= 100) image[18] = image[19] = 1;
    return image;
}

// ---- the layer that records each log generation before its header is written -------------

namespace {

// SQLite allocates szOsFile bytes per open file: this struct first, the real file system's own
// object right behind it. `base` must stay the first member, since SQLite's pointer is cast
// straight to ShimFile.
struct ShimFile {
    sqlite3_file base;
    const char* path; // the -wal's name, valid until the file is closed (SQLite's promise)
    bool isLog;
    sqlite3_file* real() { return reinterpret_cast<sqlite3_file*>(this + 1); }
};
// Keeps the real object behind the struct aligned to 8 bytes.
static_assert(sizeof(ShimFile) % 8 == 0);

ShimFile* shim(sqlite3_file* f) {
    return reinterpret_cast<ShimFile*>(f);
}
const sqlite3_io_methods* realMethods(sqlite3_file* f) {
    return shim(f)->real()->pMethods;
}

// A new generation of the log: PATH-id learns its salts, durably, before the log shows them.
bool recordGeneration(const char* walPath, const void* data, int amount) {
    const auto h =
        parseLogHeader(static_cast<const unsigned char*>(data), static_cast<std::size_t>(amount));
    // Bytes that are not a valid header start no generation, so the write may go on.
    if (!h) return true;
    std::string wal(walPath);
    if (wal.size() < 4 || wal.compare(wal.size() - 4, 4, "-wal") != 0) return true;
    const fs::path store(wal.substr(0, wal.size() - 4));
    StoreIdentity id = readIdentity(store).value_or(StoreIdentity{});
    // The same header written again must not shift the salts, or current would be copied over
    // previous and the older generation forgotten.
    if (id.hasCurrent && h->sameGeneration(id.current1, id.current2)) return true;
    // The old generation stays known because a crash may come after PATH-id is synced but before
    // the new header is written; the -wal then still carries the old salts. With current (5, 9)
    // and a new header (6, 2), previous becomes (5, 9).
    if (id.hasCurrent) {
        id.hasPrevious = true;
        id.previous1 = id.current1;
        id.previous2 = id.current2;
    }
    id.hasCurrent = true;
    id.current1 = h->salt1;
    id.current2 = h->salt2;
    // Keeps the store's identity as read, or 0 if there was no readable PATH-id. A false result
    // makes shimWrite fail the header write.
    return writeIdentity(store, id);
}

int shimClose(sqlite3_file* f) {
    const sqlite3_io_methods* m = realMethods(f);
    return m ? m->xClose(shim(f)->real()) : SQLITE_OK;
}
int shimRead(sqlite3_file* f, void* b, int n, sqlite3_int64 o) {
    return realMethods(f)->xRead(shim(f)->real(), b, n, o);
}
int shimWrite(sqlite3_file* f, const void* b, int n, sqlite3_int64 o) {
    // The log header sits at offset 0, so frame writes go straight through. If the salts cannot be
    // recorded, SQLite gets an I/O error and the header is never written, which keeps an unknown
    // generation off the disk.
    if (shim(f)->isLog && o == 0 && n >= static_cast<int>(kLogHeaderBytes) &&
        !recordGeneration(shim(f)->path, b, n))
        return SQLITE_IOERR_WRITE;
    return realMethods(f)->xWrite(shim(f)->real(), b, n, o);
}
int shimTruncate(sqlite3_file* f, sqlite3_int64 s) {
    return realMethods(f)->xTruncate(shim(f)->real(), s);
}
int shimSync(sqlite3_file* f, int flags) {
    return realMethods(f)->xSync(shim(f)->real(), flags);
}
int shimFileSize(sqlite3_file* f, sqlite3_int64* s) {
    return realMethods(f)->xFileSize(shim(f)->real(), s);
}
int shimLock(sqlite3_file* f, int l) {
    return realMethods(f)->xLock(shim(f)->real(), l);
}
int shimUnlock(sqlite3_file* f, int l) {
    return realMethods(f)->xUnlock(shim(f)->real(), l);
}
int shimCheckReserved(sqlite3_file* f, int* r) {
    return realMethods(f)->xCheckReservedLock(shim(f)->real(), r);
}
int shimFileControl(sqlite3_file* f, int op, void* arg) {
    return realMethods(f)->xFileControl(shim(f)->real(), op, arg);
}
int shimSectorSize(sqlite3_file* f) {
    return realMethods(f)->xSectorSize(shim(f)->real());
}
int shimDeviceCharacteristics(sqlite3_file* f) {
    return realMethods(f)->xDeviceCharacteristics(shim(f)->real());
}
int shimShmMap(sqlite3_file* f, int i, int sz, int ext, void volatile** p) {
    return realMethods(f)->xShmMap(shim(f)->real(), i, sz, ext, p);
}
int shimShmLock(sqlite3_file* f, int off, int n, int flags) {
    return realMethods(f)->xShmLock(shim(f)->real(), off, n, flags);
}
void shimShmBarrier(sqlite3_file* f) {
    realMethods(f)->xShmBarrier(shim(f)->real());
}
int shimShmUnmap(sqlite3_file* f, int del) {
    return realMethods(f)->xShmUnmap(shim(f)->real(), del);
}
int shimFetch(sqlite3_file* f, sqlite3_int64 o, int n, void** p) {
    return realMethods(f)->xFetch(shim(f)->real(), o, n, p);
}
int shimUnfetch(sqlite3_file* f, sqlite3_int64 o, void* p) {
    return realMethods(f)->xUnfetch(shim(f)->real(), o, p);
}

// Version 3 tells SQLite that the shared-memory calls and xFetch and xUnfetch are present. They
// forward without a check, so the real file system must offer them too.
constexpr sqlite3_io_methods kShimMethods = {
    3,
    shimClose,
    shimRead,
    shimWrite,
    shimTruncate,
    shimSync,
    shimFileSize,
    shimLock,
    shimUnlock,
    shimCheckReserved,
    shimFileControl,
    shimSectorSize,
    shimDeviceCharacteristics,
    shimShmMap,
    shimShmLock,
    shimShmBarrier,
    shimShmUnmap,
    shimFetch,
    shimUnfetch,
};

sqlite3_vfs* realVfs(sqlite3_vfs* v) {
    return static_cast<sqlite3_vfs*>(v->pAppData);
}

int shimOpen(sqlite3_vfs* v, const char* name, sqlite3_file* f, int flags, int* outFlags) {
    ShimFile* s = shim(f);
    // SQLite calls xClose after xOpen only if pMethods is set, so it is null until the real open
    // has shown that there is something to close.
    s->base.pMethods = nullptr;
    s->path = name;
    // SQLite passes a null name for temporary files; those are never treated as a log, so
    // recordGeneration always has a path.
    s->isLog = name && (flags & SQLITE_OPEN_WAL) != 0;
    // The real file system gets its own sqlite3_vfs, not the wrapper, because it may keep its own
    // data in pAppData.
    const int rc = realVfs(v)->xOpen(realVfs(v), name, s->real(), flags, outFlags);
    // Follows the real object's methods, not rc: an open that failed may still have set them and
    // then needs its xClose.
    if (s->real()->pMethods) s->base.pMethods = &kShimMethods;
    return rc;
}
int shimDelete(sqlite3_vfs* v, const char* name, int sync) {
    return realVfs(v)->xDelete(realVfs(v), name, sync);
}
int shimAccess(sqlite3_vfs* v, const char* name, int flags, int* out) {
    return realVfs(v)->xAccess(realVfs(v), name, flags, out);
}
int shimFullPathname(sqlite3_vfs* v, const char* name, int n, char* out) {
    return realVfs(v)->xFullPathname(realVfs(v), name, n, out);
}

} // namespace

const char* storeVfsName() {
    static constexpr const char* kName = "village-store";
    static std::once_flag once;
    std::call_once(once, [] {
        // A null name asks for SQLite's default file system. The copy below takes over all its
        // entries, so those not replaced here run the real functions directly.
        sqlite3_vfs* real = sqlite3_vfs_find(nullptr);
        // Kept for the process, as SQLite's registry of file systems asks.
        static sqlite3_vfs vfs = *real;
        vfs.pNext = nullptr;
        vfs.zName = kName;
        vfs.pAppData = real;
        // Room for both objects in one allocation; with only the real size, the real file's state
        // would run past the end.
        vfs.szOsFile = static_cast<int>(sizeof(ShimFile)) + real->szOsFile;
        vfs.xOpen = shimOpen;
        vfs.xDelete = shimDelete;
        vfs.xAccess = shimAccess;
        vfs.xFullPathname = shimFullPathname;
        // The 0 leaves the default file system as it was: only a connection opened with this name
        // records its log generations.
        sqlite3_vfs_register(&vfs, 0);
    });
    return kName;
}

} // namespace village
