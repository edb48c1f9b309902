// The application manifest (resource type 24, id 1) the packager writes by
// default: the launcher runs as the user who starts it, never asking for
// elevation because of its name ("Setup", "Update", ...), and declares the
// Windows versions it supports, Vista to 11. The launcher never reads it.
#ifndef TOVEMIRA_TOOLS_MANIFEST_H
#define TOVEMIRA_TOOLS_MANIFEST_H

#include "tools/base/bytes.h"

#include <string>

namespace tovemira {

// The manifest's bytes (UTF-8 XML).
const std::string &DefaultManifest();

// What inspect says about a manifest resource.
struct ManifestSummary {
    uint32_t size = 0;
    bool packagerDefault = false;   // byte for byte the one above
    std::string executionLevel;     // asInvoker, highestAvailable, requireAdministrator, or empty
};

// Summarises a manifest: whether it is the packager's own and which
// execution level it asks for (the first level="..." of a
// requestedExecutionLevel element, when it is one of the three known).
ManifestSummary SummariseManifest(ByteView data);

}  // namespace tovemira

#endif
