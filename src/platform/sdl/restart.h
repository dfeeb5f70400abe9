// Starting the demo again with another image: the program run anew, as with --image PATH.
#pragma once

// Keeps the command line the program was started with, to start it again with.
void rememberCommandLine(int argc, char** argv);
// Starts the program again in this one's place with the image at path (a dropped file), its other
// options as they were, and fullscreen if the window is now: exactly as `--image path` loads it,
// on a fresh start. Returns, with one line on the standard error, only when the file cannot be
// read (the demo goes on); ends the program with status 1 when it cannot be started again.
void restartWithImage(const char* path);
