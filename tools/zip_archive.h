// Checking a ZIP archive in Java archive form: its end records, the offsets
// of its central directory and local headers (relative to the archive's own
// first byte), and the Main-Class attribute of its manifest.
#ifndef TOVEMIRA_TOOLS_ZIP_ARCHIVE_H
#define TOVEMIRA_TOOLS_ZIP_ARCHIVE_H

#include "bytes.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovemira {

struct ArchiveReport {
    bool isZip = false;              // an end-of-central-directory record was found
    bool sound = false;              // end records and every offset check out
    std::vector<std::string> problems;
    uint64_t entries = 0;
    bool hasManifest = false;
    std::optional<std::string> mainClass;
};

// Checks the archive that `archive` holds from its first to its last byte.
// Never throws for malformed content: every fault is a line in `problems`.
ArchiveReport InspectArchive(ByteView archive);

// The value of the Main-Class attribute in the main section of a manifest,
// or nothing. Continuation lines (starting with one blank) are joined;
// attribute names compare without regard to case.
std::optional<std::string> ManifestMainClass(std::string_view manifest);

}  // namespace tovemira

#endif
