// The recorder's side of the host contract: retraces that never wait, no keyboard of its own,
// and the exit screen's fade steps handed to the recording.
#pragma once

#include <cstdio>

#include "platform/record/recording.h"

// The recording that the exit screen's fade steps go to, and where the program's own text (the
// line ends and the credit line) goes. Set before the first frame.
void recorderHostStart(Recording& recording, std::FILE* programText);
// The demo has ended its frames and shows the exit screen next.
void recorderHostEnterExitScreen();
// True once recording a fade step has failed.
bool recorderHostFailed();
