// Signing a finished launcher so that the signature verifies and the
// appended archive still reaches the end of the file.
//
// A signer appends its certificate table behind everything else, behind the
// archive's end record; java then no longer finds an end record whose
// comment reaches the end of the file and refuses the archive. So the end
// record's comment is made to cover the table: the file is padded to a
// multiple of 8 (the signer then adds no padding of its own), signed once to
// learn the table's size, the comment length set to cover the padding and
// the table, and signed again. The comment length lies inside the signed
// digest, so the second signature is made over the final bytes.
#ifndef TOVEMIRA_TOOLS_SIGN_SIGNING_H
#define TOVEMIRA_TOOLS_SIGN_SIGNING_H

#include "tools/base/bytes.h"
#include "tools/base/file_io.h"
#include "tools/sign/signer.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tovemira {

// The most signer runs aimed at a table size before giving up, after the
// first run that learns it.
const int SIGN_MAX_REPEATS = 10;

struct SignResult {
    std::filesystem::path output;
    uint64_t size = 0;          // the signed file
    uint64_t tableSize = 0;     // its certificate table
    int signerRuns = 0;
    std::vector<std::string> notes;
};

// Reads [offset, offset + count) of a file into `into`; false when it cannot.
using RangeReader = std::function<bool(uint64_t offset, uint8_t *into, size_t count)>;

// A launcher made ready for signing: any old signature removed, padded to a
// multiple of 8, and where its archive's end record is. Only its headers
// and its tail are held in memory; the bytes between stay in the input
// (a file of any size costs the same memory).
struct UnsignedLauncher {
    Bytes head;                 // [0, head.size()): the headers, the security entry cleared
    ByteView middle;            // [head.size(), endRecord) of the input
    const FileContent *file = nullptr;   // the input, when `middle` lies in a file
    std::shared_ptr<const Bytes> owned;  // the input's copy, when given as bytes
    uint64_t endRecord = 0;     // file offset of the archive's end record
    Bytes tail;                 // from the end record: its comment and the padding
    uint64_t commentBase = 0;   // comment bytes before the certificate table

    uint64_t Size() const { return endRecord + tail.size(); }
    std::vector<OutputPart> Parts() const;
    bool ReadAt(uint64_t offset, uint8_t *into, size_t count) const;
    Bytes Whole() const;
};

// Prepares `file` (a launcher, signed or not). Throws FormatError (without
// the file name) for a file that is not a launcher, data behind the archive
// or a comment that leaves no room. The first keeps a copy of `file`; the
// second reads from `file` as long as the result is used.
UnsignedLauncher PrepareForSigning(ByteView file, std::vector<std::string> *notes);
UnsignedLauncher PrepareForSigning(const FileContent &file, std::vector<std::string> *notes);

// Sets the comment length of the end record to cover `tableSize` bytes
// after the prepared file. Throws FormatError when the comment would exceed
// 65,535 bytes.
void AimCommentAt(UnsignedLauncher &launcher, uint64_t tableSize);

// The size of the certificate table the signer appended to `prepared` to
// make `signed`. Throws SignError when the signer changed anything but the
// checksum and the security entry, or did not leave its table last.
uint64_t AppendedTableSize(ByteView prepared, ByteView signedFile);
uint64_t AppendedTableSize(const UnsignedLauncher &prepared, const FileContent &signedFile);

// Checks a signed launcher before it is written: the archive's comment ends
// exactly at the end of the file, the certificate table is last and holds no
// end record signature. Sets the PE checksum to the whole file's when the
// signer left it stale (the checksum lies outside the signed digest) and
// says so in `notes`. Throws SignError.
void FinishSignedLauncher(Bytes &signedFile, std::vector<std::string> *notes);

// The same over a signed file read in pieces: the PE checksum to set, or
// nothing when it is right.
std::optional<uint32_t> CheckSignedLauncher(ByteView signedFile, const RangeReader &read,
                                            std::vector<std::string> *notes);

// Signs the launcher `input` into `output` (the same path to sign in place)
// with `signer`, through files in a scratch directory and a temporary file
// beside `output` renamed into place. On any failure `output` and `input`
// are as they were and nothing is left behind. Throws SignError, FormatError
// or FileError; the message names the file or the signer at fault.
SignResult SignLauncher(const std::filesystem::path &input, const std::filesystem::path &output,
                        const SignerChoice &signer);

// A fresh directory of the user's own among the system's temporary files,
// for the signer's input and output; removed with everything in it when this
// object goes, and with the files named through File() when Ctrl+C or a
// signal ends the process.
class ScratchDirectory {
public:
    ScratchDirectory();
    ~ScratchDirectory();
    ScratchDirectory(const ScratchDirectory &) = delete;
    ScratchDirectory &operator=(const ScratchDirectory &) = delete;
    const std::filesystem::path &Path() const { return path_; }
    // The path of `name` in the directory, removed on interruption.
    std::filesystem::path File(const std::filesystem::path &name);

private:
    std::filesystem::path path_;
    std::unique_ptr<RemovedOnInterrupt> removal_;
    std::vector<std::unique_ptr<RemovedOnInterrupt>> files_;
};

}  // namespace tovemira

#endif
