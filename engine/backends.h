#pragma once
// What a host plugs into the runtime to make the game played. Headless runs plug nothing: the
// simulated clips, the virtual input and the traced device are the whole game. What the game
// produces for a host to show or sound goes the other way, through Runtime::output()
// (engine/frame_output.h). The scripts never see these; they go through Input and Device.

namespace village {

class Input;

// Fills the virtual input from real devices at the start of each frame, before it is sampled.
class InputSource {
public:
    virtual ~InputSource() = default;
    virtual void poll(Input& input) = 0;
};

} // namespace village
