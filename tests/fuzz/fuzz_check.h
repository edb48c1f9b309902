// The one check of the fuzz targets: it stops the run with a message the
// crash report keeps, so the fuzzer records the input.
#ifndef TOVEMIRA_FUZZ_CHECK_H
#define TOVEMIRA_FUZZ_CHECK_H

#include <cstdio>
#include <cstdlib>

// Aborts with `what` when `holds` is false.
inline void FuzzCheck(bool holds, const char *what)
{
    if (holds)
        return;
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
}

#endif
