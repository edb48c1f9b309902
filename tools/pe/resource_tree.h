// Building and reading the resource directory of a PE resource section: the
// three-level tree type / name / language with its data entries.
#ifndef TOVEMIRA_TOOLS_RESOURCE_TREE_H
#define TOVEMIRA_TOOLS_RESOURCE_TREE_H

#include "tools/base/bytes.h"

#include <string>
#include <vector>

namespace tovemira {

const uint16_t RT_BITMAP_ID = 2;
const uint16_t RT_ICON_ID = 3;
const uint16_t RT_RCDATA_ID = 10;
const uint16_t RT_GROUP_ICON_ID = 14;
const uint16_t RT_VERSION_ID = 16;
const uint16_t RT_MANIFEST_ID = 24;
const uint16_t LANGUAGE_NEUTRAL_DEFAULT = 1024;  // 0x0400

// One resource to store, named by integers only.
struct ResourceEntry {
    uint16_t type = 0;
    uint16_t id = 0;
    uint16_t language = 0;
    Bytes data;
};

// The bytes of a resource section holding `entries`, to be placed at
// `sectionRva`: directories sorted by id, then the data entries, then each
// resource's data on an 8-byte boundary. Throws FormatError on a duplicate
// (type, id, language).
Bytes BuildResourceSection(std::vector<ResourceEntry> entries, uint32_t sectionRva);

// A level of the tree: an integer id, or a name stored as UTF-16 (kept here
// as text with every non-ASCII unit replaced by '?').
struct ResourceKey {
    bool isName = false;
    uint32_t id = 0;
    std::string name;
};

struct FoundResource {
    ResourceKey type;
    ResourceKey name;
    ResourceKey language;
    uint32_t dataRva = 0;
    ByteView data;        // inside the section view given to ReadResourceTree
    // Windows looks a numbered entry up by binary search over a
    // directory's numbered entries, which must follow the named ones in
    // ascending order: false when that search, at some level, does not
    // land on this resource (FindResourceEx does not find it).
    bool searchable = true;
};

// Reads every leaf of the resource tree of `section` (the resource section's
// raw bytes, whose first byte has RVA `sectionRva`; the root directory is
// at `rootRva`). Throws FormatError when a directory, entry or data block
// lies outside the section or the tree is malformed. `unsorted`, when
// given, receives one line for each directory whose entries are not in the
// order Windows's search needs (named first, then ids ascending).
std::vector<FoundResource> ReadResourceTree(ByteView section, uint32_t sectionRva, uint32_t rootRva,
                                            std::vector<std::string> *unsorted = nullptr);

// "icon", "bitmap", "RCDATA", ... or the number.
std::string ResourceTypeName(const ResourceKey &type);

}  // namespace tovemira

#endif
