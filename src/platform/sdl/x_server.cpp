// Asks the X server through Xlib, kept apart because Xlib's macros (None, Bool) clash with our names.
#include "platform/sdl/x_server.h"

#include <SDL_syswm.h>

#if defined(SDL_VIDEO_DRIVER_X11) && defined(EMBERFLOW_WITH_X11)
#include <X11/Xlib.h>

bool onXServerWithoutDirectRendering(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    int opcode, event, error;
    return !XQueryExtension(info.info.x11.display, "DRI3", &opcode, &event, &error) &&
           !XQueryExtension(info.info.x11.display, "DRI2", &opcode, &event, &error);
}
#else
bool onXServerWithoutDirectRendering(SDL_Window*) { return false; }
#endif
