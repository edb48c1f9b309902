/*
 * Finds the archive's end record and the certificate table in a launcher's bytes and judges
 * whether the two fit together. SummariseSignature reads the table first, because its offset
 * bounds the backward search for the end record, and then compares the end of the record's comment
 * with the file size. SignatureText puts that result into one line of text.
 */
#include "tools/sign/signature_layout.h"

#include <algorithm>

namespace tovemira {

namespace {

const uint8_t END_SIGNATURE_BYTES[4] = {'P', 'K', 5, 6};

// A ZIP64 archive marks the fields it moved to the ZIP64 record with all ones.
bool MarksZip64(ByteView file, uint64_t p) {
    return file.U16(p + 10, "end record") == 0xFFFF || file.U32(p + 12, "end record") == 0xFFFFFFFF ||
           file.U32(p + 16, "end record") == 0xFFFFFFFF;
}

bool HasZip64Locator(ByteView file, uint64_t p, uint64_t archiveStart) {
    // The bound is tested by adding to archiveStart, so the subtraction below cannot wrap when p
    // is small.
    return p >= archiveStart + ZIP64_END_LOCATOR_SIZE &&
           file.U32(size_t(p - ZIP64_END_LOCATOR_SIZE), "zip64 locator") == ZIP64_END_LOCATOR_SIGNATURE;
}

}  // namespace

size_t SecurityEntryOffset(const PeImage &pe) {
    // The data directories start 96 bytes into a PE32 optional header and 112 into a PE32+ one.
    // Entries take 8 bytes each, so index 4, the certificate table's in PE, lies at 128 or 144.
    return pe.optionalHeaderOffset + (pe.pe32Plus ? 112 : 96) + 8 * size_t(PE_DIRECTORY_CERTIFICATE);
}

SignatureInfo ReadSignatureInfo(ByteView file, const PeImage &pe) {
    SignatureInfo s;
    if (pe.directories.size() <= PE_DIRECTORY_CERTIFICATE) return s;
    const PeDirectory &entry = pe.directories[PE_DIRECTORY_CERTIFICATE];
    // One zero field alone still counts as an entry, so a half-filled one is reported rather than
    // taken for an unsigned file.
    if (entry.address == 0 && entry.size == 0) return s;
    s.present = true;
    s.offset = entry.address;
    s.size = entry.size;
    // The 8 bytes are the header read below: a 4-byte length, a 2-byte revision and a 2-byte type.
    s.inFile = s.offset + s.size <= file.size && s.size >= 8;
    s.last = s.inFile && s.offset + s.size == file.size;
    if (s.inFile) {
        s.firstLength = file.U32(size_t(s.offset), "certificate");
        s.firstRevision = file.U16(size_t(s.offset + 4), "certificate");
        s.firstType = file.U16(size_t(s.offset + 6), "certificate");
    }
    return s;
}

ArchiveEnd FindArchiveEnd(ByteView file, uint64_t archiveStart, uint64_t searchEnd) {
    ArchiveEnd end;
    searchEnd = std::min<uint64_t>(searchEnd, file.size);
    if (searchEnd < archiveStart + ZIP_END_SIZE) return end;
    // A comment holds at most 65,535 bytes, so no record that reaches searchEnd can start lower
    // than this.
    uint64_t lowest = std::max<uint64_t>(archiveStart, searchEnd > ZIP_END_SIZE + ZIP_COMMENT_MAX
                                                           ? searchEnd - ZIP_END_SIZE - ZIP_COMMENT_MAX
                                                           : 0);
    // The test decrements p before the body runs: with searchEnd at 1000 and a 22-byte record the
    // first p is 978, and `lowest` itself is still tried. Counting down this way also ends
    // properly when lowest is 0.
    for (uint64_t p = searchEnd - ZIP_END_SIZE + 1; p-- > lowest;) {
        if (file.U32(size_t(p), "end record") != ZIP_END_SIGNATURE) continue;
        bool zip64 = HasZip64Locator(file, p, archiveStart);
        // Widened to 64 bits before adding, as two 32-bit fields can overflow. With archiveStart
        // 4096, a directory at 500 and 100 bytes long, the record must lie at 4696; signature
        // bytes found by chance elsewhere are passed over.
        uint64_t directoryEnd = uint64_t(file.U32(size_t(p + 16), "end record")) + file.U32(size_t(p + 12), "end record");
        bool plain = !MarksZip64(file, p) && archiveStart + directoryEnd == p;
        if (!zip64 && !plain) continue;
        end.found = true;
        end.position = p;
        // Taken as recorded and not held against searchEnd: in a signed launcher the comment runs
        // on over the certificate table, behind the searched range.
        end.commentLength = file.U16(size_t(p + 20), "end record");
        end.zip64 = zip64;
        return end;
    }
    return end;
}

uint32_t WholeFileChecksum(ByteView file, const PeImage &pe) { return PeChecksum(file, PeChecksumOffset(pe)); }

bool HoldsEndRecordSignature(ByteView bytes) {
    return std::search(bytes.data, bytes.data + bytes.size, END_SIGNATURE_BYTES, END_SIGNATURE_BYTES + 4) !=
           bytes.data + bytes.size;
}

SignatureSummary SummariseSignature(ByteView file, const PeImage &pe) {
    SignatureSummary s;
    s.table = ReadSignatureInfo(file, pe);
    uint64_t unsignedEnd = s.table.inFile ? s.table.offset : file.size;
    ArchiveEnd end = FindArchiveEnd(file, pe.imageEnd, unsignedEnd);
    s.archiveReachesEnd = end.found && end.CommentEnd() == file.size;
    if (!s.table.present) return s;
    if (!s.table.inFile) {
        s.problems.push_back("the certificate table (offset " + std::to_string(s.table.offset) + ", " +
                             std::to_string(s.table.size) + " bytes) lies outside the file: the signature is broken");
        return s;
    }
    // The table lies inside the file from here on, so this difference cannot go below zero.
    if (!s.table.last)
        s.problems.push_back(std::to_string(file.size - s.table.offset - s.table.size) +
                             " bytes follow the certificate table, which signing tools leave last");
    if (end.found && !s.archiveReachesEnd && end.CommentEnd() <= s.table.offset)
        s.problems.push_back(
            "the launcher was signed without room for the signature: the archive's comment ends at offset " +
            std::to_string(end.CommentEnd()) + ", but the file goes on to " + std::to_string(file.size) +
            ", so java and the launcher refuse the archive (\"Invalid or corrupt jarfile\") and the launcher does "
            "not start; sign it with `tovemira sign` instead, which makes the comment cover the signature");
    return s;
}

std::string SignatureText(const SignatureSummary &s) {
    std::string reach = s.archiveReachesEnd ? "the archive reaches the end of the file"
                                            : "the archive does NOT reach the end of the file";
    if (!s.table.present) return "none";
    if (!s.table.inFile) return "certificate table outside the file (broken)";
    // Type 2 is the PE format's number for PKCS#7 signed data. firstType is read only for a table
    // inside the file, hence the tests above.
    std::string kind = s.table.firstType == 2 ? "Authenticode (PKCS#7)" : "certificate type " + std::to_string(s.table.firstType);
    return kind + ", certificate table " + std::to_string(s.table.size) + " bytes at offset " +
           std::to_string(s.table.offset) + (s.table.last ? ", last in the file; " : ", NOT last in the file; ") + reach;
}

}  // namespace tovemira
