// The signals that ask a program to end (Ctrl+C's SIGINT, SIGTERM), noted for a program whose own
// loop ends it, so that it puts its screen back first.
#pragma once

enum class EndingSignal { None, Interrupt, Terminate };

// Installs handlers for SIGINT and SIGTERM that only note the signal. A SIGINT ignored when the
// program started (a background job of a script, nohup) stays ignored.
void noteEndingSignals();
// The signal noted first since noteEndingSignals, or None.
EndingSignal endingSignalNoted();
// 128 + the signal's number, as a shell reports a program the signal ended: 130 for Interrupt,
// 143 for Terminate (0 for None).
int conventionalStatus(EndingSignal signal);
