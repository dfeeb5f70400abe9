// The window's events: keys into the keyboard queue, the window's own keys, closes and redraws.
#include "platform/sdl/events.h"

#include <SDL.h>

#include <cstdio>

#include "platform/sdl/keys.h"
#include "platform/sdl/picture.h"
#include "platform/sdl/screenshot.h"
#include "platform/sdl/window.h"
#include "vga/host.h"

namespace {

void redraw() {
    if (windowShown()) presentScreen(true);
}

void toggleFullscreen() {
    SDL_Window* window = programWindow();
    bool fullscreen = SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN;
    SDL_SetWindowFullscreen(window, fullscreen ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    SDL_ShowCursor(fullscreen ? SDL_ENABLE : SDL_DISABLE);
    redraw();
}

}  // namespace

bool handleWindowEvents(int waitMilliseconds) {
    if (waitMilliseconds > 0) SDL_WaitEventTimeout(nullptr, waitMilliseconds);
    bool keyPressed = false;
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        switch (event.type) {
        case SDL_QUIT: endProgram(0);
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_CLOSE) endProgram(0);
            if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || event.window.event == SDL_WINDOWEVENT_EXPOSED)
                redraw();
            break;
        case SDL_RENDER_TARGETS_RESET:
            renderTargetsReset();
            redraw();
            break;
        case SDL_RENDER_DEVICE_RESET:
            if (!renderDeviceReset()) {
                std::fprintf(stderr, "emberflow: the display was lost: %s\n", SDL_GetError());
                endProgram(1);
            }
            redraw();
            break;
        case SDL_KEYDOWN: {
            const SDL_Keysym& key = event.key.keysym;
            WindowKey own = windowKeyForPress(key.scancode, key.mod);
            if (own != WindowKey::None) {
                if (event.key.repeat) break;
                if (own == WindowKey::ToggleFullscreen)
                    toggleFullscreen();
                else
                    saveScreenshotOfScreen();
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
        default: break;
        }
    }
    return keyPressed;
}
