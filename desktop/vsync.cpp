/*
 * Requests a swap interval of 1 for the current GLX context, trying MESA's function before EXT's.
 */
#include "desktop/vsync.h"

#include <GL/glx.h>

namespace village {

bool askForVsync() {
    using Mesa = int (*)(unsigned);
    using Ext = void (*)(Display*, GLXDrawable, int);
    auto proc = [](const char* name) {
        return glXGetProcAddress(reinterpret_cast<const GLubyte*>(name));
    };
    // With a context current, MESA's answer is final: a nonzero result returns false without
    // trying EXT.
    if (auto mesa = reinterpret_cast<Mesa>(proc("glXSwapIntervalMESA")))
        if (glXGetCurrentContext()) return mesa(1) == 0;
    Display* display = glXGetCurrentDisplay();
    const GLXDrawable drawable = glXGetCurrentDrawable();
    if (auto ext = reinterpret_cast<Ext>(proc("glXSwapIntervalEXT")); ext && display && drawable) {
        ext(display, drawable, 1);
        // The EXT function returns void, so a refusal cannot be seen here.
        return true;
    }
    return false;
}

} // namespace village
