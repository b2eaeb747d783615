#pragma once

// A promise the code under test makes about any input. A broken one aborts with its text, so that
// libFuzzer keeps the input as a crash and the replay program stops on it.

#include <cstdio>
#include <cstdlib>

inline void FuzzRequire(bool holds, const char* promise)
{
    if (holds)
        return;
    std::fprintf(stderr, "Broken promise: %s\n", promise);
    std::abort();
}
