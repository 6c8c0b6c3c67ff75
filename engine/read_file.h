#pragma once
// A whole file as bytes, for the text formats the game reads (scenes, scenarios, sound data).
// Only a regular file of a size a real one could have: a folder, a fifo or a device (/dev/zero)
// is refused at once, never waited on or read without end.

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace village {

// A hundred times the largest file the game ships.
constexpr std::uint64_t kMaxReadFileBytes = 16ull << 20;

// nullopt when the file cannot be used, with `why` (when given) saying what it is instead.
inline std::optional<std::string> readWholeFile(const std::filesystem::path& path,
                                                std::string* why = nullptr,
                                                std::uint64_t maxBytes = kMaxReadFileBytes) {
    auto refuse = [&](std::string reason) -> std::optional<std::string> {
        if (why) *why = std::move(reason);
        return std::nullopt;
    };
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return refuse(std::error_code(errno, std::generic_category()).message());
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return refuse(std::error_code(errno, std::generic_category()).message());
    if (S_ISDIR(st.st_mode)) return refuse("it is a folder, not a file");
    if (!S_ISREG(st.st_mode)) return refuse("it is not a regular file");
    const auto tooLarge = [&] {
        return refuse("it is larger than such a file can be (at most " +
                      std::to_string(maxBytes >> 20) + " MiB)");
    };
    if (static_cast<std::uint64_t>(st.st_size) > maxBytes) return tooLarge();
    std::string bytes;
    bytes.resize(static_cast<std::size_t>(st.st_size));
    std::size_t got = 0;
    for (;;) {
        if (got == bytes.size()) bytes.resize(bytes.size() + 4096); // it may have grown
        const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return refuse(std::error_code(errno, std::generic_category()).message());
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
        if (got > maxBytes) return tooLarge();
    }
    bytes.resize(got);
    return bytes;
}

} // namespace village
