#include "app/system_platform.h"

#include <cerrno>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace village {

SystemPlatform::~SystemPlatform() {
    reap(false);
}

void SystemPlatform::openUrl(std::string_view url) {
    reap(false);
    std::string link(url);
    char* argv[] = {opener_.data(), link.data(), nullptr};
    pid_t pid = 0;
    // A missing opener leaves the link unopened; the game goes on as on a machine without one.
    if (posix_spawnp(&pid, opener_.c_str(), nullptr, nullptr, argv, environ) == 0)
        children_.push_back(pid);
}

void SystemPlatform::waitForOpeners() {
    reap(true);
}

void SystemPlatform::reap(bool wait) {
    std::erase_if(children_, [wait](pid_t pid) {
        int status = 0;
        pid_t r;
        do {
            r = waitpid(pid, &status, wait ? 0 : WNOHANG);
        } while (r < 0 && errno == EINTR);
        return r != 0; // ended, or not ours any more
    });
}

} // namespace village
