/*
 * Signs a launcher so that its archive's comment ends exactly where the appended certificate table
 * ends. The comment length is part of what gets signed, but the table's size is known only after
 * signing, so SignLauncher signs repeatedly: it measures the table, aims the comment at that size
 * and signs again until the size comes out as aimed. Prepare first splits the input into a
 * changeable head, an untouched middle and a tail that starts with the end record. Each signed
 * file is compared with the prepared one, and the accepted one is checked as a whole before the
 * output is written.
 */
#include "tools/sign/signing.h"

#include "tools/base/file_io.h"
#include "tools/pe/pe_image.h"
#include "tools/sign/signature_layout.h"

#include <algorithm>
#include <cstdint>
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
        // A comma goes in where a multiple of three digits remains: 1234567 gets one before the 2
        // and one before the 5. The test of i keeps 123456 from starting with a comma.
        if (i && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

bool AllZero(ByteView bytes) {
    // True for an empty range, which Prepare relies on when nothing lies behind the comment.
    return std::all_of(bytes.data, bytes.data + bytes.size, [](uint8_t b) { return b == 0; });
}

// Pieces a file is read in; even, so that checksum words stay aligned.
const size_t PIECE = 1u << 20;

RangeReader BytesReader(ByteView bytes) {
    // The view is captured, not the bytes behind it, so these must outlive the reader.
    return [bytes](uint64_t offset, uint8_t *into, size_t count) {
        // An offset beyond SIZE_MAX would be cut short by the conversion to size_t on a 32-bit
        // build and pass for a small one.
        if (offset > SIZE_MAX || !bytes.Has(size_t(offset), count)) return false;
        std::copy_n(bytes.data + offset, count, into);
        return true;
    };
}

RangeReader FileReader(const FileContent &file) {
    // Captured by reference: the file has to stay alive and open as long as the reader is used.
    return [&file](uint64_t offset, uint8_t *into, size_t count) { return file.ReadAt(offset, into, count); };
}

// The PE checksum of `size` bytes, read in pieces.
uint32_t ChecksumInPieces(uint64_t size, size_t checksumOffset, const RangeReader &read) {
    std::vector<uint8_t> piece(PIECE);
    uint32_t sum = 0;
    for (uint64_t at = 0; at < size; at += PIECE) {
        // The last piece may be short: 2.5 MiB are read as 1 MiB, 1 MiB and 0.5 MiB.
        size_t n = size_t(std::min<uint64_t>(PIECE, size - at));
        if (!read(at, piece.data(), n)) throw SignError("the signed file cannot be read back");
        sum = PeChecksumAdd(sum, ByteView(piece.data(), n), at, checksumOffset);
    }
    return PeChecksumEnd(sum, size);
}

// The table size, having compared the signed file with the prepared one
// piece by piece.
uint64_t TableSizeOf(uint64_t preparedSize, const RangeReader &prepared, ByteView signedFile,
                     const RangeReader &readSigned) {
    PeImage pe;
    try {
        pe = ReadPeImage(signedFile);
    } catch (const FormatError &e) {
        throw SignError(std::string("the signer wrote a file that is no Windows executable: ") + e.what());
    }
    SignatureInfo table = ReadSignatureInfo(signedFile, pe);
    if (!table.present || !table.inFile) throw SignError("the signer wrote a file without a certificate table");
    // Prepare has already padded the file to a multiple of 8, so a signer has no reason to add
    // bytes before its table, and the table must start right at the old end.
    if (table.offset != preparedSize || !table.last)
        throw SignError("the signer did not append its certificate table at the end of the file (table at " +
                        std::to_string(table.offset) + ", " + std::to_string(table.size) + " bytes; file " +
                        std::to_string(preparedSize) + " bytes before signing)");
    // Only the checksum and the security entry may differ.
    size_t checksum = PeChecksumOffset(pe), security = SecurityEntryOffset(pe);
    std::vector<uint8_t> mine(PIECE), theirs(PIECE);
    for (uint64_t at = 0; at < preparedSize; at += PIECE) {
        size_t n = size_t(std::min<uint64_t>(PIECE, preparedSize - at));
        if (!prepared(at, mine.data(), n) || !readSigned(at, theirs.data(), n))
            throw SignError("the files before and after signing cannot be read back");
        // Whole pieces are compared first; the slower loop runs only for a piece that differs,
        // usually the one with the headers.
        if (std::equal(mine.begin(), mine.begin() + long(n), theirs.begin())) continue;
        for (size_t i = 0; i < n; ++i) {
            uint64_t offset = at + i;
            // The signer has to fill in the 8-byte security entry and may renew the 4-byte
            // checksum. Offsets are those of the file, so this holds in whichever piece the fields
            // lie.
            if ((offset >= checksum && offset < checksum + 4) || (offset >= security && offset < security + 8)) continue;
            if (mine[i] != theirs[i])
                throw SignError("the signer changed the file at offset " + std::to_string(offset) +
                                ", not only appended its signature");
        }
    }
    return table.size;
}

// The size seen most often; on a tie the latest of them.
uint64_t MostSeen(const std::map<uint64_t, int> &counts, uint64_t latest) {
    // Another size replaces the latest only when it was seen more often. With 9,000 and 9,008 seen
    // once each and 9,008 the latest, 9,008 stays; had 9,000 been seen twice, it would win.
    // `latest` must already be counted, or at() throws.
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
    // A variable set to an empty text is passed over and the next one tried.
    for (const char *name : {"TMPDIR", "TMP", "TEMP"})
        if (const char *value = std::getenv(name))
            if (*value) return std::string("the directory for temporary files (") + name + "=" + value + ")";
    return "the directory for temporary files";
}

}  // namespace

namespace {

// Cuts an old certificate table off (in what `u` will hold), and checks
// what remains: an archive whose end record's comment can grow.
void Prepare(ByteView input, std::vector<std::string> *notes, UnsignedLauncher &u) {
    PeImage pe;
    try {
        pe = ReadPeImage(input);
    } catch (const FormatError &e) {
        throw FormatError(std::string("not a launcher: ") + e.what());
    }
    uint64_t size = input.size;
    SignatureInfo old = ReadSignatureInfo(input, pe);
    if (old.present) {
        // A table that starts inside the image cannot be cut off, since the cut would take part of
        // the image along.
        if (!old.inFile || old.offset < pe.imageEnd)
            throw FormatError("its certificate table entry (offset " + std::to_string(old.offset) + ", " +
                              std::to_string(old.size) + " bytes) does not point behind the image into the file");
        // What lies behind the old table goes too, as the file is cut at the table's start; the
        // note reports both amounts.
        uint64_t behind = input.size - old.offset - old.size;
        size = old.offset;
        if (notes)
            notes->push_back("removed the existing signature (" + Thousands(old.size) + " bytes" +
                             (behind ? ", and " + Thousands(behind) + " bytes behind it" : std::string()) + ")");
    }
    // From here on the old table is out of view, so the search for the end record cannot look into
    // it.
    ByteView file(input.data, size_t(size));
    if (file.size <= pe.imageEnd)
        throw FormatError("not a launcher: no archive is appended behind the image. Make one with tovemira wrap");
    ArchiveEnd end = FindArchiveEnd(file, pe.imageEnd, file.size);
    if (!end.found)
        throw FormatError("not a launcher: the data behind the image is not a ZIP archive whose offsets start "
                          "behind the image. Make one with tovemira wrap");
    // A ZIP64 archive keeps its plain end record last, behind the ZIP64
    // record and its locator, which Java finds before it: its comment is
    // extended as any other.
    uint64_t commentEnd = std::min<uint64_t>(end.CommentEnd(), file.size);
    // The comment of a launcher signed before still counts the table just cut off, hence the cap
    // at file.size. Zeros behind the comment pass as padding, since the longer comment will cover
    // them; other bytes would be silently swallowed by it and are refused.
    if (!AllZero(file.Sub(size_t(commentEnd), size_t(file.size - commentEnd), "the data behind the archive")))
        throw FormatError(Thousands(file.size - commentEnd) +
                          " bytes that are not part of the archive follow its end record; rebuild the launcher with "
                          "tovemira wrap");
    // The head reaches to the end of the security entry, so that this entry and the checksum
    // before it can be changed in a copy while the rest of the image is left alone.
    size_t headSize = size_t(std::min<uint64_t>(SecurityEntryOffset(pe) + 8, end.position));
    u.head.assign(input.data, input.data + headSize);
    // Without this the prepared file would still point to the table that was removed.
    if (old.present) std::fill_n(u.head.begin() + long(SecurityEntryOffset(pe)), 8, 0);
    // A view into the input and no copy, so the input's bytes or its file must stay available as
    // long as `u` is used.
    u.middle = ByteView(input.data + headSize, size_t(end.position - headSize));
    u.endRecord = end.position;
    u.tail.assign(input.data + end.position, input.data + size);
    // Zeros fill the file up to a multiple of 8, where a certificate table has to start: a size of
    // 10,003 becomes 10,008.
    u.tail.resize(size_t(AlignUp(size, CERTIFICATE_ALIGNMENT) - end.position), 0);
    // The comment length that reaches the padded end, old comment and padding included. With the
    // record at 9,900 and the end at 10,008 the tail has 108 bytes, and 86 remain behind the 22 of
    // the record. The length field itself is left for AimCommentAt.
    u.commentBase = u.tail.size() - ZIP_END_SIZE;
    if (u.commentBase > ZIP_COMMENT_MAX)
        throw FormatError("the archive's comment (" + Thousands(u.commentBase) + " bytes) leaves no room for a signature");
}

}  // namespace

std::vector<OutputPart> UnsignedLauncher::Parts() const {
    // In file order, which is what makes them add up to the prepared file.
    return {OutputPart(head), OutputPart(middle, file), OutputPart(tail)};
}

bool UnsignedLauncher::ReadAt(uint64_t offset, uint8_t *into, size_t count) const {
    // Compared by subtraction, because offset + count could wrap around for a huge count.
    if (offset > Size() || count > Size() - offset) return false;
    while (count > 0) {
        // Each pass copies from one part and moves on. With a head of 400 bytes, 100 bytes read at
        // 350 come as 50 from the head and 50 from the middle. A failed read returns false with
        // the earlier passes already in `into`.
        size_t n;
        if (offset < head.size()) {
            n = std::min<size_t>(count, head.size() - size_t(offset));
            std::copy_n(head.data() + offset, n, into);
        } else if (offset < endRecord) {
            n = size_t(std::min<uint64_t>(count, endRecord - offset));
            // The middle lies where it lay in the input.
            if (file) {
                if (!file->ReadAt(offset, into, n)) return false;
            } else {
                std::copy_n(middle.data + (offset - head.size()), n, into);
            }
        } else {
            n = count;
            std::copy_n(tail.data() + (offset - endRecord), n, into);
        }
        offset += n, into += n, count -= n;
    }
    return true;
}

Bytes UnsignedLauncher::Whole() const {
    Bytes whole(static_cast<size_t>(Size()));
    ReadAt(0, whole.data(), whole.size());
    return whole;
}

UnsignedLauncher PrepareForSigning(ByteView input, std::vector<std::string> *notes) {
    UnsignedLauncher u;
    // Copied before Prepare runs, so that `middle` points into the copy which `owned` keeps alive;
    // the caller may drop its input afterwards.
    auto copy = std::make_shared<const Bytes>(input.data, input.data + input.size);
    Prepare(ByteView(*copy), notes, u);
    u.owned = copy;
    return u;
}

UnsignedLauncher PrepareForSigning(const FileContent &file, std::vector<std::string> *notes) {
    UnsignedLauncher u;
    Prepare(file.View(), notes, u);
    // Only the address is kept: `file` must outlive the launcher, and SignLauncher clears the
    // launcher before it closes the file.
    u.file = &file;
    return u;
}

void AimCommentAt(UnsignedLauncher &u, uint64_t tableSize) {
    // With a base of 86 and a table of 5,080 bytes the comment becomes 5,166. The limit is tested
    // before the value is narrowed to 16 bits, and on a throw the tail is unchanged.
    uint64_t comment = u.commentBase + tableSize;
    if (comment > ZIP_COMMENT_MAX)
        throw FormatError("the signature (" + Thousands(tableSize) + " bytes) and the archive's comment (" +
                          Thousands(u.commentBase) + " bytes) exceed the 65,535 bytes a ZIP comment can cover");
    // The tail begins with the end record, whose comment length is at byte 20. The field keeps its
    // width, so the file's size does not depend on the target.
    Put16(u.tail, 20, uint16_t(comment));
}

uint64_t AppendedTableSize(ByteView prepared, ByteView signedFile) {
    return TableSizeOf(prepared.size, BytesReader(prepared), signedFile, BytesReader(signedFile));
}

uint64_t AppendedTableSize(const UnsignedLauncher &prepared, const FileContent &signedFile) {
    // Compares with the launcher's own parts and not with the file handed to the signer, so a
    // signer that altered its input file is noticed too.
    return TableSizeOf(
        prepared.Size(), [&](uint64_t offset, uint8_t *into, size_t count) { return prepared.ReadAt(offset, into, count); },
        signedFile.View(), FileReader(signedFile));
}

std::optional<uint32_t> CheckSignedLauncher(ByteView file, const RangeReader &read, std::vector<std::string> *notes) {
    PeImage pe = ReadPeImage(file);
    SignatureInfo table = ReadSignatureInfo(file, pe);
    // Also stops a file without any table, as `last` is then false.
    if (!table.last) throw SignError("the certificate table is not the last thing in the signed file");
    // The search ends where the table starts, so bytes within the signature cannot be taken for
    // the record.
    ArchiveEnd end = FindArchiveEnd(file, pe.imageEnd, table.offset);
    if (!end.found || end.CommentEnd() != file.size)
        throw SignError("the archive's comment does not reach the end of the signed file");
    // Java looks for the end record from the file's end backwards and would meet these bytes
    // first. The comment check above cannot see them.
    if (HoldsEndRecordSignature(file.Sub(size_t(table.offset), size_t(table.size), "the certificate table")))
        throw SignError("the signature happens to hold the bytes of a ZIP end record, which java could take for the "
                        "archive's end; sign again");
    uint32_t whole = ChecksumInPieces(file.size, PeChecksumOffset(pe), read);
    // An empty result means the stored checksum is right; otherwise the caller has to write the
    // returned one.
    if (pe.checksum == whole) return std::nullopt;
    if (notes) notes->push_back("the signer left the PE checksum stale; set it (it lies outside the signed digest)");
    return whole;
}

void FinishSignedLauncher(Bytes &signedFile, std::vector<std::string> *notes) {
    std::optional<uint32_t> checksum = CheckSignedLauncher(signedFile, BytesReader(signedFile), notes);
    // Writing this field leaves the signature valid, because the Authenticode digest skips the
    // checksum.
    if (checksum) Put32(signedFile, PeChecksumOffset(ReadPeImage(signedFile)), *checksum);
}

ScratchDirectory::ScratchDirectory() {
    std::random_device random;
    std::uniform_int_distribution<unsigned> digits(0, 0xFFFFFF);
    std::error_code ec;
    fs::path base = fs::temp_directory_path(ec);
    if (ec) throw FileError(TemporaryDirectoryText() + ": " + ec.message() +
                            ". Set TMPDIR (TEMP on Windows) to a directory you can write to");
    // create_directory gives false without an error when the directory already exists; then
    // another random name is tried. A real error ends the loop at once, as a new name would not
    // help.
    for (int attempt = 0; attempt < 16; ++attempt) {
        char name[32];
        snprintf(name, sizeof name, "tovemira-sign-%06x", digits(random));
        fs::path candidate = base / name;
        if (fs::create_directory(candidate, ec)) {
            path_ = candidate;
            // Registered right after the directory is made, so an interrupt during a long signer
            // run can still clear it away.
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
    // The error code overload does not throw for a failed removal, which matters in a destructor
    // that may run while another exception is on its way.
    fs::remove_all(path_, ec);
}

fs::path ScratchDirectory::File(const fs::path &name) {
    fs::path path = path_ / name;
    // Registers the path for removal but creates no file; the registration lasts as long as this
    // object.
    files_.push_back(std::make_unique<RemovedOnInterrupt>(path));
    return path;
}

SignResult SignLauncher(const fs::path &input, const fs::path &output, const SignerChoice &signer) {
    // These three checks come before any file is written or any signer is started.
    CheckSigner(signer);
    RefuseOverwritingSignerInputs(signer, output);
    CheckOutputTarget(output);
    SignResult result;
    result.output = output;
    // The input stays open while the signer's input is written from it; the
    // files are copied file to file, so memory does not grow with them.
    auto content = std::make_unique<FileContent>(input);
    UnsignedLauncher launcher;
    try {
        launcher = PrepareForSigning(*content, &result.notes);
    } catch (const FormatError &e) {
        throw FormatError(PathText(input) + ": " + e.what());
    }
    ScratchDirectory scratch;
    fs::path in = scratch.File("unsigned.exe"), out = scratch.File("signed.exe");
    std::map<uint64_t, int> seen;
    std::vector<uint64_t> sizes;
    uint64_t target = 0;
    // Run 0 only measures, so the signer runs at most SIGN_MAX_REPEATS + 1 times. If it gives
    // 5,080 bytes and run 1 gives 5,088, the tie goes to the latest, run 2 is aimed at 5,088 and
    // is accepted if it gives that size again.
    for (int run = 0; run <= SIGN_MAX_REPEATS; ++run) {
        if (run > 0) AimCommentAt(launcher, target);
        WriteFileAtomically(in, launcher.Parts());
        std::error_code ec;
        // A file left from the run before would make RunSigner believe that a signer which wrote
        // nothing had succeeded.
        fs::remove(out, ec);
        RunSigner(signer, in, out);
        ++result.signerRuns;
        FileContent signedFile(out);
        uint64_t size = AppendedTableSize(launcher, signedFile);
        // More runs are pointless when the table does not fit into the comment, so the call is
        // made for its exception.
        if (launcher.commentBase + size > ZIP_COMMENT_MAX) AimCommentAt(launcher, size);  // throws
        sizes.push_back(size);
        // Run 0 never counts, because its comment was not aimed at any size. An equal size means
        // the comment signed in this run ends exactly at the end of the table.
        if (run > 0 && size == target) {
            ByteView view = signedFile.View();
            std::optional<uint32_t> checksum = CheckSignedLauncher(view, FileReader(signedFile), &result.notes);
            // Only the head is copied, to take the corrected checksum; the rest goes from the
            // signed file straight to the output.
            Bytes head(view.data, view.data + launcher.head.size());
            if (checksum) Put32(head, PeChecksumOffset(ReadPeImage(view)), *checksum);
            // Dropped before the input is closed, because the launcher still refers to it. The
            // head's size had to be read before this.
            launcher = UnsignedLauncher();
            content.reset();   // signing in place replaces the input: nothing may hold it open
            WriteFileAtomically(output, {OutputPart(head), OutputPart(ByteView(view.data + head.size(),
                                                                               view.size - head.size()),
                                                                      &signedFile)});
            result.size = view.size;
            result.tableSize = size;
            return result;
        }
        ++seen[size];
        // The size just measured is counted first, as MostSeen looks it up.
        target = MostSeen(seen, size);
    }
    // The output is written only on the accepted run, so an older file there is still as it was.
    throw SignError("the signature's size changed from run to run (" + SizesText(sizes) + " bytes over " +
                    std::to_string(sizes.size()) + " signer runs); gave up, nothing was written");
}

}  // namespace tovemira
