// The tail of a launcher file as signing leaves it: the appended archive's
// end record, the ZIP comment behind it and the Authenticode certificate
// table that a signer appends last. Java (and so the launcher, which starts
// `java -jar` on its own file) accepts the archive only when the end record,
// its 22 bytes and its comment reach exactly to the end of the file; a
// signature therefore has to lie inside the comment. Pure functions over
// bytes.
#ifndef TOVEMIRA_TOOLS_SIGNATURE_LAYOUT_H
#define TOVEMIRA_TOOLS_SIGNATURE_LAYOUT_H

#include "tools/archive/zip_archive.h"
#include "tools/base/bytes.h"
#include "tools/pe/pe_image.h"

#include <string>
#include <vector>

namespace tovemira {

const size_t CERTIFICATE_ALIGNMENT = 8;

// The certificate table named by the security entry of the data directory.
struct SignatureInfo {
    bool present = false;      // the entry is set
    uint64_t offset = 0;       // file offset of the table
    uint64_t size = 0;         // its size as the entry gives it
    bool inFile = false;       // the table lies inside the file
    bool last = false;         // ... and ends exactly at the file's end
    uint32_t firstLength = 0;  // dwLength of the first certificate
    uint16_t firstRevision = 0, firstType = 0;
};

// The end record of the archive behind the image.
struct ArchiveEnd {
    bool found = false;
    uint64_t position = 0;     // file offset of the end record
    uint16_t commentLength = 0;
    bool zip64 = false;        // a ZIP64 end record locator precedes it
    // Where the comment claims to end.
    uint64_t CommentEnd() const { return position + ZIP_END_SIZE + commentLength; }
};

// What the security entry of `pe` says about `file`'s certificate table.
SignatureInfo ReadSignatureInfo(ByteView file, const PeImage &pe);

// The last end record in file[archiveStart, searchEnd) whose central
// directory (offset and size relative to archiveStart) ends where the
// record starts, or a ZIP64 one; found == false when there is none.
ArchiveEnd FindArchiveEnd(ByteView file, uint64_t archiveStart, uint64_t searchEnd);

// The PE checksum computed over the whole file (what signing tools write).
uint32_t WholeFileChecksum(ByteView file, const PeImage &pe);

// File offset of the security (certificate table) entry of the data
// directory; the image must have one.
size_t SecurityEntryOffset(const PeImage &pe);

// True when the 4-byte end record signature "PK\5\6" occurs in `bytes`.
bool HoldsEndRecordSignature(ByteView bytes);

// What `inspect` and `check` say about a launcher's signature.
struct SignatureSummary {
    SignatureInfo table;
    bool archiveReachesEnd = false;   // the end record's comment ends at the file's end
    std::vector<std::string> problems; // each breaks the launch or the signature
};

SignatureSummary SummariseSignature(ByteView file, const PeImage &pe);

// One line for `inspect`: the signature and whether the archive still
// reaches the end of the file.
std::string SignatureText(const SignatureSummary &summary);

}  // namespace tovemira

#endif
