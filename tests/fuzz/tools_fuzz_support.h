// For the packager's fuzz targets: a reader may refuse its input only with
// FormatError; any other exception escapes and the fuzzer reports it.
#ifndef TOVEMIRA_TOOLS_FUZZ_SUPPORT_H
#define TOVEMIRA_TOOLS_FUZZ_SUPPORT_H

#include "bytes.h"

#include <cstdio>
#include <cstdlib>

inline void FuzzCheck(bool holds, const char *what)
{
    if (holds)
        return;
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
}

// Runs `read`; a FormatError (a refused input) ends the case quietly.
template <typename Read>
void Refusable(Read read)
{
    try {
        read();
    } catch (const tovemira::FormatError &) {
    }
}

#endif
