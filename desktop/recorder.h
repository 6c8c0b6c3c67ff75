#pragma once
// Writes what the player did as a scenario: the input changes before each frame, the clicks and
// the typed texts between frames, and the frames in between, so `village run` replays it.

#include <ostream>
#include <sstream>
#include <string>
#include <string_view>

namespace village {

class Recorder {
public:
    explicit Recorder(std::uint64_t seed);

    void frameRan() { ++pending_; }
    // Before the frame that sees it.
    void held(std::string_view key, bool down);
    void axis(std::string_view name, float value);
    // Between frames.
    void click(std::string_view button);
    void typed(std::string_view input, std::string_view text);

    // The scenario so far, its last frames included.
    std::string text();

private:
    void flushFrames();
    std::ostringstream out_;
    long pending_ = 0;
};

} // namespace village
