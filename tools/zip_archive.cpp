/*
 * Checks that a ZIP archive hangs together as Java needs it and finds its Main-Class.
 * InspectArchive works from the tail: the end record leads to the central directory, its entries
 * to the local headers, and those to the data; the manifest is then unpacked and handed to
 * ManifestMainClass. Faults are gathered as texts in the report: those that leave nothing reliable
 * to follow end the inspection, the others let it go on. Offsets count from the archive's first
 * byte, except the one in a ZIP64 locator, which counts from the file's.
 */
#include "zip_archive.h"

#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <optional>

namespace tovemira {

namespace {

const uint32_t SIG_END64 = 0x06064B50;
const uint32_t SIG_CENTRAL = 0x02014B50;
const uint32_t SIG_LOCAL = 0x04034B50;
const size_t CENTRAL_SIZE = 46;
const size_t LOCAL_SIZE = 30;
const char *MANIFEST_NAME = "META-INF/MANIFEST.MF";
// The size of a deflated manifest is declared by the archive itself, so this bounds what Inflate
// allocates before unpacking.
const uint64_t MAX_MANIFEST = 16u << 20;

// All fields are 64 bits wide so that a ZIP64 end record can replace the 16 and 32 bit values in
// place.
struct EndRecord {
    uint64_t position = 0;       // where the (first) end record starts
    uint64_t entries = 0;
    uint64_t directorySize = 0;
    uint64_t directoryOffset = 0;
};

struct CentralEntry {
    std::string name;
    uint16_t flags = 0, method = 0;
    uint64_t compressedSize = 0, size = 0, localOffset = 0;
    uint64_t dataStart = 0;   // from the local header, once it is read
};

// Finds the last end-of-central-directory record whose comment reaches
// exactly to the end of the archive, else the last record at all.
bool FindEnd(ByteView a, uint64_t *position) {
    if (a.size < ZIP_END_SIZE) return false;
    // A comment has a maximum length, so no record reaching the end can start before this point; a
    // short archive is scanned from 0.
    size_t lowest = a.size > ZIP_END_SIZE + ZIP_COMMENT_MAX ? a.size - ZIP_END_SIZE - ZIP_COMMENT_MAX : 0;
    bool any = false;
    // The condition compares before it decrements, so the body sees p from a.size - ZIP_END_SIZE
    // down to lowest itself, even when that is 0.
    for (size_t p = a.size - ZIP_END_SIZE + 1; p-- > lowest;) {
        if (a.U32(p, "end record") != ZIP_END_SIGNATURE) continue;
        if (!any) *position = p;
        any = true;
        // A comment may happen to contain the signature; its bytes there seldom give a fitting
        // length, so the scan goes on to the real record. A 22-byte record at 100 with a comment
        // of 8 fits only an archive of 130 bytes.
        if (p + ZIP_END_SIZE + a.U16(p + 20, "end record") == a.size) {
            *position = p;
            return true;
        }
    }
    return any;
}

// Applies a ZIP64 extra field to the sizes and offset that overflowed.
void ApplyZip64Extra(ByteView extra, CentralEntry &e, bool sizeMax, bool compressedMax, bool offsetMax) {
    size_t at = 0;
    while (extra.Has(at, 4)) {
        uint16_t id = extra.U16(at, "extra field");
        uint16_t length = extra.U16(at + 2, "extra field");
        // A field that claims more than the extra data holds ends the search, and the 32-bit
        // values stay.
        if (!extra.Has(at + 4, length)) return;
        if (id == 0x0001) {
            ByteView f(extra.data + at + 4, length);
            size_t p = 0;
            // The field stores only the values that overflowed, in this fixed order, so p advances
            // only past those present. With offsetMax alone set, the offset is the first eight
            // bytes.
            if (sizeMax && f.Has(p, 8)) { e.size = f.U64(p, "zip64"); p += 8; }
            if (compressedMax && f.Has(p, 8)) { e.compressedSize = f.U64(p, "zip64"); p += 8; }
            if (offsetMax && f.Has(p, 8)) e.localOffset = f.U64(p, "zip64");
            return;
        }
        at += 4 + size_t(length);
    }
}

// MANIFEST_NAME is all upper case, so the inexact comparison needs to fold only the entry's name.
bool IsManifestName(const std::string &name, bool exact) {
    if (exact) return name == MANIFEST_NAME;
    return name.size() == strlen(MANIFEST_NAME) &&
           std::equal(name.begin(), name.end(), MANIFEST_NAME,
                      [](char a, char b) { return std::toupper((unsigned char)a) == b; });
}

std::optional<std::string> Inflate(ByteView in, uint64_t expected) {
    if (expected > MAX_MANIFEST) return std::nullopt;
    std::string out(size_t(expected), '\0');
    z_stream z{};
    // Negative window bits select raw deflate data, which is how ZIP stores it, without zlib's
    // header and checksum.
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return std::nullopt;
    z.next_in = const_cast<Bytef *>(in.data);
    z.avail_in = uInt(std::min<size_t>(in.size, 0xFFFFFFFFu));
    z.next_out = reinterpret_cast<Bytef *>(out.data());
    z.avail_out = uInt(out.size());
    // One call must finish the stream: the buffer has exactly the declared size, so longer data
    // never reaches Z_STREAM_END and shorter data fails the total_out test.
    int rc = inflate(&z, Z_FINISH);
    bool ok = rc == Z_STREAM_END && z.total_out == expected;
    inflateEnd(&z);
    if (!ok) return std::nullopt;
    return out;
}

// The local headers of an archive, from its view or, given a reader,
// through windows read from the file: one read serves every header in the
// next WINDOW bytes, so a dense archive costs a read per window and a
// sparse one a read per entry.
class LocalHeaders {
public:
    LocalHeaders(ByteView a, const ArchiveReadAt &readAt) : a_(a), readAt_(readAt) {}

    // Where the data of the entry whose local header lies at `offset`
    // starts, or nothing when no header lies there (outside the archive, or
    // another signature).
    std::optional<uint64_t> DataStart(uint64_t offset) {
        ByteView h = Range(offset, LOCAL_SIZE);
        if (!h.size || h.U32(0, "local header") != SIG_LOCAL) return std::nullopt;
        // The local header has its own name and extra lengths, which may differ from the central
        // ones. A header at 1000 with a name of 9 and an extra field of 28 gives 1067. The caller
        // checks that this lies inside the archive.
        return offset + LOCAL_SIZE + h.U16(26, "local header") + h.U16(28, "local header");
    }

private:
    static constexpr size_t WINDOW = 64u << 10;

    // With a reader the view points into window_, so it holds only until the next call. An empty
    // view means the range lies outside the archive.
    ByteView Range(uint64_t offset, size_t count) {
        if (!a_.Has(size_t(offset), count)) return ByteView();
        if (!readAt_) return ByteView(a_.data + offset, count);
        // Testing offset < start_ first keeps the subtraction from wrapping. The empty window at
        // the start misses for any count above 0.
        if (offset < start_ || offset - start_ + count > window_.size()) {
            // The window is cut at the archive's end; the check above has made sure that at least
            // `count` bytes remain.
            size_t size = size_t(std::min<uint64_t>(std::max(WINDOW, count), a_.size - offset));
            window_.resize(size);
            if (!readAt_(offset, window_.data(), size)) throw FormatError("the archive cannot be read");
            start_ = offset;
        }
        return ByteView(window_.data() + (offset - start_), count);
    }

    ByteView a_;
    // Held by reference, so the reader must outlive this object.
    const ArchiveReadAt &readAt_;
    std::vector<uint8_t> window_;
    uint64_t start_ = 0;
};

}  // namespace

// `base` is the number of bytes before the archive in its file and matters only for the ZIP64
// locator. A FormatError raised inside becomes a problem in the report instead of reaching the
// caller.
ArchiveReport InspectArchive(ByteView a, uint64_t base, const ArchiveReadAt &readAt) {
    ArchiveReport r;
    auto problem = [&](const std::string &p) { r.problems.push_back(p); };
    try {
        EndRecord end;
        if (!FindEnd(a, &end.position)) {
            problem("no end-of-central-directory record: not a ZIP archive");
            return r;
        }
        // Stays true whatever faults follow; `sound` is the stricter answer.
        r.isZip = true;
        uint64_t p = end.position;
        if (p + ZIP_END_SIZE + a.U16(p + 20, "end record") != a.size)
            problem("the end record's comment does not reach the end of the archive");
        if (a.U16(p + 4, "end record") != 0 || a.U16(p + 6, "end record") != 0)
            problem("a multi-volume archive");
        end.entries = a.U16(p + 10, "end record");
        end.directorySize = a.U32(p + 12, "end record");
        end.directoryOffset = a.U32(p + 16, "end record");
        // A ZIP64 archive has its own end record between the directory and this one, so the limit
        // moves there below.
        uint64_t directoryEnd = p;  // where the central directory must end

        // These markers count only when no locator is found; a locator is followed even if none of
        // the values overflowed.
        bool zip64 = end.entries == 0xFFFF || end.directorySize == 0xFFFFFFFF || end.directoryOffset == 0xFFFFFFFF;
        if (p >= ZIP64_END_LOCATOR_SIZE &&
            a.U32(p - ZIP64_END_LOCATOR_SIZE, "zip64 locator") == ZIP64_END_LOCATOR_SIGNATURE) {
            uint64_t field = p - ZIP64_END_LOCATOR_SIZE + 8;
            uint64_t stored = a.U64(field, "zip64 locator");
            // This wraps when stored is below base, which the next line tests before using it.
            // With base 5000, a stored 7000 means byte 2000 of the archive.
            uint64_t at = stored - base;
            if (stored < base || !a.Has(at, 56) || a.U32(at, "zip64 end record") != SIG_END64) {
                problem("the ZIP64 end record is not where its locator says (offset " + std::to_string(stored) +
                        (base ? ", counted from the file's first byte, where the archive starts at " +
                                    std::to_string(base)
                              : std::string(", counted from the archive's first byte")) +
                        "): java -jar cannot open it");
                return r;
            }
            // Kept for whoever puts the archive behind other bytes: ArchiveParts replaces the
            // eight bytes at this field with zip64End plus the image's size.
            r.zip64LocatorField = field;
            r.zip64End = at;
            end.entries = a.U64(at + 32, "zip64 end record");
            end.directorySize = a.U64(at + 40, "zip64 end record");
            end.directoryOffset = a.U64(at + 48, "zip64 end record");
            directoryEnd = at;
        } else if (zip64) {
            problem("the end record needs a ZIP64 record, which is missing");
            return r;
        }
        r.entries = end.entries;

        // The directory must fill the gap up to the end record exactly: offset 900 and record at
        // 1000 need size 100. Fifty bytes put before the archive without adjusting offsets move
        // the record to 1050, and the gap of 150 gives them away.
        if (end.directoryOffset > directoryEnd || end.directorySize != directoryEnd - end.directoryOffset) {
            problem("the central directory is not where the end record says (offset " +
                    std::to_string(end.directoryOffset) + ", size " + std::to_string(end.directorySize) +
                    ", end record at " + std::to_string(directoryEnd) +
                    "): offsets are not relative to the archive's first byte");
            return r;
        }

        std::vector<CentralEntry> entries;
        uint64_t at = end.directoryOffset;
        // The walk goes by bytes, not by the declared count, so a wrong count can be reported
        // afterwards.
        while (at < directoryEnd) {
            if (!a.Has(at, CENTRAL_SIZE) || a.U32(at, "central directory") != SIG_CENTRAL) {
                problem("central directory entry " + std::to_string(entries.size() + 1) + " is damaged");
                return r;
            }
            CentralEntry e;
            e.flags = a.U16(at + 8, "central");
            e.method = a.U16(at + 10, "central");
            e.compressedSize = a.U32(at + 20, "central");
            e.size = a.U32(at + 24, "central");
            size_t nameLength = a.U16(at + 28, "central");
            size_t extraLength = a.U16(at + 30, "central");
            size_t commentLength = a.U16(at + 32, "central");
            e.localOffset = a.U32(at + 42, "central");
            uint64_t next = at + CENTRAL_SIZE + nameLength + extraLength + commentLength;
            if (next > directoryEnd) {
                problem("central directory entry " + std::to_string(entries.size() + 1) + " runs past the directory");
                return r;
            }
            ByteView name = a.Sub(at + CENTRAL_SIZE, nameLength, "entry name");
            e.name.assign(reinterpret_cast<const char *>(name.data), name.size);
            ApplyZip64Extra(a.Sub(at + CENTRAL_SIZE + nameLength, extraLength, "extra field"), e,
                            e.size == 0xFFFFFFFF, e.compressedSize == 0xFFFFFFFF, e.localOffset == 0xFFFFFFFF);
            entries.push_back(e);
            at = next;
        }
        if (entries.size() != end.entries)
            problem("the end record counts " + std::to_string(end.entries) + " entries, the central directory holds " +
                    std::to_string(entries.size()));

        // Points into `entries`, which must not grow from here on.
        const CentralEntry *manifest = nullptr;
        LocalHeaders headers(a, readAt);
        for (CentralEntry &e : entries) {
            std::optional<uint64_t> dataStart = headers.DataStart(e.localOffset);
            if (!dataStart) {
                problem("the local header of " + e.name + " is not at offset " + std::to_string(e.localOffset) +
                        ": offsets are not relative to the archive's first byte");
                return r;
            }
            e.dataStart = *dataStart;
            // Comparing with the space left, not adding, keeps a huge ZIP64 size from overflowing.
            // With the directory at 900 and data at 850, up to 50 bytes fit.
            if (e.dataStart > end.directoryOffset || e.compressedSize > end.directoryOffset - e.dataStart) {
                problem("the data of " + e.name + " runs into the central directory");
                return r;
            }
            if (!manifest && IsManifestName(e.name, true)) manifest = &e;
        }
        // Another spelling is taken only when no entry has the exact name, wherever that entry
        // stands; among equals the first wins.
        for (const CentralEntry &e : entries)
            if (!manifest && IsManifestName(e.name, false)) manifest = &e;

        // Set before the manifest is looked at, so an archive can be sound and still have
        // problems. WrapLauncher relies on this to tell a broken ZIP from a JAR that cannot be
        // started.
        r.sound = r.problems.empty();
        if (!manifest) {
            problem("no manifest (" + std::string(MANIFEST_NAME) + ")");
            return r;
        }
        r.hasManifest = true;
        ByteView data = a.Sub(manifest->dataStart, manifest->compressedSize, "the manifest");
        std::optional<std::string> text;
        // Bit 0 of the flags marks an encrypted entry.
        if (manifest->flags & 1) {
            problem("the manifest is encrypted");
            return r;
        } else if (manifest->method == 0) {
            text = std::string(reinterpret_cast<const char *>(data.data), data.size);
        } else if (manifest->method == 8) {
            text = Inflate(data, manifest->size);
            if (!text) {
                problem("the manifest cannot be inflated");
                return r;
            }
        } else {
            problem("the manifest uses compression method " + std::to_string(manifest->method));
            return r;
        }
        r.mainClass = ManifestMainClass(*text);
        if (!r.mainClass) problem("the manifest has no Main-Class");
    } catch (const FormatError &e) {
        problem(e.what());
        // The exception may have come after `sound` was set.
        r.sound = false;
    }
    return r;
}

std::optional<std::string> ManifestMainClass(std::string_view m) {
    // Split into logical lines of the main section (up to the first empty line).
    std::vector<std::string> lines;
    size_t i = 0;
    while (i < m.size()) {
        size_t eol = m.find_first_of("\r\n", i);
        std::string_view line = m.substr(i, eol == std::string_view::npos ? std::string_view::npos : eol - i);
        // CR LF counts as one line end; otherwise its LF would look like an empty line and end the
        // main section early.
        if (eol == std::string_view::npos) i = m.size();
        else i = eol + ((m[eol] == '\r' && eol + 1 < m.size() && m[eol + 1] == '\n') ? 2 : 1);
        if (line.empty()) break;
        // A leading space continues the line before, and only that one space is dropped:
        // "Main-Class: com.exam" and " ple.App" join to com.example.App.
        if (line[0] == ' ' && !lines.empty()) lines.back() += std::string(line.substr(1));
        else lines.emplace_back(line);
    }
    const std::string key = "main-class:";
    for (const std::string &line : lines) {
        // Without this, the comparison would read past the end of a short line.
        if (line.size() < key.size()) continue;
        bool match = std::equal(key.begin(), key.end(), line.begin(),
                                [](char k, char c) { return k == std::tolower((unsigned char)c); });
        if (!match) continue;
        std::string value = line.substr(key.size());
        // For a value of spaces alone the search gives npos, which erases everything. The first
        // Main-Class line decides, even when it is empty.
        value.erase(0, value.find_first_not_of(' '));
        if (value.empty()) return std::nullopt;
        return value;
    }
    return std::nullopt;
}

}  // namespace tovemira
