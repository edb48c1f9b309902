#include "tools/sign/signing.h"

#include "tools/base/file_io.h"
#include "tools/pe/pe_image.h"
#include "tools/sign/signature_layout.h"

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <map>
#include <random>

namespace tovemira {

namespace fs = std::filesystem;

namespace {

std::string Thousands(uint64_t v) {
    std::string digits = std::to_string(v), out;
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

bool AllZero(ByteView bytes) {
    return std::all_of(bytes.data, bytes.data + bytes.size, [](uint8_t b) { return b == 0; });
}

// Cuts an old certificate table off and clears the entry naming it.
void RemoveSignature(Bytes &file, const PeImage &pe, std::vector<std::string> *notes) {
    SignatureInfo old = ReadSignatureInfo(file, pe);
    if (!old.present) return;
    if (!old.inFile || old.offset < pe.imageEnd)
        throw FormatError("its certificate table entry (offset " + std::to_string(old.offset) + ", " +
                          std::to_string(old.size) + " bytes) does not point behind the image into the file");
    uint64_t behind = file.size() - old.offset - old.size;
    file.resize(size_t(old.offset));
    std::fill_n(file.begin() + long(SecurityEntryOffset(pe)), 8, 0);
    if (notes)
        notes->push_back("removed the existing signature (" + Thousands(old.size) + " bytes" +
                         (behind ? ", and " + Thousands(behind) + " bytes behind it" : std::string()) + ")");
}

// A scratch file, written as every output is: a failure names the
// temporary directory and the way to another, not the file it removed.
void WriteBytes(const fs::path &path, ByteView bytes) { WriteFileAtomically(path, {OutputPart(bytes)}); }

// The size seen most often; on a tie the latest of them.
uint64_t MostSeen(const std::map<uint64_t, int> &counts, uint64_t latest) {
    uint64_t best = latest;
    for (const auto &[size, count] : counts)
        if (count > counts.at(best)) best = size;
    return best;
}

std::string SizesText(const std::vector<uint64_t> &sizes) {
    std::string out;
    for (uint64_t s : sizes) out += (out.empty() ? "" : ", ") + Thousands(s);
    return out;
}

// Where temporary files were asked to go, for a message when that place
// cannot be used: the variable that names it and its value.
std::string TemporaryDirectoryText() {
    for (const char *name : {"TMPDIR", "TMP", "TEMP"})
        if (const char *value = std::getenv(name))
            if (*value) return std::string("the directory for temporary files (") + name + "=" + value + ")";
    return "the directory for temporary files";
}

}  // namespace

UnsignedLauncher PrepareForSigning(ByteView input, std::vector<std::string> *notes) {
    PeImage pe;
    try {
        pe = ReadPeImage(input);
    } catch (const FormatError &e) {
        throw FormatError(std::string("not a launcher: ") + e.what());
    }
    UnsignedLauncher u;
    u.bytes.assign(input.data, input.data + input.size);
    RemoveSignature(u.bytes, pe, notes);
    ByteView file(u.bytes);
    if (file.size <= pe.imageEnd)
        throw FormatError("not a launcher: no archive is appended behind the image. Make one with tovemira wrap");
    ArchiveEnd end = FindArchiveEnd(file, pe.imageEnd, file.size);
    if (!end.found)
        throw FormatError("not a launcher: the data behind the image is not a ZIP archive whose offsets start "
                          "behind the image. Make one with tovemira wrap");
    if (end.zip64)
        throw FormatError("the archive ends with a ZIP64 end record; signing can only extend the comment of a plain "
                          "end record (an archive under 65,535 entries and 4 GB)");
    uint64_t commentEnd = std::min<uint64_t>(end.CommentEnd(), file.size);
    if (!AllZero(file.Sub(size_t(commentEnd), size_t(file.size - commentEnd), "the data behind the archive")))
        throw FormatError(Thousands(file.size - commentEnd) +
                          " bytes that are not part of the archive follow its end record; rebuild the launcher with "
                          "tovemira wrap");
    u.bytes.resize(size_t(AlignUp(u.bytes.size(), CERTIFICATE_ALIGNMENT)), 0);
    u.endRecord = end.position;
    u.commentBase = u.bytes.size() - end.position - ZIP_END_SIZE;
    if (u.commentBase > ZIP_COMMENT_MAX)
        throw FormatError("the archive's comment (" + Thousands(u.commentBase) + " bytes) leaves no room for a signature");
    return u;
}

void AimCommentAt(UnsignedLauncher &u, uint64_t tableSize) {
    uint64_t comment = u.commentBase + tableSize;
    if (comment > ZIP_COMMENT_MAX)
        throw FormatError("the signature (" + Thousands(tableSize) + " bytes) and the archive's comment (" +
                          Thousands(u.commentBase) + " bytes) exceed the 65,535 bytes a ZIP comment can cover");
    Put16(u.bytes, size_t(u.endRecord + 20), uint16_t(comment));
}

uint64_t AppendedTableSize(ByteView prepared, ByteView signedFile) {
    PeImage pe;
    try {
        pe = ReadPeImage(signedFile);
    } catch (const FormatError &e) {
        throw SignError(std::string("the signer wrote a file that is no Windows executable: ") + e.what());
    }
    SignatureInfo table = ReadSignatureInfo(signedFile, pe);
    if (!table.present || !table.inFile) throw SignError("the signer wrote a file without a certificate table");
    if (table.offset != prepared.size || !table.last)
        throw SignError("the signer did not append its certificate table at the end of the file (table at " +
                        std::to_string(table.offset) + ", " + std::to_string(table.size) + " bytes; file " +
                        std::to_string(prepared.size) + " bytes before signing)");
    // Only the checksum and the security entry may differ.
    size_t checksum = PeChecksumOffset(pe), security = SecurityEntryOffset(pe);
    for (size_t i = 0; i < prepared.size; ++i) {
        if ((i >= checksum && i < checksum + 4) || (i >= security && i < security + 8)) continue;
        if (prepared.data[i] != signedFile.data[i])
            throw SignError("the signer changed the file at offset " + std::to_string(i) +
                            ", not only appended its signature");
    }
    return table.size;
}

void FinishSignedLauncher(Bytes &signedFile, std::vector<std::string> *notes) {
    ByteView file(signedFile);
    PeImage pe = ReadPeImage(file);
    SignatureInfo table = ReadSignatureInfo(file, pe);
    if (!table.last) throw SignError("the certificate table is not the last thing in the signed file");
    ArchiveEnd end = FindArchiveEnd(file, pe.imageEnd, table.offset);
    if (!end.found || end.CommentEnd() != file.size)
        throw SignError("the archive's comment does not reach the end of the signed file");
    if (HoldsEndRecordSignature(file.Sub(size_t(table.offset), size_t(table.size), "the certificate table")))
        throw SignError("the signature happens to hold the bytes of a ZIP end record, which java could take for the "
                        "archive's end; sign again");
    uint32_t whole = WholeFileChecksum(file, pe);
    if (pe.checksum != whole) {
        Put32(signedFile, PeChecksumOffset(pe), whole);
        if (notes) notes->push_back("the signer left the PE checksum stale; set it (it lies outside the signed digest)");
    }
}

ScratchDirectory::ScratchDirectory() {
    std::random_device random;
    std::uniform_int_distribution<unsigned> digits(0, 0xFFFFFF);
    std::error_code ec;
    fs::path base = fs::temp_directory_path(ec);
    if (ec) throw FileError(TemporaryDirectoryText() + ": " + ec.message() +
                            ". Set TMPDIR (TEMP on Windows) to a directory you can write to");
    for (int attempt = 0; attempt < 16; ++attempt) {
        char name[32];
        snprintf(name, sizeof name, "tovemira-sign-%06x", digits(random));
        fs::path candidate = base / name;
        if (fs::create_directory(candidate, ec)) {
            path_ = candidate;
            removal_ = std::make_unique<RemovedOnInterrupt>(path_, true);
            fs::permissions(path_, fs::perms::owner_all, fs::perm_options::replace, ec);
            return;
        }
        if (ec)
            throw FileError(PathText(candidate) + ": cannot be created: " + ec.message() +
                            ". Set TMPDIR (TEMP on Windows) to a directory you can write to");
    }
    throw FileError(PathText(base) + ": cannot create a directory for temporary files in it");
}

ScratchDirectory::~ScratchDirectory() {
    std::error_code ec;
    fs::remove_all(path_, ec);
}

fs::path ScratchDirectory::File(const fs::path &name) {
    fs::path path = path_ / name;
    files_.push_back(std::make_unique<RemovedOnInterrupt>(path));
    return path;
}

SignResult SignLauncher(const fs::path &input, const fs::path &output, const SignerChoice &signer) {
    CheckSigner(signer);
    RefuseOverwritingSignerInputs(signer, output);
    CheckOutputTarget(output);
    SignResult result;
    result.output = output;
    UnsignedLauncher launcher;
    {
        FileContent content(input);
        try {
            launcher = PrepareForSigning(content.View(), &result.notes);
        } catch (const FormatError &e) {
            throw FormatError(PathText(input) + ": " + e.what());
        }
    }
    ScratchDirectory scratch;
    fs::path in = scratch.File("unsigned.exe"), out = scratch.File("signed.exe");
    std::map<uint64_t, int> seen;
    std::vector<uint64_t> sizes;
    uint64_t target = 0;
    for (int run = 0; run <= SIGN_MAX_REPEATS; ++run) {
        if (run > 0) AimCommentAt(launcher, target);
        WriteBytes(in, launcher.bytes);
        std::error_code ec;
        fs::remove(out, ec);
        RunSigner(signer, in, out);
        ++result.signerRuns;
        Bytes signedFile = ReadWholeFile(out);
        uint64_t size = AppendedTableSize(launcher.bytes, signedFile);
        if (launcher.commentBase + size > ZIP_COMMENT_MAX) AimCommentAt(launcher, size);  // throws
        sizes.push_back(size);
        if (run > 0 && size == target) {
            FinishSignedLauncher(signedFile, &result.notes);
            WriteFileAtomically(output, {signedFile});
            result.size = signedFile.size();
            result.tableSize = size;
            return result;
        }
        ++seen[size];
        target = MostSeen(seen, size);
    }
    throw SignError("the signature's size changed from run to run (" + SizesText(sizes) + " bytes over " +
                    std::to_string(sizes.size()) + " signer runs); gave up, nothing was written");
}

}  // namespace tovemira
