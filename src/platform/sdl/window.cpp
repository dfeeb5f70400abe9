// The SDL2 window: sharp 4:3 enlargement of the emulated screen, keys, fullscreen and screenshots.
#define SDL_MAIN_HANDLED
#include "platform/sdl/window.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/common/rgb.h"
#include "platform/common/text_screen.h"
#include "platform/sdl/keys.h"
#include "platform/sdl/layout.h"
#include "platform/sdl/screenshot.h"
#include "platform/sdl/sharp_scale.h"
#include "platform/sdl/x_server.h"
#include "vga/host.h"

namespace {

SDL_Window* window;
SDL_Renderer* renderer;
SDL_Texture* graphicsTexture;  // 320 x 200, mode 0x13
SDL_Texture* textTexture;      // 720 x 400, mode 3
SDL_Texture* prescaled;        // the nearest-neighbour enlargement, fitted to the window linearly
int prescaledWidth, prescaledHeight;
int maxTextureWidth, maxTextureHeight;
bool renderTargets;
// With SDL's software renderer the enlargement is ours, done once into a texture of the
// destination's size; SDL's own scaled copies are several times slower.
bool scaleOnProcessor;
SharpScaler scaler;
SDL_Texture* scaledTexture;
int scaledWidth, scaledHeight;
bool shown;

uint8_t textPixels[TEXT_SCREEN_WIDTH * TEXT_SCREEN_HEIGHT];
bool textStale = true;

SDL_Texture* makeTexture(int access, int width, int height, SDL_ScaleMode scaleMode) {
    SDL_Texture* texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, access, width, height);
    if (texture) SDL_SetTextureScaleMode(texture, scaleMode);
    return texture;
}

void dropPrescaled() {
    if (prescaled) SDL_DestroyTexture(prescaled);
    prescaled = nullptr;
    prescaledWidth = prescaledHeight = 0;
}

bool makeTextures() {
    graphicsTexture = makeTexture(SDL_TEXTUREACCESS_STREAMING, SCREEN_WIDTH, SCREEN_HEIGHT, SDL_ScaleModeNearest);
    textTexture = makeTexture(SDL_TEXTUREACCESS_STREAMING, TEXT_SCREEN_WIDTH, TEXT_SCREEN_HEIGHT, SDL_ScaleModeNearest);
    return graphicsTexture && textTexture;
}

void dropTextures() {
    dropPrescaled();
    for (SDL_Texture** t : {&graphicsTexture, &textTexture, &scaledTexture}) {
        if (*t) SDL_DestroyTexture(*t);
        *t = nullptr;
    }
}

// The whole-number enlargement of a source side for a destination side, within the renderer's limit.
int boundedFactor(int source, int destination, int limit) {
    int factor = prescaleFactor(source, destination);
    if (limit > 0) factor = std::max(1, std::min(factor, limit / source));
    return factor;
}

void copyScaled(SDL_Texture* source, int width, int height, const SDL_Rect& destination) {
    int fx = boundedFactor(width, destination.w, maxTextureWidth);
    int fy = boundedFactor(height, destination.h, maxTextureHeight);
    bool exact = fx * width == destination.w && fy * height == destination.h;
    if (exact || !renderTargets) {
        SDL_RenderCopy(renderer, source, nullptr, &destination);
        return;
    }
    if (!prescaled || prescaledWidth != fx * width || prescaledHeight != fy * height) {
        dropPrescaled();
        prescaled = makeTexture(SDL_TEXTUREACCESS_TARGET, fx * width, fy * height, SDL_ScaleModeLinear);
        if (!prescaled) {
            SDL_RenderCopy(renderer, source, nullptr, &destination);
            return;
        }
        prescaledWidth = fx * width;
        prescaledHeight = fy * height;
    }
    SDL_SetRenderTarget(renderer, prescaled);
    SDL_RenderCopy(renderer, source, nullptr, nullptr);
    SDL_SetRenderTarget(renderer, nullptr);
    SDL_RenderCopy(renderer, prescaled, nullptr, &destination);
}

void copyScaledOnProcessor(const uint8_t* indices, const uint32_t rgb[256], int width, int height,
                           const SDL_Rect& destination) {
    if (!scaledTexture || scaledWidth != destination.w || scaledHeight != destination.h) {
        if (scaledTexture) SDL_DestroyTexture(scaledTexture);
        scaledTexture = makeTexture(SDL_TEXTUREACCESS_STREAMING, destination.w, destination.h, SDL_ScaleModeNearest);
        if (!scaledTexture) return;
        scaledWidth = destination.w;
        scaledHeight = destination.h;
    }
    scaler.configure(width, height, destination.w, destination.h);
    void* pixels;
    int pitch;
    if (SDL_LockTexture(scaledTexture, nullptr, &pixels, &pitch) != 0) return;
    scaler.scale(indices, rgb, static_cast<uint32_t*>(pixels), pitch / 4);
    SDL_UnlockTexture(scaledTexture);
    SDL_RenderCopy(renderer, scaledTexture, nullptr, &destination);
}

void upload(SDL_Texture* texture, const uint8_t* indices, const uint32_t rgb[256], int width, int height) {
    void* pixels;
    int pitch;
    if (SDL_LockTexture(texture, nullptr, &pixels, &pitch) != 0) return;
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(pixels) + y * pitch);
        const uint8_t* in = indices + y * width;
        for (int x = 0; x < width; ++x) row[x] = 0xFF000000u | rgb[in[x]];
    }
    SDL_UnlockTexture(texture);
}

const uint8_t* currentTextPixels() {
    if (textStale) {
        drawTextScreen(textPage, textPixels);
        textStale = false;
    }
    return textPixels;
}

void toggleFullscreen() {
    bool fullscreen = SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN;
    SDL_SetWindowFullscreen(window, fullscreen ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    SDL_ShowCursor(fullscreen ? SDL_ENABLE : SDL_DISABLE);
    presentScreen();
}

void takeScreenshot() {
    IndexedImage image{vgaMemory, SCREEN_WIDTH, SCREEN_HEIGHT, vgaDac, 5, 6};
    // 720 x 400 shown as 4:3: each pixel (3 / 400) / (4 / 720) = 1.35 times as tall as wide.
    if (vgaMode == 3) image = {currentTextPixels(), TEXT_SCREEN_WIDTH, TEXT_SCREEN_HEIGHT, vgaDac, 20, 27};
    std::string problem, name = saveScreenshot(image, problem);
    if (name.empty())
        std::fprintf(stderr, "emberflow: no screenshot: %s\n", problem.c_str());
    else
        std::fprintf(stderr, "emberflow: saved %s\n", name.c_str());
}

void chooseSoftwareRenderer() {
    // Without this SDL would hand the software renderer's frames to a GL all the same.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
}

// Whether the renderer draws through a GL that rasterises on the processor (a machine without
// a graphics driver). SDL's software renderer, with our own scaling, then does the same job for
// a fraction of the processor time, without the rasteriser's worker threads.
bool onSoftwareGl() {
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

// Picks the video drivers that show a window on a desktop. Left alone, SDL ends its search at
// drivers that draw nowhere (offscreen, dummy), and the program would run unseen.
// False when there is no desktop to show the window on.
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

[[noreturn]] void endProgram() {
    closeWindow();
    std::fflush(stdout);
    std::exit(0);
}

}  // namespace

WindowOpening openWindow(std::string& problem) {
    SDL_SetMainReady();
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
    SDL_SetHint(SDL_HINT_WINDOWS_DPI_AWARENESS, "permonitorv2");
    if (!chooseVideoDrivers(problem)) return WindowOpening::NoDisplay;
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        problem = SDL_GetError();
        return WindowOpening::NoDisplay;
    }
    SDL_Rect desktop{0, 0, 1024, 768};
    SDL_GetDisplayBounds(0, &desktop);
    int scale = initialWindowScale(desktop.w, desktop.h);
    window = SDL_CreateWindow("emberflow", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 320 * scale, 240 * scale,
                              SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (window) {
        // A renderer the user chose is kept; otherwise the graphics card's, unless there is none.
        bool chosen = SDL_GetHint(SDL_HINT_RENDER_DRIVER) != nullptr;
        if (!chosen && onXServerWithoutDirectRendering(window)) chooseSoftwareRenderer();
        renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_TARGETTEXTURE);
        if (!renderer) renderer = SDL_CreateRenderer(window, -1, 0);
        if (renderer && !chosen && onSoftwareGl()) {
            SDL_DestroyRenderer(renderer);
            chooseSoftwareRenderer();
            renderer = SDL_CreateRenderer(window, -1, 0);
        }
    }
    if (!window || !renderer || !makeTextures()) {
        problem = SDL_GetError();
        closeWindow();
        return WindowOpening::Failed;
    }
    SDL_SetWindowMinimumSize(window, 320, 240);
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(renderer, &info) == 0) {
        renderTargets = info.flags & SDL_RENDERER_TARGETTEXTURE;
        scaleOnProcessor = info.flags & SDL_RENDERER_SOFTWARE;
        maxTextureWidth = info.max_texture_width;
        maxTextureHeight = info.max_texture_height;
    }
    return WindowOpening::Opened;
}

void showWindow(bool fullscreen) {
    // Asked for before the window is mapped, so the window manager maps it fullscreen at once.
    if (fullscreen) {
        SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP);
        SDL_ShowCursor(SDL_DISABLE);
    }
    SDL_ShowWindow(window);
    SDL_RaiseWindow(window);
    shown = true;
}

void closeWindow() {
    dropTextures();
    if (renderer) SDL_DestroyRenderer(renderer);
    if (window) SDL_DestroyWindow(window);
    renderer = nullptr;
    window = nullptr;
    shown = false;
    SDL_Quit();
}

int monitorRefreshRate() {
    SDL_DisplayMode mode;
    int display = window ? SDL_GetWindowDisplayIndex(window) : 0;
    if (SDL_GetCurrentDisplayMode(display < 0 ? 0 : display, &mode) == 0 && mode.refresh_rate > 0)
        return mode.refresh_rate;
    return 60;
}

void screenContentChanged() { textStale = true; }

void presentScreen() {
    if (!shown) return;
    int outputWidth, outputHeight;
    if (SDL_GetRendererOutputSize(renderer, &outputWidth, &outputHeight) != 0) return;
    PictureRect r = pictureRect(outputWidth, outputHeight);
    SDL_Rect destination{r.x, r.y, r.width, r.height};
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    if (vgaMode == 0x13 || vgaMode == 3) {
        bool text = vgaMode == 3;
        const uint8_t* indices = text ? currentTextPixels() : vgaMemory;
        int width = text ? TEXT_SCREEN_WIDTH : SCREEN_WIDTH, height = text ? TEXT_SCREEN_HEIGHT : SCREEN_HEIGHT;
        // The colours come from the DAC as it is now, so a palette write shows on every pixel.
        uint32_t rgb[256];
        dacToRgb(vgaDac, rgb);
        if (scaleOnProcessor) {
            copyScaledOnProcessor(indices, rgb, width, height, destination);
        } else {
            SDL_Texture* texture = text ? textTexture : graphicsTexture;
            upload(texture, indices, rgb, width, height);
            copyScaled(texture, width, height, destination);
        }
    }
    SDL_RenderPresent(renderer);
}

bool handleWindowEvents(int waitMilliseconds) {
    if (waitMilliseconds > 0) SDL_WaitEventTimeout(nullptr, waitMilliseconds);
    bool keyPressed = false;
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        switch (event.type) {
        case SDL_QUIT:
            endProgram();
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_CLOSE) endProgram();
            if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || event.window.event == SDL_WINDOWEVENT_EXPOSED)
                presentScreen();
            break;
        case SDL_RENDER_TARGETS_RESET:
            dropPrescaled();
            presentScreen();
            break;
        case SDL_RENDER_DEVICE_RESET:
            dropTextures();
            if (!makeTextures()) {
                std::fprintf(stderr, "emberflow: the display was lost: %s\n", SDL_GetError());
                closeWindow();
                std::exit(1);
            }
            presentScreen();
            break;
        case SDL_KEYDOWN: {
            const SDL_Keysym& key = event.key.keysym;
            WindowKey own = windowKeyForPress(key.scancode, key.mod);
            if (own != WindowKey::None) {
                if (event.key.repeat) break;
                if (own == WindowKey::ToggleFullscreen)
                    toggleFullscreen();
                else
                    takeScreenshot();
                break;
            }
            ConsoleKey console = consoleKeyForPress(key.scancode, key.sym, key.mod);
            for (int i = 0; i < console.count; ++i) keyboardPush(console.codes[i]);
            if (!isModifierKey(key.scancode) && !event.key.repeat) keyPressed = true;
            break;
        }
        case SDL_TEXTINPUT: {
            uint8_t codes[SDL_TEXTINPUTEVENT_TEXT_SIZE];
            int count = consoleCodesForText(event.text.text, codes, SDL_TEXTINPUTEVENT_TEXT_SIZE);
            for (int i = 0; i < count; ++i) keyboardPush(codes[i]);
            break;
        }
        default:
            break;
        }
    }
    return keyPressed;
}
