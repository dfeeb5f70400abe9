// The window's picture: the emulated screen through the DAC, enlarged sharply into its 4:3 place,
// by the graphics card (the 320 x 200 screen uploaded, enlarged through a render target) or by
// the processor straight into the window's surface, in either case only where it changed.
#include "platform/sdl/picture.h"

#include <algorithm>

#include "platform/common/layout.h"
#include "platform/common/rgb.h"
#include "platform/common/screen_changes.h"
#include "platform/common/text_screen.h"
#include "platform/sdl/picture_painter.h"
#include "platform/sdl/wayland_surface.h"
#include "vga/host.h"

namespace {

SDL_Window* window;

// ---- The graphics card's way: textures of the screen's size, enlarged by the card.
SDL_Renderer* renderer;
SDL_Texture* graphicsTexture;  // 320 x 200, mode 0x13
SDL_Texture* textTexture;      // 720 x 400, mode 3
SDL_Texture* prescaled;        // the nearest-neighbour enlargement, fitted to the window linearly
int prescaledWidth, prescaledHeight;
int maxTextureWidth, maxTextureHeight;
bool renderTargets;
ScreenChanges uploaded;  // what the textures hold
int renderedWidth, renderedHeight;

// ---- The processor's way: the window's surface, painted where the picture changed.
PicturePainter painter;
SDL_Surface* paintedSurface;  // the window surface last painted, to notice a new one
// A surface of the window's size in the painter's pixel format, for window surfaces of another.
SDL_Surface* bridge;
bool wayland;  // the processor paints a canvas of its own, handed to the compositor (wayland_surface.h)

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
    uploaded.forget();
    if (!renderer) return true;
    graphicsTexture = makeTexture(SDL_TEXTUREACCESS_STREAMING, SCREEN_WIDTH, SCREEN_HEIGHT, SDL_ScaleModeNearest);
    textTexture = makeTexture(SDL_TEXTUREACCESS_STREAMING, TEXT_SCREEN_WIDTH, TEXT_SCREEN_HEIGHT, SDL_ScaleModeNearest);
    return graphicsTexture && textTexture;
}

void dropTextures() {
    dropPrescaled();
    for (SDL_Texture** t : {&graphicsTexture, &textTexture}) {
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

// Writes the part of the screen into the texture; the rest of the texture keeps what it has.
void upload(SDL_Texture* texture, const uint8_t* indices, const uint32_t rgb[256], int width, PixelRect part) {
    SDL_Rect area{part.x, part.y, part.width, part.height};
    void* pixels;
    int pitch;
    if (SDL_LockTexture(texture, &area, &pixels, &pitch) != 0) return;
    for (int y = 0; y < part.height; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(pixels) + y * pitch);
        const uint8_t* in = indices + (part.y + y) * width + part.x;
        for (int x = 0; x < part.width; ++x) row[x] = 0xFF000000u | rgb[in[x]];
    }
    SDL_UnlockTexture(texture);
}

void presentThroughCard(const uint8_t* indices, const uint32_t rgb[256], int width, int height, bool whole) {
    int outputWidth, outputHeight;
    if (SDL_GetRendererOutputSize(renderer, &outputWidth, &outputHeight) != 0) return;
    whole = whole || outputWidth != renderedWidth || outputHeight != renderedHeight;
    renderedWidth = outputWidth;
    renderedHeight = outputHeight;
    SDL_Texture* texture = nullptr;
    if (indices) {
        texture = width == SCREEN_WIDTH ? graphicsTexture : textTexture;
        PixelRect changed = uploaded.update(indices, width, height, rgb);
        if (changed.empty() && !whole) return;
        if (!changed.empty()) upload(texture, indices, rgb, width, changed);
    } else {
        uploaded.forget();
    }
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    if (texture) {
        PictureRect r = pictureRect(outputWidth, outputHeight);
        copyScaled(texture, width, height, {r.x, r.y, r.width, r.height});
    }
    SDL_RenderPresent(renderer);
}

// The bridge surface at the window surface's size, made anew when that changes; null if it cannot be.
SDL_Surface* bridgeFor(const SDL_Surface* surface, bool& fresh) {
    if (bridge && bridge->w == surface->w && bridge->h == surface->h) return bridge;
    if (bridge) SDL_FreeSurface(bridge);
    bridge = SDL_CreateRGBSurfaceWithFormat(0, surface->w, surface->h, 32, SDL_PIXELFORMAT_ARGB8888);
    fresh = true;
    return bridge;
}

// Paints the picture's changes into out, a picture of the window's size; the part that changed.
PixelRect paintPicture(const uint8_t* indices, const uint32_t rgb[256], int width, int height, uint32_t* out,
                       int outWidth, int outHeight, int pitch, bool whole) {
    static const uint8_t black[1] = {0};
    static const uint32_t blackRgb[256] = {};
    // Before the first mode set there is no picture: a single black pixel enlarged is all black.
    if (!indices) {
        indices = black;
        rgb = blackRgb;
        width = height = 1;
    }
    return painter.paint(indices, width, height, rgb, out, outWidth, outHeight, pitch, whole);
}

void presentOnWayland(const uint8_t* indices, const uint32_t rgb[256], int width, int height, bool whole) {
    WaylandCanvas canvas;
    if (!waylandCanvas(window, canvas, whole)) return;
    PixelRect changed =
        paintPicture(indices, rgb, width, height, canvas.pixels, canvas.width, canvas.height, canvas.pitch, whole);
    if (!changed.empty() || waylandPictureOwed()) waylandPresent(changed);
}

void presentOnProcessor(const uint8_t* indices, const uint32_t rgb[256], int width, int height, bool whole) {
    if (wayland) {
        presentOnWayland(indices, rgb, width, height, whole);
        return;
    }
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    if (!surface) return;
    whole = whole || surface != paintedSurface;
    paintedSurface = surface;
    Uint32 format = surface->format->format;
    bool direct = format == SDL_PIXELFORMAT_RGB888 || format == SDL_PIXELFORMAT_ARGB8888;
    SDL_Surface* target = direct ? surface : bridgeFor(surface, whole);
    if (!target) return;
    if (SDL_MUSTLOCK(target) && SDL_LockSurface(target) != 0) return;
    PixelRect changed = paintPicture(indices, rgb, width, height, static_cast<uint32_t*>(target->pixels), target->w,
                                     target->h, target->pitch / 4, whole);
    if (SDL_MUSTLOCK(target)) SDL_UnlockSurface(target);
    if (changed.empty()) return;
    SDL_Rect area{changed.x, changed.y, changed.width, changed.height};
    if (!direct) {
        SDL_Rect to = area;
        SDL_BlitSurface(target, &area, surface, &to);
    }
    SDL_UpdateWindowSurfaceRects(window, &area, 1);
}

const uint8_t* currentTextPixels() {
    if (textStale) {
        drawTextScreen(textPage, textPixels);
        textStale = false;
    }
    return textPixels;
}

}  // namespace

bool startPicture(SDL_Window* pictureWindow, SDL_Renderer* cardRenderer) {
    window = pictureWindow;
    renderer = cardRenderer;
    paintedSurface = nullptr;
    wayland = !renderer && onWayland(window);
    if (renderer) {
        SDL_RendererInfo info;
        if (SDL_GetRendererInfo(renderer, &info) == 0) {
            renderTargets = info.flags & SDL_RENDERER_TARGETTEXTURE;
            maxTextureWidth = info.max_texture_width;
            maxTextureHeight = info.max_texture_height;
        }
    }
    return makeTextures();
}

void stopPicture() {
    dropTextures();
    if (bridge) SDL_FreeSurface(bridge);
    bridge = nullptr;
    stopWaylandCanvas();
    wayland = false;
    renderer = nullptr;
    window = nullptr;
}

void screenContentChanged() { textStale = true; }

void presentScreen(bool whole) {
    if (!window) return;
    const uint8_t* indices = nullptr;
    int width = 0, height = 0;
    if (vgaMode == 0x13) {
        indices = vgaMemory;
        width = SCREEN_WIDTH;
        height = SCREEN_HEIGHT;
    } else if (vgaMode == 3) {
        indices = currentTextPixels();
        width = TEXT_SCREEN_WIDTH;
        height = TEXT_SCREEN_HEIGHT;
    }
    // The colours come from the DAC as it is now, so a palette write shows on every pixel.
    uint32_t rgb[256];
    dacToRgb(vgaDac, rgb);
    if (renderer)
        presentThroughCard(indices, rgb, width, height, whole);
    else
        presentOnProcessor(indices, rgb, width, height, whole);
}

void renderTargetsReset() { dropPrescaled(); }

bool renderDeviceReset() {
    dropTextures();
    return makeTextures();
}
