// Choosing SDL's video driver and the renderer, and finding out whether a GL is the processor's.
#include "platform/sdl/renderer_choice.h"

#include "platform/sdl/x_server.h"

namespace {

// Whether the renderer draws through a GL that rasterises on the processor (a machine without
// a graphics driver). Painting the window's surface ourselves then does the same job for a
// fraction of the processor time, without the rasteriser's worker threads.
bool onSoftwareGl(SDL_Renderer* renderer) {
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(renderer, &info) != 0) return false;
    std::string name = info.name;
    if (name != "opengl" && name != "opengles2") return false;
    using GetString = const unsigned char* (*)(unsigned);
    auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const unsigned char* glRenderer = getString ? getString(0x1F01) : nullptr;  // GL_RENDERER
    if (!glRenderer) return false;
    std::string text = reinterpret_cast<const char*>(glRenderer);
    for (const char* rasteriser : {"llvmpipe", "softpipe", "Software Rasterizer", "SWR"})
        if (text.find(rasteriser) != std::string::npos) return true;
    return false;
}

}  // namespace

bool chooseVideoDrivers(std::string& problem) {
#if defined(__unix__) && !defined(__APPLE__) && !defined(__ANDROID__)
    if (SDL_getenv("SDL_VIDEODRIVER")) return true;  // the user's own choice
    auto set = [](const char* name) {
        const char* value = SDL_getenv(name);
        return value && *value;
    };
    std::string drivers;
    if (set("DISPLAY")) drivers = "x11";
    if (set("WAYLAND_DISPLAY")) drivers += drivers.empty() ? "wayland" : ",wayland";
    if (drivers.empty()) {
        problem = "neither DISPLAY nor WAYLAND_DISPLAY is set";
        return false;
    }
    SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
#else
    (void)problem;
#endif
    return true;
}

SDL_Renderer* createCardRenderer(SDL_Window* window) {
    // The window's own surface must reach the screen directly, not through a GL of SDL's.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    const char* chosen = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
    if (chosen && SDL_strcasecmp(chosen, "software") == 0) return nullptr;
    if (!chosen && onXServerWithoutDirectRendering(window)) return nullptr;
    SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE);
    if (!renderer) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
    SDL_RendererInfo info;
    bool software = renderer && (SDL_GetRendererInfo(renderer, &info) != 0 || (info.flags & SDL_RENDERER_SOFTWARE));
    if (renderer && (software || (!chosen && onSoftwareGl(renderer)))) {
        SDL_DestroyRenderer(renderer);
        renderer = nullptr;
    }
    return renderer;
}
