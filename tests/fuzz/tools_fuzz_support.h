// For the packager's fuzz targets: a reader may refuse its input only with
// FormatError; any other exception escapes and the fuzzer reports it.
#ifndef TOVEMIRA_TOOLS_FUZZ_SUPPORT_H
#define TOVEMIRA_TOOLS_FUZZ_SUPPORT_H

#include "fuzz_check.h"
#include "tools/base/bytes.h"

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
