/*
 * Starts xdg-open as a child process for each accepted link and keeps its pid, so that finished
 * openers are collected at the next link and the rest in the destructor, which waits for them.
 */
#include "desktop/platform.h"

#include <spawn.h>
#include <string>
#include <sys/wait.h>

extern char** environ;

namespace village {

bool isWebLink(std::string_view url) {
    const bool scheme = url.starts_with("http://") || url.starts_with("https://");
    for (char c : url)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return false;
    return scheme && url.size() > 8;
}

void DesktopPlatform::openUrl(std::string_view url) {
    if (!isWebLink(url)) return;
    std::string arg(url);
    char prog[] = "xdg-open";
    char* argv[] = {prog, arg.data(), nullptr};
    pid_t pid = 0;
    reap(false);
    // The game does not wait for the browser; the opener is reaped later.
    if (posix_spawnp(&pid, prog, nullptr, nullptr, argv, environ) == 0) openers_.push_back(pid);
}

void DesktopPlatform::reap(bool wait) {
    std::erase_if(openers_, [&](int pid) {
        int status = 0;
        // 0 means still running under WNOHANG; a collected child and a failed call (-1) both leave
        // the list.
        return waitpid(pid, &status, wait ? 0 : WNOHANG) != 0;
    });
}

DesktopPlatform::~DesktopPlatform() {
    reap(true);
}

} // namespace village
