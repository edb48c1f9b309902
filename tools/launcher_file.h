// Reading a finished launcher file back: its image, the resources and
// launch properties it stores and the archive appended behind the image;
// and the list of problems that would stop it from launching as meant.
#ifndef TOVEMIRA_TOOLS_LAUNCHER_FILE_H
#define TOVEMIRA_TOOLS_LAUNCHER_FILE_H

#include "tools/archive/zip_archive.h"
#include "tools/art/bitmap_file.h"
#include "tools/art/icon_file.h"
#include "tools/base/bytes.h"
#include "tools/config/launch_rules.h"
#include "tools/config/message_overrides.h"
#include "tools/pe/manifest.h"
#include "tools/pe/pe_image.h"
#include "tools/pe/version_block.h"
#include "tools/sign/signature_layout.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tovemira {

// One resource of the image, summarised.
struct ResourceSummary {
    std::string type;          // "RCDATA", "icon", ... or a number or a quoted name
    uint32_t typeId = 0;       // 0 for a named type
    std::string name;          // the id as text, or a quoted name
    uint32_t id = 0;           // 0 for a named resource
    uint32_t language = 0;
    uint32_t size = 0;
    bool searchable = true;    // Windows's search finds it (FindResourceEx)
};

// A stored launch property as the launcher reads it.
struct StoredProperty {
    std::string text;          // Windows-1252 bytes up to the first NUL
    uint32_t storedSize = 0;   // the resource's recorded size
    bool terminated = false;   // a NUL lies within the recorded size
};

struct LauncherFile {
    uint64_t fileSize = 0;
    PeImage pe;
    int resourceSection = -1;          // index into pe.sections, -1 when none
    bool resourceSectionLast = false;
    bool checksumSet = false;
    bool checksumValid = false;                      // over the image, as wrap writes it
    bool checksumWholeFile = false;                  // over the whole file, as signing tools write it
                                                     // (computed only when the image's does not match)
    SignatureSummary signature;
    std::vector<ResourceSummary> resources;
    std::map<uint16_t, StoredProperty> properties;   // RCDATA of PROPERTY_DEFS' ids under language 1024
    std::map<uint16_t, StoredOverride> messages;     // message overrides, RCDATA 20 and up
    bool hasIconGroup = false;
    std::vector<IconGroupEntry> icons;               // entries of icon group 1
    std::optional<DibInfo> bitmap;                   // bitmap 1
    std::optional<VersionBlock> version;             // version 1, any language, when readable
    std::string versionProblem;                      // why version 1 cannot be read
    std::optional<ManifestSummary> manifest;         // manifest 1, any language
    uint64_t archiveSize = 0;
    ArchiveReport archive;
    std::vector<std::string> structureProblems;      // resources that cannot be read
};

// Reads a launcher file. Throws FormatError only when the file is not a PE
// image at all or its headers are cut short; every other fault lands in
// structureProblems or the archive report.
LauncherFile ReadLauncherFile(ByteView file);

// What stands between the file and the launch it is meant for: the layout,
// the stored bytes, the settings (by the rules `wrap` applies too) and the
// archive.
std::vector<Finding> CheckLauncherFile(const LauncherFile &launcher);

}  // namespace tovemira

#endif
