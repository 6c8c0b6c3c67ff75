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
    // A missing opener leaves the link unopened; the game goes on, and says so.
    if (posix_spawnp(&pid, opener_.c_str(), nullptr, nullptr, argv, environ) == 0)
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
