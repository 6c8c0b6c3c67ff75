#pragma once
// What the desktop asks of the X display beside Irrlicht: the screen's size, and the wait for
// the display's refresh at each swap. Irrlicht 1.8's own vsync request goes to GLX before its
// context is current, which X refuses with an error; this asks once the window's context is
// made. Kept apart so that no X11 macro meets an Irrlicht header.

namespace village {

// True when the driver took the request (whether the display then waits is its own affair).
bool askForVsync();
// The size of the default screen of $DISPLAY; false when there is none.
bool screenSize(int& width, int& height);
// The window over the whole screen, or back to a window of width x height: asked of the window
// manager where there is one, else done to the window itself. display is the X Display*.
void fillScreen(void* display, unsigned long window, bool on, int width, int height);
// Where a window of the game may lie on the default screen of $DISPLAY: the window manager's
// work area (the screen less its panels) and the frame it puts round a window; the whole screen
// and no frame where no window manager says.
struct WindowRoom {
    int x = 0, y = 0, width = 0, height = 0;      // the work area
    int left = 0, right = 0, top = 0, bottom = 0; // the frame round a window
    // The largest window, inside its frame, that the area holds.
    int innerWidth() const { return width - left - right; }
    int innerHeight() const { return height - top - bottom; }
};
// False when the display cannot be asked.
bool windowRoom(WindowRoom& room);
// The window, as a window, to width x height, and moved where it would reach out of the room,
// so that it lies whole in it with its frame.
void sizeWindow(void* display, unsigned long window, int width, int height, const WindowRoom& room);
// A display that goes away mid-game (the X server quits, the connection breaks) ends the game
// with one line and exit status 2, the code of a machine the game cannot use; Xlib's own
// handler would exit 1, the code of a failed check. What the last frame saved is on disk: the
// store commits at the end of every frame.
void exitWhenTheDisplayGoes();

} // namespace village
