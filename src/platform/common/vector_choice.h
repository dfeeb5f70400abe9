// The vector path a program runs, as EMBERFLOW_VECTORS asks: every program's main calls this once it
// has read its command line, before anything else.
#pragma once

#include <cstdio>
#include <cstdlib>

#include "driver/frame_paths.h"

// Chooses the path named by EMBERFLOW_VECTORS (baseline, also spelt plain, avx2, avx512, neon; unset
// or empty: the widest the processor runs). A name this processor cannot run, or an unknown one,
// ends the program with one line on standard error and status 2.
inline void chooseVectorPathOrExit(const char* programName) {
    const char* name = std::getenv("EMBERFLOW_VECTORS");
    switch (requestVectorPath(name)) {
    case VectorPathRequest::Chosen: return;
    case VectorPathRequest::NotRunnable:
        std::fprintf(stderr, "%s: EMBERFLOW_VECTORS=%s: this processor or build has no %s path\n", programName, name,
                     name);
        break;
    case VectorPathRequest::Unknown:
        std::fprintf(stderr, "%s: EMBERFLOW_VECTORS=%s: unknown vector path (baseline, avx2, avx512 or neon)\n",
                     programName, name);
        break;
    }
    std::exit(2);
}
