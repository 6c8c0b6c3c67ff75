#pragma once
// Ctrl+C in the terminal and a session's "please end" (SIGINT, SIGTERM, SIGHUP) end the game the
// way closing its window does, with the store committed. The signals are held back from every
// thread and read between pictures, so no handler runs in the middle of a frame. Make it
// before any thread starts (the sound's, the drawing's): threads keep the mask they began with.

#include <csignal>

namespace village {

class StopSignals {
public:
    StopSignals();
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    // True once one of them has come; it does not wait.
    bool arrived();

private:
    int fd_ = -1; // -1: could not be set up, the signals do as they always do
    bool arrived_ = false;
    sigset_t before_{}; // the mask to go back to
};

} // namespace village
