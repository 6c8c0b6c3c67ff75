#include "app/system_platform.h"

#include <cerrno>
#include <csignal>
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
    // The browser starts with no signal held back: the game holds Ctrl+C and the like for its
    // own loop, and a child would keep that mask.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK);
    // A missing opener leaves the link unopened; the game goes on, and says so.
    const int failed = posix_spawnp(&pid, opener_.c_str(), nullptr, &attr, argv, environ);
    posix_spawnattr_destroy(&attr);
    if (failed == 0)
        children_.push_back({pid, link});
    else
        unopened(link);
}

void SystemPlatform::unopened(const std::string& url) {
    notice_ = "No web browser could be opened for " + url;
}

std::optional<std::string> SystemPlatform::takeNotice() {
    reap(false);
    std::optional<std::string> n = std::move(notice_);
    notice_.reset();
    return n;
}

void SystemPlatform::waitForOpeners() {
    reap(true);
}

void SystemPlatform::reap(bool wait) {
    std::erase_if(children_, [&](const Opener& o) {
        int status = 0;
        pid_t r;
        do {
            r = waitpid(o.pid, &status, wait ? 0 : WNOHANG);
        } while (r < 0 && errno == EINTR);
        if (r == o.pid && !(WIFEXITED(status) && WEXITSTATUS(status) == 0)) unopened(o.url);
        return r != 0; // ended, or not ours any more
    });
}

} // namespace village
