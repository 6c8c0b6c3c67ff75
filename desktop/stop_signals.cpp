#include "desktop/stop_signals.h"

#include <csignal>
#include <pthread.h>
#include <sys/signalfd.h>
#include <unistd.h>

namespace village {

namespace {

sigset_t stopping() {
    sigset_t s;
    sigemptyset(&s);
    sigaddset(&s, SIGINT);
    sigaddset(&s, SIGTERM);
    sigaddset(&s, SIGHUP);
    return s;
}

} // namespace

StopSignals::StopSignals() {
    const sigset_t s = stopping();
    if (pthread_sigmask(SIG_BLOCK, &s, &before_) != 0) return;
    fd_ = signalfd(-1, &s, SFD_NONBLOCK | SFD_CLOEXEC);
    // Nowhere to read them: they end the game as they would without it.
    if (fd_ < 0) pthread_sigmask(SIG_SETMASK, &before_, nullptr);
}

StopSignals::~StopSignals() {
    if (fd_ < 0) return;
    // Those that came since the last look are taken here, not let loose on the way out.
    signalfd_siginfo info;
    while (read(fd_, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
    }
    close(fd_);
    pthread_sigmask(SIG_SETMASK, &before_, nullptr);
}

bool StopSignals::arrived() {
    if (arrived_ || fd_ < 0) return arrived_;
    signalfd_siginfo info;
    arrived_ = read(fd_, &info, sizeof info) == static_cast<ssize_t>(sizeof info);
    return arrived_;
}

} // namespace village
