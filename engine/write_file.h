#pragma once
// A whole file written through a temporary beside it: after a crash or a full disk the file is
// there whole, as before, or not at all, never cut short.

#include <filesystem>
#include <fstream>
#include <span>
#include <system_error>

namespace village {

// False when it could not be written; the temporary is removed and an earlier file stays.
inline bool writeWhole(const std::filesystem::path& path, std::span<const unsigned char> bytes) {
    std::filesystem::path temp = path;
    temp += ".part";
    std::error_code ec;
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
        if (!out.flush()) {
            out.close();
            std::filesystem::remove(temp, ec);
            return false;
        }
    }
    std::filesystem::rename(temp, path, ec);
    if (!ec) return true;
    std::filesystem::remove(temp, ec); // its own error: the write failed all the same
    return false;
}

} // namespace village
