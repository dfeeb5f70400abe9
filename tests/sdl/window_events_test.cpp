// The window's events turned into the keyboard's characters: a printable key's character comes from
// its text where text comes, from the key press where it does not, and never twice.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/sdl/events.h"
#include "vga/vga.h"

namespace {

void pushKeyPress(SDL_Scancode scancode, SDL_Keycode key) {
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.state = SDL_PRESSED;
    event.key.keysym.scancode = scancode;
    event.key.keysym.sym = key;
    ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
}

void pushText(const char* text) {
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    std::strcpy(event.text.text, text);
    ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
}

std::string keysRead() {
    std::string keys;
    while (keyAvailable()) keys += static_cast<char>(readKey());
    return keys;
}

TEST(WindowEvents, APrintableKeyGivesItsCharacterOnceWhetherTextComesOrNot) {
    ASSERT_EQ(SDL_Init(SDL_INIT_EVENTS), 0) << SDL_GetError();
    SDL_EventState(SDL_TEXTINPUT, SDL_ENABLE);
    // A desktop that sends key presses alone, as SDL does on some Wayland compositors.
    pushKeyPress(SDL_SCANCODE_A, SDLK_a);
    EXPECT_TRUE(handleWindowEvents());
    EXPECT_EQ(keysRead(), "a");
    // One that sends the text right after the press, as X11 does: the text alone counts.
    pushKeyPress(SDL_SCANCODE_B, SDLK_b);
    pushText("b");
    EXPECT_TRUE(handleWindowEvents());
    EXPECT_EQ(keysRead(), "b");
    // Once text has come, it is the one source of printable characters.
    pushKeyPress(SDL_SCANCODE_C, SDLK_c);
    handleWindowEvents();
    pushText("C");
    handleWindowEvents();
    EXPECT_EQ(keysRead(), "C");
    // Keys of their own character still come from the press.
    pushKeyPress(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE);
    pushText("x");
    handleWindowEvents();
    EXPECT_EQ(keysRead(),
              "\x1B"
              "x");
    SDL_Quit();
}

}  // namespace
