#pragma once
// Asks the OpenGL driver to wait for the display's refresh at each swap. Irrlicht 1.8's own
// request goes to GLX before its context is current, which X refuses with an error; this asks
// once the window's context is made.

namespace village {

// True when the driver took the request (whether the display then waits is its own affair).
bool askForVsync();

} // namespace village
