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

// What a launcher's manifest declares beyond the default one; each feature
// is one element of the manifest's one windowsSettings element.
struct ManifestFeatures {
    bool utf8CodePage = false;   // activeCodePage UTF-8 (property 17: unicode)
};

// The packager's manifest with `features`: DefaultManifest() byte for byte
// when none is on, else the same with one
// <application xmlns="urn:schemas-microsoft-com:asm.v3"><windowsSettings>
// element before </assembly>, holding each feature's element.
std::string ApplicationManifest(const ManifestFeatures &features);

// What inspect says about a manifest resource.
struct ManifestSummary {
    uint32_t size = 0;
    bool packagerDefault = false;   // byte for byte ApplicationManifest() of the features it declares
    std::string executionLevel;     // asInvoker, highestAvailable, requireAdministrator, or empty
    std::string activeCodePage;     // the activeCodePage element's text, blanks trimmed; empty without one
    bool commonControls6 = false;   // depends on Microsoft.Windows.Common-Controls
    std::string dpiAware;           // the dpiAware element's text ("true/PM"), empty when none
    std::string dpiAwareness;       // the dpiAwareness element's text, empty when none
};

// Summarises a manifest: whether it is the packager's own, which execution
// level it asks for (the first level="..." of a requestedExecutionLevel
// element, when it is one of the three known), its active code page,
// whether it depends on Common Controls, and its DPI awareness elements.
ManifestSummary SummariseManifest(ByteView data);

}  // namespace tovemira

#endif
