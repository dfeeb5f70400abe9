// The recorder's messages on standard error: problems, and a progress line on a terminal.
#pragma once

// Prints "emberflow-record: " and the formatted text as one line, after erasing any progress line.
void reportProblem(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Removes path if it is a plain file: what a failed or empty output leaves is not kept, but a
// device such as /dev/null given as the output stays.
void removeOutput(const char* path);

// A run of at most maxFrames frames begins. The progress line appears only while standard error
// is a terminal, once the run has taken a second (EMBERFLOW_PROGRESS_AFTER_MS milliseconds when
// that is set, for tests), and is redrawn a few times a second.
void progressStart(long maxFrames);
void progressFrame(long frame);
void progressExitStep(int step);
// Erases the progress line, if one is shown.
void progressEnd();
