// Checking a ZIP archive in Java archive form: its end records, the offsets
// of its central directory and local headers, the manifest and its
// Main-Class attribute, and the entry digests of a signed archive. Offsets
// are taken as Java takes them: the central directory ends where the end
// record starts, and the local header offsets count from where the
// directory's own offset says the archive starts (so a prefix whose offsets
// were never adjusted is read as Java reads it).
//
// One offset is different: the ZIP64 end locator's offset of the ZIP64 end
// record. Java finds the ZIP64 end record through it as a position in the
// whole file, and works out where the archive starts from there; so behind
// an image that field alone must count from the file's first byte.
#ifndef TOVEMIRA_TOOLS_ZIP_ARCHIVE_H
#define TOVEMIRA_TOOLS_ZIP_ARCHIVE_H

#include "tools/base/bytes.h"
#include "tools/base/file_io.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovemira {

// The end records every reader of an archive's tail looks for: their
// signatures and sizes (the end record's without its comment).
const uint32_t ZIP_END_SIGNATURE = 0x06054B50;
const uint32_t ZIP64_END_LOCATOR_SIGNATURE = 0x07064B50;
const size_t ZIP_END_SIZE = 22;
const size_t ZIP64_END_LOCATOR_SIZE = 20;
const size_t ZIP_COMMENT_MAX = 0xFFFF;

struct ArchiveReport {
    bool isZip = false;              // an end-of-central-directory record was found
    bool sound = false;              // end records and every offset check out
    std::vector<std::string> problems;   // what java -jar refuses
    std::vector<std::string> warnings;   // faults the runtime passes over, or may
    uint64_t entries = 0;
    bool hasManifest = false;
    std::optional<std::string> mainClass;
    // With a ZIP64 end locator: where its 8-byte offset field lies in the
    // archive, and the ZIP64 end record's position in the archive.
    std::optional<uint64_t> zip64LocatorField;
    uint64_t zip64End = 0;
    // Where the local header offsets count from, relative to the archive's
    // first byte: 0, or the length of a prefix whose offsets were never
    // adjusted (Java compensates).
    int64_t offsetBase = 0;
};

// Copies [offset, offset + count) of the archive into `into`; false when
// the range cannot be read.
using ArchiveReadAt = std::function<bool(uint64_t offset, uint8_t *into, size_t count)>;

// Checks the archive that `archive` holds from its first to its last byte
// as Java's ZIP reader reads it: besides the end records and offsets, every
// entry name must be UTF-8 (whatever its flags say), every entry stored or
// deflated and not encrypted, every block of a central extra field within
// the field (a ZIP64 block of a size Java accepts), and the main class
// readable; a local header that disagrees with the central directory, and a
// Main-Class naming no class in the archive, are warnings. The archive lies
// `base` bytes into a file (0: the archive is the file). A ZIP64
// locator must then hold base + the ZIP64 end record's position.
// Never throws for malformed content: every fault is a line in `problems`.
// With `readAt` (reading the same bytes as `archive` holds), the local
// headers, spread over the whole archive, are read through it in windows
// instead of from the view: for a mapped file, that spares mapping pages
// that nothing else reads.
ArchiveReport InspectArchive(ByteView archive, uint64_t base = 0, const ArchiveReadAt &readAt = nullptr);

// A JAR file that is an archive from its first byte, its local headers read
// through the file.
ArchiveReport InspectArchive(const FileContent &jar);

// A manifest read as java -jar reads it: by java.util.jar.Manifest's rules
// (lines of at most 512 bytes with their line end, each header
// "Name: value" with a blank after the colon and a name of 1 to 70 letters,
// digits, '-' or '_', continuation lines starting with one blank, sections
// after the main one starting with "Name: "), and a last line without its
// line end passed over as Java does (the launcher library refuses one that
// continues a header).
struct ManifestSection {
    std::string name;
    std::vector<std::pair<std::string, std::string>> attributes;
    size_t start = 0, end = 0;   // its bytes, the empty line that ends it included
};

struct ManifestReading {
    std::string fault;                       // why Java cannot read it; "" when it can
    std::optional<std::string> mainClass;    // the main section's last Main-Class, trimmed
    bool lastLineIgnored = false;            // a last line without its line end was passed over
    ManifestSection main;                    // the main section (no name)
    std::vector<ManifestSection> sections;   // the sections after the main one
};

ManifestReading ReadManifest(std::string_view manifest);

// The value of the Main-Class attribute in the main section of a manifest,
// or nothing: the last one, as Java takes it. Continuation lines (starting
// with one blank) are joined; attribute names compare without regard to
// case.
std::optional<std::string> ManifestMainClass(std::string_view manifest);

}  // namespace tovemira

#endif
