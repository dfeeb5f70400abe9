// The window's events: keys into the keyboard queue, the window's own keys, closes and redraws.
#include "platform/sdl/events.h"

#include <SDL.h>

#include <cstdio>

#include "platform/sdl/keys.h"
#include "platform/sdl/picture.h"
#include "platform/sdl/restart.h"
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

// Whether text events come for typed keys here; until one has, printable keys are read from
// their key presses (SDL on Wayland may send those alone).
bool textEventsCome;

// Whether a text event is waiting in the queue: on X11 it follows its key press at once.
bool textEventQueued() {
    SDL_Event next;
    return SDL_PeepEvents(&next, 1, SDL_PEEKEVENT, SDL_TEXTINPUT, SDL_TEXTINPUT) > 0;
}

void keyPressed(const SDL_KeyboardEvent& event, bool& programKey) {
    const SDL_Keysym& key = event.keysym;
    WindowKey own = windowKeyForPress(key.scancode, key.mod);
    if (own != WindowKey::None) {
        if (event.repeat) return;
        if (own == WindowKey::ToggleFullscreen)
            toggleFullscreen();
        else
            saveScreenshotOfScreen();
        return;
    }
    ConsoleKey console = consoleKeyForPress(key.scancode, key.sym, key.mod);
    for (int i = 0; i < console.count; ++i) keyboardPush(console.codes[i]);
    if (console.count == 0 && !textEventsCome && !textEventQueued())
        if (uint8_t c = consoleCharacterOfKey(key.sym, key.mod)) keyboardPush(c);
    if (!isModifierKey(key.scancode) && !event.repeat) programKey = true;
}

}  // namespace

bool handleWindowEvents(int waitMilliseconds) {
    if (waitMilliseconds > 0) SDL_WaitEventTimeout(nullptr, waitMilliseconds);
    bool programKeyPressed = false;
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
        case SDL_KEYDOWN:
            // Another program's window (a screensaver's): its keys are the user's way back, not ours.
            if (!windowIsForeign()) keyPressed(event.key, programKeyPressed);
            break;
        case SDL_TEXTINPUT: {
            if (windowIsForeign()) break;
            textEventsCome = true;
            uint8_t codes[SDL_TEXTINPUTEVENT_TEXT_SIZE];
            int count = consoleCodesForText(event.text.text, codes, SDL_TEXTINPUTEVENT_TEXT_SIZE);
            for (int i = 0; i < count; ++i) keyboardPush(codes[i]);
            break;
        }
        case SDL_DROPFILE:
            if (!windowIsForeign()) restartWithImage(event.drop.file);
            SDL_free(event.drop.file);
            break;
        default: break;
        }
    }
    return programKeyPressed;
}
