// The window's picture: the emulated screen through the DAC, enlarged sharply into its 4:3 place,
// by the graphics card through render targets or by SharpScaler on the processor.
#include "platform/sdl/picture.h"

#include <algorithm>

#include "platform/common/rgb.h"
#include "platform/common/text_screen.h"
#include "platform/sdl/layout.h"
#include "platform/sdl/sharp_scale.h"
#include "vga/host.h"

namespace {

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

}  // namespace

bool startPicture(SDL_Window*, SDL_Renderer* windowRenderer) {
    renderer = windowRenderer;
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(renderer, &info) == 0) {
        renderTargets = info.flags & SDL_RENDERER_TARGETTEXTURE;
        scaleOnProcessor = info.flags & SDL_RENDERER_SOFTWARE;
        maxTextureWidth = info.max_texture_width;
        maxTextureHeight = info.max_texture_height;
    }
    return makeTextures();
}

void stopPicture() {
    dropTextures();
    renderer = nullptr;
}

void screenContentChanged() { textStale = true; }

void presentScreen() {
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

void renderTargetsReset() { dropPrescaled(); }

bool renderDeviceReset() {
    dropTextures();
    return makeTextures();
}
