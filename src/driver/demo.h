// The demo's start-up, its frame, its run control and its exit screen, as separate calls.
#pragma once

#include <cstdint>

#include "fire/field_size.h"  // the cooling image: FIELD_HEIGHT rows of FIELD_WIDTH bytes

constexpr int32_t RUN_OUT_FRAMES = 100;
constexpr int32_t SPACE_KEY = 32;
constexpr const char* IMAGE_FILE_NAME = "fire.dat";
constexpr const char* IMAGE_MISSING_MESSAGE = "fire.dat not found";

// 14 spaces, the name, ", fire in C++: " and the address: 64 characters, no line end.
constexpr const char CREDIT_LINE[] = "              emberflow, fire in C++: https://emberflow.example/";
static_assert(sizeof CREDIT_LINE - 1 == 64);

// The exit screen's fade: EXIT_FADE_STEPS retraces, after each of which DAC entry EXIT_FADE_ENTRY
// is set to the grey EXIT_FADE_STEP times the step's number (0, 2, ..., 38).
constexpr int EXIT_FADE_STEPS = 20;
constexpr int EXIT_FADE_ENTRY = 7;
constexpr int EXIT_FADE_STEP = 2;

extern int32_t vsyncEnabled;   // 1: wait for retrace before each blit
extern int32_t exitCountdown;  // 0 while running; the frames left during the run-out
extern int32_t warpPhase;      // 0: this frame relaxes the mesh and copies; 1: it warps

// Takes the widest vector path unless one was chosen, builds every table and buffer and switches
// to mode 0x13, reading the cooling image from the file: up to FIELD_SIZE bytes, a short file
// filling only the start. False when the image could not be opened: the screen is back in text
// mode with IMAGE_MISSING_MESSAGE shown, and the demo must end (with status 1). The fields must
// hold zeros, as they do at program start.
bool startUp(const char* imageFileName = IMAGE_FILE_NAME);
// The same with the image a front end has read (FIELD_SIZE bytes), or null when it could not read
// one, which ends as a file that cannot be opened does.
bool startUpWithImage(const uint8_t* image);
// Runs one frame; false when the run-out has ended and no step of this frame ran.
bool runFrame();
// Text mode, the credit line, and its fade-in over 20 retraces.
void showExitScreen();
// The whole program: start-up, frames until the run-out ends, the exit screen. Its exit status:
// 0, or 1 when the image could not be read.
int runDemo(const char* imageFileName = IMAGE_FILE_NAME);
int runDemoWithImage(const uint8_t* image);
