// The application manifest (resource type 24, id 1) the packager writes by
// default: the launcher runs as the user who starts it, never asking for
// elevation because of its name ("Setup", "Update", ...), depends on
// Common Controls 6 (visual styles), and declares the Windows versions it
// supports, Vista to 11. It declares no DPI awareness: the launcher sets it
// for an in-process runtime of Java 9 and later. The launcher never reads it.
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
    bool commonControls6 = false;   // depends on Microsoft.Windows.Common-Controls
    std::string dpiAware;           // the dpiAware element's text ("true/PM"), empty when none
    std::string dpiAwareness;       // the dpiAwareness element's text, empty when none
};

// Summarises a manifest: whether it is the packager's own and which
// execution level it asks for (the first level="..." of a
// requestedExecutionLevel element, when it is one of the three known),
// whether it depends on Common Controls, and its DPI awareness elements.
ManifestSummary SummariseManifest(ByteView data);

}  // namespace tovemira

#endif
