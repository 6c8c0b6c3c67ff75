#include "desktop/display.h"

#include <GL/glx.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <unistd.h>

namespace village {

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
    const Atom check = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == None) return false;
    Atom type = None;
    int format = 0;
    unsigned long items = 0, left = 0;
    unsigned char* data = nullptr;
    const bool found = XGetWindowProperty(d, DefaultRootWindow(d), check, 0, 1, False, XA_WINDOW,
                                          &type, &format, &items, &left, &data) == Success &&
                       items == 1;
    if (data) XFree(data);
    return found;
}
} // namespace

void fillScreen(void* display, unsigned long window, bool on, int width, int height) {
    auto* d = static_cast<Display*>(display);
    if (!d || !window) return;
    if (managed(d)) {
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = window;
        e.xclient.message_type = XInternAtom(d, "_NET_WM_STATE", False);
        e.xclient.format = 32;
        e.xclient.data.l[0] = on ? 1 : 0; // add, remove
        e.xclient.data.l[1] = static_cast<long>(XInternAtom(d, "_NET_WM_STATE_FULLSCREEN", False));
        e.xclient.data.l[3] = 1; // a normal program asks
        XSendEvent(d, DefaultRootWindow(d), False,
                   SubstructureRedirectMask | SubstructureNotifyMask, &e);
        if (!on)
            XResizeWindow(d, window, static_cast<unsigned>(width), static_cast<unsigned>(height));
    } else if (on) {
        XMoveResizeWindow(d, window, 0, 0, static_cast<unsigned>(DisplayWidth(d, DefaultScreen(d))),
                          static_cast<unsigned>(DisplayHeight(d, DefaultScreen(d))));
    } else {
        XResizeWindow(d, window, static_cast<unsigned>(width), static_cast<unsigned>(height));
    }
    XFlush(d);
}

void sizeWindow(void* display, unsigned long window, int width, int height) {
    auto* d = static_cast<Display*>(display);
    if (!d || !window) return;
    XResizeWindow(d, window, static_cast<unsigned>(width), static_cast<unsigned>(height));
    XFlush(d);
}

namespace {
int displayLost(Display*) {
    static constexpr char kLine[] = "village play: the display went away; the game ends\n";
    [[maybe_unused]] const ssize_t said = write(STDERR_FILENO, kLine, sizeof kLine - 1);
    _exit(2); // Xlib may not be called again, nor the game go on without its window
}
} // namespace

void exitWhenTheDisplayGoes() {
    XSetIOErrorHandler(displayLost);
}

} // namespace village
