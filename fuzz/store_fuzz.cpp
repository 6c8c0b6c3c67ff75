// Any bytes as a preference store on disk: the first four bytes give the length of the main
// file, the rest after it is its -wal. Opened as `village prefs list` opens it (read only) and
// as the game does (which may put it aside), then read, written and committed.

#include "engine/store/sqlite_store.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

const fs::path& folder() {
    static const fs::path dir = [] {
        std::string pattern = (fs::temp_directory_path() / "village-store-fuzz-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) std::abort();
        return fs::path(pattern);
    }();
    return dir;
}

void write(const fs::path& p, const std::uint8_t* data, std::size_t size) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace village;
    if (size < 4) return 0;
    std::size_t mainSize = data[0] | data[1] << 8 | data[2] << 16 | std::size_t(data[3]) << 24;
    data += 4;
    size -= 4;
    if (mainSize > size) mainSize = size;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder(), ec)) fs::remove_all(e.path(), ec);
    const fs::path path = folder() / "prefs.sqlite3";
    write(path, data, mainSize);
    if (size > mainSize) write(fs::path(path) += "-wal", data + mainSize, size - mainSize);

    OpenOptions lookOnly;
    lookOnly.readOnly = true;
    lookOnly.openWait = std::chrono::milliseconds(0);
    for (const OpenOptions& options : {lookOnly, OpenOptions{}}) {
        OpenResult r = openStore(path, options);
        for (const PrefEntry& e : r.store->entries()) {
            (void)r.store->getInt(e.key);
            (void)r.store->getString(e.key);
        }
        r.store->setInt("IntPir", 2);
        r.store->setString("SvYourName", "Ali");
        r.store->erase("IntBaba");
        r.store->commit();
        r.store->clear();
        r.store->commitBeforeQuit();
    }
    return 0;
}
