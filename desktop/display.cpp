/*
 * Talks to X and GLX directly for what the game needs around its drawing: swap interval, screen
 * size, full screen, placement, and the loss of the connection. screenSize and windowRoom open a
 * connection of their own and close it again, while fillScreen and sizeWindow work on the caller's
 * Display and flush it. fillScreen and windowRoom ask managed() first, because their messages and
 * properties mean something only to a running window manager. windowRoom gathers work area and
 * frame into a WindowRoom, from which sizeWindow works out where the window may lie.
 */
#include "desktop/display.h"

#include <GL/glx.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <unistd.h>

#include <algorithm>

namespace village {

// Needs the window's context current on the calling thread; without one both ways fall through to
// false. The MESA call comes first because it reports a result, whereas the EXT call returns
// nothing, so true there means only that the request was made.
bool askForVsync() {
    using Mesa = int (*)(unsigned);
    using Ext = void (*)(Display*, GLXDrawable, int);
    auto proc = [](const char* name) {
        return glXGetProcAddress(reinterpret_cast<const GLubyte*>(name));
    };
    if (auto mesa = reinterpret_cast<Mesa>(proc("glXSwapIntervalMESA")))
        if (glXGetCurrentContext()) return mesa(1) == 0;
    Display* display = glXGetCurrentDisplay();
    const GLXDrawable drawable = glXGetCurrentDrawable();
    if (auto ext = reinterpret_cast<Ext>(proc("glXSwapIntervalEXT")); ext && display && drawable) {
        ext(display, drawable, 1);
        return true;
    }
    return false;
}

// Without a display, width and height keep the values the caller gave them.
bool screenSize(int& width, int& height) {
    Display* d = XOpenDisplay(nullptr);
    if (!d) return false;
    width = DisplayWidth(d, DefaultScreen(d));
    height = DisplayHeight(d, DefaultScreen(d));
    XCloseDisplay(d);
    return width > 0 && height > 0;
}

namespace {
// A window manager that follows the EWMH says so on the root window.
bool managed(Display* d) {
    // Looked up without creating it: an atom nobody has named yet means no such window manager has
    // announced itself on this server.
    const Atom check = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == None) return false;
    Atom type = None;
    int format = 0;
    unsigned long items = 0, left = 0;
    unsigned char* data = nullptr;
    // A missing property, or one of another type, also returns Success but with zero items, so the
    // item count has to be checked too.
    const bool found = XGetWindowProperty(d, DefaultRootWindow(d), check, 0, 1, False, XA_WINDOW,
                                          &type, &format, &items, &left, &data) == Success &&
                       items == 1;
    if (data) XFree(data);
    return found;
}
} // namespace

void fillScreen(void* display, unsigned long window, bool on, int width, int height) {
    auto* d = static_cast<Display*>(display);
    // A null display or a zero window makes the call do nothing. width and height count only when
    // leaving the full screen.
    if (!d || !window) return;
    if (managed(d)) {
        // Zeroed, so data.l[2], the second property a state message may name, reads as none.
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = window;
        e.xclient.message_type = XInternAtom(d, "_NET_WM_STATE", False);
        e.xclient.format = 32;
        e.xclient.data.l[0] = on ? 1 : 0; // add, remove
        e.xclient.data.l[1] = static_cast<long>(XInternAtom(d, "_NET_WM_STATE_FULLSCREEN", False));
        e.xclient.data.l[3] = 1; // a normal program asks
        // Sent to the root window with the substructure masks, since that is where a window
        // manager listens; the game's window is only named inside the message.
        XSendEvent(d, DefaultRootWindow(d), False,
                   SubstructureRedirectMask | SubstructureNotifyMask, &e);
        // The message ends the full screen but carries no size, so the wanted one is asked for
        // separately.
        if (!on)
            XResizeWindow(d, window, static_cast<unsigned>(width), static_cast<unsigned>(height));
    } else if (on) {
        // With no manager to obey or refuse, the window is laid over the screen from its corner at
        // 0, 0. Going back changes the size alone, so the window stays at that corner.
        XMoveResizeWindow(d, window, 0, 0, static_cast<unsigned>(DisplayWidth(d, DefaultScreen(d))),
                          static_cast<unsigned>(DisplayHeight(d, DefaultScreen(d))));
    } else {
        XResizeWindow(d, window, static_cast<unsigned>(width), static_cast<unsigned>(height));
    }
    XFlush(d);
}

namespace {
// Up to `count` numbers of a property of 32-bit items; how many were read.
int cardinals(Display* d, Window w, const char* name, long* out, int count) {
    // Entries of out beyond the returned count keep what the caller put there, so callers fill in
    // their defaults first.
    const Atom atom = XInternAtom(d, name, True);
    if (atom == None) return 0;
    Atom type = None;
    int format = 0;
    unsigned long items = 0, left = 0;
    unsigned char* data = nullptr;
    int read = 0;
    if (XGetWindowProperty(d, w, atom, 0, 64, False, XA_CARDINAL, &type, &format, &items, &left,
                           &data) == Success &&
        format == 32 && data) {
        // Xlib hands 32-bit items over as longs.
        const long* v = reinterpret_cast<const long*>(data);
        for (unsigned long i = 0; i < items && read < count; ++i) out[read++] = v[i];
    }
    if (data) XFree(data);
    return read;
}

// The frame the window manager would put round a new window, asked on a window never shown;
// none when it does not answer within a fifth of a second.
void frameOfANewWindow(Display* d, WindowRoom& room) {
    // A window manager answers by setting _NET_FRAME_EXTENTS on this window, which is why a real
    // window has to exist although it is never mapped.
    const Window probe = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 64, 64, 0, 0, 0);
    XSelectInput(d, probe, PropertyChangeMask);
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = probe;
    e.xclient.message_type = XInternAtom(d, "_NET_REQUEST_FRAME_EXTENTS", False);
    e.xclient.format = 32;
    XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask,
               &e);
    XFlush(d);
    // These zeros stand for "no frame" when no answer comes.
    long f[4] = {0, 0, 0, 0};
    for (int tries = 0; tries < 20; ++tries) {
        if (cardinals(d, probe, "_NET_FRAME_EXTENTS", f, 4) == 4) break;
        usleep(10'000);
    }
    // The property lists left, right, top, bottom, in that order.
    room.left = static_cast<int>(f[0]), room.right = static_cast<int>(f[1]);
    room.top = static_cast<int>(f[2]), room.bottom = static_cast<int>(f[3]);
    XDestroyWindow(d, probe);
}
} // namespace

bool windowRoom(WindowRoom& room) {
    Display* d = XOpenDisplay(nullptr);
    if (!d) return false;
    // The fallback is the whole screen; the four frame members, not named here, become zero.
    room = {0, 0, DisplayWidth(d, DefaultScreen(d)), DisplayHeight(d, DefaultScreen(d))};
    if (managed(d)) {
        long desktop = 0, area[64] = {};
        cardinals(d, DefaultRootWindow(d), "_NET_CURRENT_DESKTOP", &desktop, 1);
        // Each desktop has four numbers: x, y, width, height. The array thus holds up to 16
        // desktops.
        const int n = cardinals(d, DefaultRootWindow(d), "_NET_WORKAREA", area, 64);
        // Desktop 2 starts at index 8 and needs n to be at least 12; if the list is shorter, say
        // one area of 4 numbers, the first area serves instead.
        const long at = desktop >= 0 && desktop * 4 + 4 <= n ? desktop * 4 : 0;
        if (n >= 4 && area[at + 2] > 0 && area[at + 3] > 0)
            room = {static_cast<int>(area[at]), static_cast<int>(area[at + 1]),
                    static_cast<int>(area[at + 2]), static_cast<int>(area[at + 3])};
        // Must follow the assignment above, which sets the frame members back to zero.
        frameOfANewWindow(d, room);
    }
    XCloseDisplay(d);
    return room.innerWidth() > 0 && room.innerHeight() > 0;
}

void sizeWindow(void* display, unsigned long window, int width, int height,
                const WindowRoom& room) {
    auto* d = static_cast<Display*>(display);
    if (!d || !window) return;
    // Where the frame's corner is now, from the window's own corner on the screen.
    int x = 0, y = 0;
    Window child = 0;
    XTranslateCoordinates(d, window, DefaultRootWindow(d), 0, 0, &x, &y, &child);
    const int fx = x - room.left, fy = y - room.top;
    const int outerW = width + room.left + room.right, outerH = height + room.top + room.bottom;
    // The upper limit is applied first and the lower one last. In a room 1920 wide from x 0, a
    // window of 1280 with 4 pixels of frame on either side is 1288 wide outside, so a frame at 800
    // moves to 632. A window too large for the room keeps its left and top edges at the room's
    // corner and reaches out on the far sides.
    const int nx = std::max(room.x, std::min(fx, room.x + room.width - outerW));
    const int ny = std::max(room.y, std::min(fy, room.y + room.height - outerH));
    if (nx != fx || ny != fy) // the frame's corner goes where a window's is asked to go
        XMoveResizeWindow(d, window, nx, ny, static_cast<unsigned>(width),
                          static_cast<unsigned>(height));
    else
        XResizeWindow(d, window, static_cast<unsigned>(width), static_cast<unsigned>(height));
    XFlush(d);
}

namespace {
// Uses write and _exit, so no destructor or atexit handler runs that could call Xlib on the broken
// connection.
int displayLost(Display*) {
    static constexpr char kLine[] = "village play: the display went away; the game ends\n";
    [[maybe_unused]] const ssize_t said = write(STDERR_FILENO, kLine, sizeof kLine - 1);
    _exit(2); // Xlib may not be called again, nor the game go on without its window
}
} // namespace

void exitWhenTheDisplayGoes() {
    // The handler is one for the whole process, so it also covers the short connections of
    // screenSize and windowRoom.
    XSetIOErrorHandler(displayLost);
}

} // namespace village
