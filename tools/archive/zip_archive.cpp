#include "tools/archive/zip_archive.h"

#include "tools/base/digest.h"
#include "tools/base/text_encoding.h"

#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <unordered_map>

namespace tovemira {

namespace {

const uint32_t SIG_END64 = 0x06064B50;
const uint32_t SIG_CENTRAL = 0x02014B50;
const uint32_t SIG_LOCAL = 0x04034B50;
const size_t CENTRAL_SIZE = 46;
const size_t LOCAL_SIZE = 30;
const char *MANIFEST_NAME = "META-INF/MANIFEST.MF";
// Bounds what Inflate allocates, since the expected size comes from the archive itself: 16 << 20
// is 16,777,216 bytes. CheckMainClass applies the same limit to the class it reads.
const uint64_t MAX_MANIFEST = 16u << 20;

struct EndRecord {
    uint64_t position = 0;       // where the (first) end record starts
    // These three come from the 16 and 32-bit fields of the end record first; a ZIP64 end record,
    // when there is one, replaces them all.
    uint64_t entries = 0;
    uint64_t directorySize = 0;
    uint64_t directoryOffset = 0;
};

// Sizes and offset are 64 bits wide so that ZIP64 values fit. InspectArchive also fills one of
// these from a local header, so that CompareLocalHeader gets two of the same kind.
struct CentralEntry {
    std::string name;
    uint16_t flags = 0, method = 0;
    uint32_t crc = 0;
    uint64_t compressedSize = 0, size = 0, localOffset = 0;
    uint64_t dataStart = 0;   // from the local header, once it is read
};

// Finds the last end-of-central-directory record whose comment reaches
// exactly to the end of the archive, else the last record at all.
bool FindEnd(ByteView a, uint64_t *position) {
    if (a.size < ZIP_END_SIZE) return false;
    // With the longest comment the record starts 22 + 65535 = 65557 bytes before the end, so
    // nothing earlier is searched. A smaller archive is searched from 0, which keeps the
    // subtraction from wrapping.
    size_t lowest = a.size > ZIP_END_SIZE + ZIP_COMMENT_MAX ? a.size - ZIP_END_SIZE - ZIP_COMMENT_MAX : 0;
    bool any = false;
    // The comparison uses p before the decrement, so the body sees size - 22 first and `lowest`
    // last, and the loop ends without using an unsigned p below 0.
    for (size_t p = a.size - ZIP_END_SIZE + 1; p-- > lowest;) {
        if (a.U32(p, "end record") != ZIP_END_SIGNATURE) continue;
        // Going backwards, the first hit is the last record. It stays as the fallback when no
        // comment length fits, and InspectArchive then reports the comment.
        if (!any) *position = p;
        any = true;
        // The signature may also occur inside a comment, and the length tells them apart: in an
        // archive of 1000 bytes, a record at 968 must state a comment of 10 bytes.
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
        // A block running past the field ends the walk with the entry unchanged; ExtraFieldFault
        // is what reports it.
        if (!extra.Has(at + 4, length)) return;
        if (id == 0x0001) {
            ByteView f(extra.data + at + 4, length);
            // The block holds just the values whose 32-bit field is 0xFFFFFFFF, in the order size,
            // compressed size, offset. So p moves on only past values that were read: the offset
            // lies at byte 0 when it alone overflowed, at byte 16 when all three did.
            size_t p = 0;
            if (sizeMax && f.Has(p, 8)) { e.size = f.U64(p, "zip64"); p += 8; }
            if (compressedMax && f.Has(p, 8)) { e.compressedSize = f.U64(p, "zip64"); p += 8; }
            if (offsetMax && f.Has(p, 8)) e.localOffset = f.U64(p, "zip64");
            return;
        }
        at += 4 + size_t(length);
    }
}


std::optional<std::string> Inflate(ByteView in, uint64_t expected) {
    if (expected > MAX_MANIFEST) return std::nullopt;
    // Allocated before inflateInit2, so that a failed allocation leaves no zlib state behind.
    std::string out(size_t(expected), '\0');
    z_stream z{};
    // Negative window bits select raw deflate data, without zlib's header and checksum, which is
    // how a ZIP archive holds it.
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return std::nullopt;
    z.next_in = const_cast<Bytef *>(in.data);
    z.avail_in = uInt(std::min<size_t>(in.size, 0xFFFFFFFFu));
    z.next_out = reinterpret_cast<Bytef *>(out.data());
    z.avail_out = uInt(out.size());
    // One call is enough because the buffer already has the full expected size. A stream that
    // holds more runs out of room and does not reach Z_STREAM_END; one that holds less ends with a
    // smaller total_out. Both give nothing.
    int rc = inflate(&z, Z_FINISH);
    bool ok = rc == Z_STREAM_END && z.total_out == expected;
    inflateEnd(&z);
    if (!ok) return std::nullopt;
    return out;
}

// What Java's reader refuses in an extra field: a block running past the
// field's end, a ZIP64 block of a size it does not know (or empty while
// `needsZip64`: a size or offset is 0xFFFFFFFF). "" when sound; bytes too
// few for a block header at the end are passed over, as Java does.
std::string ExtraFieldFault(ByteView extra, bool needsZip64) {
    size_t at = 0;
    while (at + 4 <= extra.size) {
        uint16_t id = extra.U16(at, "extra field");
        uint16_t length = extra.U16(at + 2, "extra field");
        // A field of 10 bytes whose first block states 8 is refused here: 0 + 4 + 8 = 12.
        if (at + 4 + length > extra.size)
            return "its extra field's block " + Hex(id) + " of " + std::to_string(length) +
                   " bytes runs past the field's end";
        // 8, 16 and 24 bytes are one to three 64-bit values, and 28 adds a 4-byte disk number. An
        // empty block passes only while no value depends on it.
        bool zip64Size = length == 8 || length == 16 || length == 24 || length == 28 || (length == 0 && !needsZip64);
        if (id == 0x0001 && !zip64Size)
            return "its ZIP64 extra block holds " + std::to_string(length) + " bytes, not 8, 16, 24 or 28";
        at += 4 + size_t(length);
    }
    return "";
}

// An entry's name for messages: bytes that are not UTF-8 as \xNN.
std::string NameText(const std::string &name) {
    std::string out;
    for (size_t i = 0; i < name.size(); ++i) {
        // The number of bytes the character at i takes; 0 marks a byte to be escaped.
        size_t length = 1;
        unsigned char c = static_cast<unsigned char>(name[i]);
        if (c >= 0x80) {
            // The lead byte gives the length of the sequence, 3 for 0xE2 for example. A stray
            // continuation byte is tried as 2 bytes and left to the conversion to refuse.
            length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
            try {
                // Called for its exception alone. At the end of the name substr returns fewer
                // bytes, so a sequence cut short is tested as it stands.
                Utf8ToUtf16(name.substr(i, length));
            } catch (const FormatError &) {
                length = 0;
            }
        }
        // Control characters are escaped as well, so a name cannot break up the message: a line
        // feed shows as \x0A. Only this one byte is consumed, and the loop tries the next byte
        // afresh.
        if (length == 0 || c < 0x20 || c == 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
            out += escaped;
        }
        else out += name.substr(i, length), i += length - 1;
    }
    return "\"" + out + "\"";
}

// The converted text is dropped; what counts is whether the conversion throws.
bool IsUtf8(const std::string &text) {
    try {
        Utf8ToUtf16(text);
        return true;
    } catch (const FormatError &) {
        return false;
    }
}

// What java -jar refuses in an entry of the central directory.
void CheckCentralEntry(const CentralEntry &e, ByteView extra, std::vector<std::string> &problems) {
    std::string label = "entry " + NameText(e.name);
    const std::string refused = ": java -jar cannot open the archive";
    if (!IsUtf8(e.name)) problems.push_back(label + ": the name is not UTF-8, as Java reads every name" + refused);
    if (e.method != 0 && e.method != 8)
        problems.push_back(label + ": compression method " + std::to_string(e.method) +
                           "; Java reads only stored (0) and deflated (8) entries" + refused);
    if (e.flags & 1) problems.push_back(label + ": encrypted" + refused);
    // Needs the raw 32-bit values, so this check has to run before ApplyZip64Extra replaces the
    // 0xFFFFFFFF markers.
    bool needsZip64 = e.size == 0xFFFFFFFF || e.compressedSize == 0xFFFFFFFF || e.localOffset == 0xFFFFFFFF;
    std::string fault = ExtraFieldFault(extra, needsZip64);
    if (!fault.empty()) problems.push_back(label + " in the central directory: " + fault + refused);
}

// Where a local header disagrees with the central directory, whose values
// Java uses: one warning.
void CompareLocalHeader(const CentralEntry &e, const CentralEntry &local, const std::string &extraFault,
                        std::vector<std::string> &warnings) {
    std::string label = "entry " + NameText(e.name) + ": its local header ";
    const std::string unused = " (Java reads the central directory's)";
    // The chain reports the first difference only: name, then method, then CRC and sizes. The last
    // are not compared when flag 8 says that they follow the data, nor when a size of 0xFFFFFFFF
    // refers to a ZIP64 block.
    if (local.name != e.name) warnings.push_back(label + "names it " + NameText(local.name) + unused);
    else if (local.method != e.method)
        warnings.push_back(label + "says compression method " + std::to_string(local.method) + ", the central directory " +
                           std::to_string(e.method) + unused);
    else if (!(local.flags & 8) && local.compressedSize != 0xFFFFFFFF && local.size != 0xFFFFFFFF &&
             (local.crc != e.crc || local.compressedSize != e.compressedSize || local.size != e.size))
        warnings.push_back(label + "gives CRC " + Hex(local.crc) + ", sizes " + std::to_string(local.compressedSize) +
                           "/" + std::to_string(local.size) + "; the central directory " + Hex(e.crc) + ", " +
                           std::to_string(e.compressedSize) + "/" + std::to_string(e.size) + unused);
    // Stands outside the chain, so a damaged extra field is reported beside any difference found
    // above.
    if (!extraFault.empty()) warnings.push_back(label + "is damaged: " + extraFault + unused);
}

// The local headers of an archive, from its view or, given a reader,
// through windows read from the file: one read serves every header in the
// next WINDOW bytes, so a dense archive costs a read per window and a
// sparse one a read per entry.
class LocalHeaders {
public:
    LocalHeaders(ByteView a, const ArchiveReadAt &readAt) : a_(a), readAt_(readAt) {}

    // The sizes stay as the header's 32-bit fields give them; no ZIP64 block is applied to them.
    struct Header {
        uint64_t dataStart = 0;
        uint16_t flags = 0, method = 0;
        uint32_t crc = 0, compressedSize = 0, size = 0;
        std::string name;
        std::string extraFault;   // ExtraFieldFault of its extra field
    };

    // The local header at `offset`, or nothing when no header lies there
    // (outside the archive, or another signature).
    std::optional<Header> At(uint64_t offset) {
        ByteView h = Range(offset, LOCAL_SIZE);
        if (!h.size || h.U32(0, "local header") != SIG_LOCAL) return std::nullopt;
        Header header;
        header.flags = h.U16(6, "local header");
        header.method = h.U16(8, "local header");
        header.crc = h.U32(14, "local header");
        header.compressedSize = h.U32(18, "local header");
        header.size = h.U32(22, "local header");
        size_t nameLength = h.U16(26, "local header"), extraLength = h.U16(28, "local header");
        // The name and extra field may be longer or shorter here than in the central directory, so
        // only this header can tell where the data starts. A header at 100 with a 20-byte name and
        // no extra field puts it at 150.
        header.dataStart = offset + LOCAL_SIZE + nameLength + extraLength;
        // This call may refill the window that h points into, so every fixed field must have been
        // copied out before it.
        ByteView rest = Range(offset + LOCAL_SIZE, nameLength + extraLength);
        // Empty also when name and extra field run past the archive. The header is then returned
        // without a name, and InspectArchive refuses it because dataStart lies beyond the start of
        // the central directory.
        if (rest.size) {
            header.name.assign(reinterpret_cast<const char *>(rest.data), nameLength);
            header.extraFault = ExtraFieldFault(ByteView(rest.data + nameLength, extraLength), false);
        }
        return header;
    }

private:
    static constexpr size_t WINDOW = 64u << 10;

    // A view of `count` bytes at `offset`, empty when they are not all inside the archive. With a
    // reader it points into window_ and holds only until the next call.
    ByteView Range(uint64_t offset, size_t count) {
        if (!a_.Has(size_t(offset), count)) return ByteView();
        if (!readAt_) return ByteView(a_.data + offset, count);
        // The first test keeps the subtraction from wrapping. A window of 65536 bytes read at 1000
        // ends before 66536, so a 30-byte header at 66510 does not fit and starts a new window
        // there.
        if (offset < start_ || offset - start_ + count > window_.size()) {
            // Name and extra field together can take 131070 bytes, more than WINDOW, hence the
            // larger of the two. Near the archive's end the window shrinks to what is left, which
            // still covers `count`.
            size_t size = size_t(std::min<uint64_t>(std::max(WINDOW, count), a_.size - offset));
            window_.resize(size);
            // The exception ends the whole inspection, as one problem in the report.
            if (!readAt_(offset, window_.data(), size)) throw FormatError("the archive cannot be read");
            start_ = offset;
        }
        return ByteView(window_.data() + (offset - start_), count);
    }

    ByteView a_;
    // A reference, so the function given to the constructor must outlive this object.
    const ArchiveReadAt &readAt_;
    std::vector<uint8_t> window_;
    // The archive offset of window_'s first byte.
    uint64_t start_ = 0;
};

// The entry holding the class `mainClass` names: its path, or the same
// under META-INF/versions/N/ of a multi-release archive. Of two entries of
// one name Java uses the last.
const CentralEntry *FindClass(const std::vector<CentralEntry> &entries, const std::string &mainClass) {
    std::string path = mainClass;
    std::replace(path.begin(), path.end(), '.', '/');
    path += ".class";
    const std::string versions = "META-INF/versions/";
    const CentralEntry *exact = nullptr, *versioned = nullptr;
    for (const CentralEntry &e : entries) {
        if (e.name == path) exact = &e;
        else if (e.name.rfind(versions, 0) == 0 && e.name.size() > path.size() + versions.size() &&
                 e.name.compare(e.name.size() - path.size() - 1, std::string::npos, "/" + path) == 0)
            versioned = &e;
    }
    return exact ? exact : versioned;
}

// The entry's data as the central directory places it, cut at the end of
// the archive: Java reads a deflated entry only as far as its stream goes.
ByteView EntryData(ByteView a, const CentralEntry &e) {
    if (e.dataStart > a.size) return ByteView();
    return ByteView(a.data + e.dataStart, size_t(std::min<uint64_t>(e.compressedSize, a.size - e.dataStart)));
}

// Feeds the entry's uncompressed bytes to `sha`; false when they cannot be
// read (a stream that breaks off or holds more or less than its size).
bool DigestEntry(ByteView a, const CentralEntry &e, Sha &sha) {
    ByteView data = EntryData(a, e);
    if (e.method == 0) {
        if (data.size != e.size) return false;
        sha.Add(data.data, data.size);
        return true;
    }
    z_stream z{};
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return false;
    z.next_in = const_cast<Bytef *>(data.data);
    z.avail_in = uInt(std::min<size_t>(data.size, 0xFFFFFFFFu));
    uint8_t out[64 << 10];
    int rc = Z_OK;
    while (rc == Z_OK) {
        z.next_out = out;
        z.avail_out = sizeof out;
        rc = inflate(&z, Z_NO_FLUSH);
        sha.Add(out, sizeof out - z.avail_out);
        if (rc == Z_OK && z.avail_in == 0 && z.avail_out != 0) break;
    }
    bool ok = rc == Z_STREAM_END && z.total_out == e.size;
    inflateEnd(&z);
    return ok;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower((unsigned char)x) == std::tolower((unsigned char)y);
           });
}

bool EndsNoCase(const std::string &name, std::string_view suffix) {
    return name.size() >= suffix.size() && EqualsNoCase(std::string_view(name).substr(name.size() - suffix.size()), suffix);
}

// An entry's bytes, stored or inflated; nothing when they cannot be read.
std::optional<std::string> EntryText(ByteView a, const CentralEntry &e) {
    ByteView data = EntryData(a, e);
    if (e.flags & 1) return std::nullopt;
    if (e.method == 0) return std::string(reinterpret_cast<const char *>(data.data), data.size);
    if (e.method == 8) return Inflate(data, e.size);
    return std::nullopt;
}

// The algorithm of a digest attribute "<algorithm><suffix>" that Java
// checks and this reader computes: SHA-256 or SHA-1.
std::optional<Sha::Kind> DigestKind(std::string_view attribute, std::string_view suffix) {
    if (attribute.size() <= suffix.size() ||
        !EqualsNoCase(attribute.substr(attribute.size() - suffix.size()), suffix))
        return std::nullopt;
    std::string_view algorithm = attribute.substr(0, attribute.size() - suffix.size());
    if (EqualsNoCase(algorithm, "SHA-256")) return Sha::SHA256;
    if (EqualsNoCase(algorithm, "SHA1") || EqualsNoCase(algorithm, "SHA-1")) return Sha::SHA1;
    return std::nullopt;
}

bool DigestMatches(Sha::Kind kind, std::string_view bytes, const std::string &base64) {
    return Base64Decode(base64) == ShaOf(kind, ByteView(reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size()));
}

// Java's check of a signature file against the manifest: the whole
// manifest's digest, else that of its main section (a mismatch throws a
// SecurityException) and of each section the file names (likewise).
void CheckSignatureFile(const std::string &file, std::string_view manifestText, const ManifestReading &manifest,
                        ArchiveReport &r) {
    ManifestReading sf = ReadManifest(file);
    for (const auto &[name, value] : sf.main.attributes) {
        std::optional<Sha::Kind> kind = DigestKind(name, "-Digest-Manifest");
        if (kind && DigestMatches(*kind, manifestText, value)) return;
    }
    const std::string refused = " changed after signing: java -jar refuses it with a SecurityException";
    for (const auto &[name, value] : sf.main.attributes) {
        std::optional<Sha::Kind> kind = DigestKind(name, "-Digest-Manifest-Main-Attributes");
        std::string_view mainBytes = manifestText.substr(0, manifest.main.end);
        if (kind && !DigestMatches(*kind, mainBytes, value)) {
            r.problems.push_back("the manifest's main section was" + refused);
            return;
        }
    }
    for (const ManifestSection &signedSection : sf.sections) {
        const ManifestSection *section = nullptr;
        for (const ManifestSection &s : manifest.sections)
            if (s.name == signedSection.name) section = &s;
        if (!section) continue;
        std::string_view bytes = manifestText.substr(section->start, section->end - section->start);
        for (const auto &[name, value] : signedSection.attributes) {
            std::optional<Sha::Kind> kind = DigestKind(name, "-Digest");
            if (kind && !DigestMatches(*kind, bytes, value)) {
                r.problems.push_back("entry " + NameText(section->name) + ": its manifest section was" + refused);
                break;
            }
        }
    }
}

// A signed archive (a signature file META-INF/X.SF beside its block
// X.RSA, .DSA or .EC) is verified by Java as it is opened and its entries
// are read: the signature file against the manifest, and each entry
// against the SHA-256 or SHA-1 digest its manifest section gives. A
// mismatch throws a SecurityException. The signature itself is not
// checked here.
void CheckSignedArchive(ByteView a, const std::vector<CentralEntry> &entries, std::string_view manifestText,
                        const ManifestReading &manifest, ArchiveReport &r) {
    std::unordered_map<std::string_view, const CentralEntry *> byName;   // the last of a name, as Java reads it
    for (const CentralEntry &e : entries) byName[e.name] = &e;
    bool signedArchive = false;
    for (const CentralEntry &e : entries) {
        if (e.name.size() < 12 || !EqualsNoCase(std::string_view(e.name).substr(0, 9), "META-INF/") ||
            e.name.find('/', 9) != std::string::npos || !EndsNoCase(e.name, ".SF"))
            continue;
        std::string base = e.name.substr(0, e.name.size() - 3);
        bool block = false;
        for (const CentralEntry &b : entries)
            block |= EqualsNoCase(b.name, base + ".RSA") || EqualsNoCase(b.name, base + ".DSA") ||
                     EqualsNoCase(b.name, base + ".EC");
        if (!block) continue;
        signedArchive = true;
        if (std::optional<std::string> file = EntryText(a, e)) CheckSignatureFile(*file, manifestText, manifest, r);
    }
    if (!signedArchive) return;
    for (const ManifestSection &section : manifest.sections) {
        auto found = byName.find(section.name);
        const CentralEntry *entry = found == byName.end() ? nullptr : found->second;
        if (!entry || (entry->flags & 1) || (entry->method != 0 && entry->method != 8)) continue;
        for (const auto &[name, value] : section.attributes) {
            std::optional<Sha::Kind> kind = DigestKind(name, "-Digest");
            if (!kind) continue;
            Sha sha(*kind);
            bool read = DigestEntry(a, *entry, sha);
            if (read && Base64Decode(value) == sha.Finish()) continue;
            r.problems.push_back("entry " + NameText(entry->name) + ": " +
                                 (read ? "its " + name + " in the signed manifest does not match its bytes (changed "
                                                     "after signing?): java -jar refuses it with a SecurityException"
                                       : "cannot be read to check its " + name));
            break;
        }
    }
}

// The main class must be there (else a warning: a Class-Path archive may
// hold it) and read as the central directory describes it.
void CheckMainClass(ByteView a, const std::vector<CentralEntry> &entries, const std::string &mainClass,
                    ArchiveReport &r) {
    const CentralEntry *e = FindClass(entries, mainClass);
    if (!e) {
        r.warnings.push_back("Main-Class " + mainClass + " names no class in the archive: java -jar fails unless an "
                             "archive on the manifest's Class-Path holds it");
        return;
    }
    if ((e->flags & 1) || (e->method != 0 && e->method != 8) || e->size > MAX_MANIFEST) return;
    ByteView data = EntryData(a, *e);
    std::optional<std::string> bytes;
    if (e->method == 8) bytes = Inflate(data, e->size);
    else if (e->compressedSize == e->size) bytes = std::string(reinterpret_cast<const char *>(data.data), data.size);
    if (!bytes || bytes->compare(0, 4, "\xCA\xFE\xBA\xBE", 4) != 0)
        r.problems.push_back("the main class " + NameText(e->name) + " cannot be read as the central directory "
                             "describes it (" + std::to_string(e->compressedSize) + " bytes " +
                             (e->method == 8 ? "deflated" : "stored") + " to " + std::to_string(e->size) +
                             "): java -jar cannot load it");
}

// The manifest's bytes, or nothing with the problem noted.
std::optional<std::string> ManifestText(ByteView a, const CentralEntry &m, ArchiveReport &r) {
    std::optional<std::string> text = EntryText(a, m);
    if (text) return text;
    if (m.flags & 1) r.problems.push_back("the manifest is encrypted");
    else if (m.method == 8) r.problems.push_back("the manifest cannot be inflated");
    else r.problems.push_back("the manifest uses compression method " + std::to_string(m.method));
    return text;
}

}  // namespace

// The view still serves the end records, the directory, the manifest and the main class; the
// reader is for the local headers.
ArchiveReport InspectArchive(const FileContent &jar) {
    return InspectArchive(jar.View(), 0, [&](uint64_t offset, uint8_t *into, size_t count) {
        return jar.ReadAt(offset, into, count);
    });
}

ArchiveReport InspectArchive(ByteView a, uint64_t base, const ArchiveReadAt &readAt) {
    ArchiveReport r;
    auto problem = [&](const std::string &p) { r.problems.push_back(p); };
    try {
        EndRecord end;
        if (!FindEnd(a, &end.position)) {
            problem("no end-of-central-directory record: not a ZIP archive");
            return r;
        }
        r.isZip = true;
        uint64_t p = end.position;
        if (p + ZIP_END_SIZE + a.U16(p + 20, "end record") != a.size)
            problem("the end record's comment does not reach the end of the archive");
        if (a.U16(p + 4, "end record") != 0 || a.U16(p + 6, "end record") != 0)
            problem("a multi-volume archive");
        end.entries = a.U16(p + 10, "end record");
        end.directorySize = a.U32(p + 12, "end record");
        end.directoryOffset = a.U32(p + 16, "end record");
        uint64_t directoryEnd = p;  // where the central directory must end

        bool zip64 = end.entries == 0xFFFF || end.directorySize == 0xFFFFFFFF || end.directoryOffset == 0xFFFFFFFF;
        if (p >= ZIP64_END_LOCATOR_SIZE &&
            a.U32(p - ZIP64_END_LOCATOR_SIZE, "zip64 locator") == ZIP64_END_LOCATOR_SIGNATURE) {
            uint64_t field = p - ZIP64_END_LOCATOR_SIZE + 8;
            uint64_t stored = a.U64(field, "zip64 locator");
            uint64_t at = stored - base;
            if (stored < base || !a.Has(at, 56) || a.U32(at, "zip64 end record") != SIG_END64) {
                problem("the ZIP64 end record is not where its locator says (offset " + std::to_string(stored) +
                        (base ? ", counted from the file's first byte, where the archive starts at " +
                                    std::to_string(base)
                              : std::string(", counted from the archive's first byte")) +
                        "): java -jar cannot open it");
                return r;
            }
            uint64_t entries64 = a.U64(at + 32, "zip64 end record");
            uint64_t size64 = a.U64(at + 40, "zip64 end record");
            uint64_t offset64 = a.U64(at + 48, "zip64 end record");
            // Java takes the ZIP64 record only where each field of the end
            // record is all ones or the same value.
            if ((end.entries != 0xFFFF && end.entries != entries64) ||
                (end.directorySize != 0xFFFFFFFF && end.directorySize != size64) ||
                (end.directoryOffset != 0xFFFFFFFF && end.directoryOffset != offset64)) {
                problem("the end record gives " + std::to_string(end.entries) + " entries, " +
                        std::to_string(end.directorySize) + " bytes of directory at " +
                        std::to_string(end.directoryOffset) + "; the ZIP64 end record " + std::to_string(entries64) +
                        ", " + std::to_string(size64) + " at " + std::to_string(offset64) +
                        ": Java ignores a ZIP64 record the end record contradicts and cannot open the archive "
                        "(a field that moved to the ZIP64 record must be all ones, 0xFFFF or 0xFFFFFFFF)");
                return r;
            }
            r.zip64LocatorField = field;
            r.zip64End = at;
            end.entries = entries64;
            end.directorySize = size64;
            end.directoryOffset = offset64;
            directoryEnd = at;
        } else if (zip64) {
            problem("the end record needs a ZIP64 record, which is missing");
            return r;
        }
        r.entries = end.entries;

        // As Java finds it: the directory ends where the end record starts,
        // and the archive starts where the directory's offset says, which
        // may differ from where its bytes start (a prefix whose offsets were
        // never adjusted, as `cat stub app.jar` makes).
        if (end.directorySize > directoryEnd || end.directoryOffset > base + (directoryEnd - end.directorySize)) {
            problem("the central directory is not where the end record says (offset " +
                    std::to_string(end.directoryOffset) + ", size " + std::to_string(end.directorySize) +
                    ", end record at " + std::to_string(directoryEnd) +
                    "): offsets are not relative to the archive's first byte, nor to a start before it that Java "
                    "could find; java -jar cannot open the archive");
            return r;
        }
        uint64_t directoryStart = directoryEnd - end.directorySize;
        r.offsetBase = int64_t(directoryStart) - int64_t(end.directoryOffset);
        auto inArchive = [&](uint64_t offset) -> uint64_t {
            int64_t at = int64_t(std::min<uint64_t>(offset, INT64_MAX / 2)) + r.offsetBase;
            return at < 0 ? UINT64_MAX : uint64_t(at);
        };

        std::vector<CentralEntry> entries;
        std::vector<std::string> entryProblems;
        uint64_t at = directoryStart;
        while (at < directoryEnd) {
            if (!a.Has(at, CENTRAL_SIZE) || a.U32(at, "central directory") != SIG_CENTRAL) {
                problem("central directory entry " + std::to_string(entries.size() + 1) + " is damaged");
                return r;
            }
            CentralEntry e;
            e.flags = a.U16(at + 8, "central");
            e.method = a.U16(at + 10, "central");
            e.crc = a.U32(at + 16, "central");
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
            ByteView extra = a.Sub(at + CENTRAL_SIZE + nameLength, extraLength, "extra field");
            CheckCentralEntry(e, extra, entryProblems);
            ApplyZip64Extra(extra, e, e.size == 0xFFFFFFFF, e.compressedSize == 0xFFFFFFFF, e.localOffset == 0xFFFFFFFF);
            entries.push_back(e);
            at = next;
        }
        if (entries.size() != end.entries)
            r.warnings.push_back("the end record counts " + std::to_string(end.entries) +
                                 " entries, the central directory holds " + std::to_string(entries.size()) +
                                 " (Java counts the directory's)");

        const CentralEntry *manifest = nullptr, *firstManifest = nullptr;
        LocalHeaders headers(a, readAt);
        for (CentralEntry &e : entries) {
            std::optional<LocalHeaders::Header> local = headers.At(inArchive(e.localOffset));
            if (!local) {
                problem("the local header of " + e.name + " is not at offset " + std::to_string(e.localOffset) +
                        (r.offsetBase ? " (counted from " + std::to_string(r.offsetBase) +
                                            " bytes into the archive, where its central directory's offset puts "
                                            "the start)"
                                      : std::string()) +
                        ": java -jar cannot read it");
                return r;
            }
            e.dataStart = local->dataStart;
            CentralEntry stated;
            stated.name = local->name;
            stated.flags = local->flags;
            stated.method = local->method;
            stated.crc = local->crc;
            stated.compressedSize = local->compressedSize;
            stated.size = local->size;
            CompareLocalHeader(e, stated, local->extraFault, r.warnings);
            if (e.dataStart > directoryStart || e.compressedSize > directoryStart - e.dataStart)
                r.warnings.push_back("the data of " + NameText(e.name) + " as the central directory gives its size (" +
                                     std::to_string(e.compressedSize) + " bytes) runs into the central directory");
            // Java's JarFile reads the last entry of the name, its launcher
            // library the first; the name is compared as it is.
            if (e.name == MANIFEST_NAME) {
                if (!firstManifest) firstManifest = &e;
                manifest = &e;
            }
        }

        r.sound = r.problems.empty();
        r.problems.insert(r.problems.end(), entryProblems.begin(), entryProblems.end());
        if (!manifest) {
            std::string other;
            for (const CentralEntry &e : entries)
                if (EqualsNoCase(e.name, MANIFEST_NAME)) other = "; " + NameText(e.name) + " is there, but Java looks the name up exactly as written";
            problem("no manifest (" + std::string(MANIFEST_NAME) + other + ")");
            return r;
        }
        r.hasManifest = true;
        std::optional<ManifestReading> reading;
        std::string manifestText;
        for (const CentralEntry *m : {firstManifest, manifest}) {
            std::optional<std::string> text = ManifestText(a, *m, r);
            if (!text) return r;
            manifestText = std::move(*text);
            reading = ReadManifest(manifestText);
            if (!reading->fault.empty()) {
                problem("Java cannot read the manifest" +
                        std::string(m != manifest ? " (the first of two, which the launcher library reads)" : "") + ": " +
                        reading->fault);
                return r;
            }
            if (m == manifest) break;
        }
        r.mainClass = reading->mainClass;
        if (!r.mainClass)
            problem(std::string("the manifest has no Main-Class") +
                    (reading->lastLineIgnored ? " (its last line has no line end, and Java passes over such a line)" : ""));
        else CheckMainClass(a, entries, *r.mainClass, r);
        CheckSignedArchive(a, entries, manifestText, *reading, r);
    } catch (const FormatError &e) {
        problem(e.what());
        r.sound = false;
    }
    return r;
}

namespace {

// One header line of a manifest (not empty, no line end) into `r`.
struct ManifestParser {
    ManifestReading &r;
    enum { MAIN, SECTION, BETWEEN } where = MAIN;
    std::string *value = nullptr;   // the header a continuation line extends
    std::string split;              // why the last section ended without an empty line

    explicit ManifestParser(ManifestReading &reading) : r(reading) {}

    // An empty line ending at `at` ends the section it follows.
    void EndSection(size_t at) {
        if (where == MAIN) r.main.end = at;
        else if (where == SECTION) r.sections.back().end = at;
        where = BETWEEN;
        value = nullptr;
    }

    void Line(std::string_view line, size_t start, const std::string &lineText) {
        if (line[0] == ' ') {
            if (!value) r.fault = lineText + " continues a header that is not there" + split;
            else *value += std::string(line.substr(1));
            return;
        }
        size_t colon = line.find(':');
        if (colon == std::string_view::npos || colon + 1 >= line.size() || line[colon + 1] != ' ') {
            r.fault = lineText + " is no header \"Name: value\" (a colon and a blank)";
            return;
        }
        std::string name(line.substr(0, colon));
        bool valid = !name.empty() && name.size() <= 70 && std::all_of(name.begin(), name.end(), [](char c) {
            return std::isalnum((unsigned char)c) || c == '-' || c == '_';
        });
        if (!valid) {
            r.fault = lineText + ": " + NameText(name.substr(0, 80)) +
                      " is not an attribute name (1 to 70 letters, digits, '-' or '_')";
            return;
        }
        std::string text(line.substr(colon + 2));
        if (where == BETWEEN) {
            if (!EqualsNoCase(name, "Name")) {
                r.fault = lineText + " starts a section with " + name + ", not Name" + split;
                return;
            }
            where = SECTION;
            r.sections.push_back({text, {}, start, start});
            value = &r.sections.back().name;
        } else if (where == SECTION) {
            r.sections.back().attributes.emplace_back(name, text);
            value = &r.sections.back().attributes.back().second;
        } else {
            r.main.attributes.emplace_back(name, text);
            value = &r.main.attributes.back().second;
        }
    }
};

}  // namespace

ManifestReading ReadManifest(std::string_view m) {
    // Java reads a line into a buffer of 512 bytes up to its first line-end
    // byte; when that is a CR in the buffer's last byte, the LF after it
    // reads as an empty line of its own.
    const size_t BUFFER = 512;
    ManifestReading r;
    if (m.substr(0, 3) == "\xEF\xBB\xBF") {
        r.fault = "it starts with a UTF-8 byte-order mark, which Java reads as part of the first attribute's name";
        return r;
    }
    ManifestParser parser(r);
    size_t i = 0;
    for (int number = 1; i < m.size() && r.fault.empty(); ++number) {
        size_t eol = m.find_first_of("\r\n", i);
        std::string lineText = "line " + std::to_string(number);
        if (eol == std::string_view::npos) {
            // Java passes over a last line without its line end; the
            // launcher library refuses one that continues a header.
            if (m[i] == ' ' && parser.value) r.fault = lineText + " continues a header but has no line end";
            else r.lastLineIgnored = true;
            break;
        }
        if (eol - i + 1 > BUFFER) {
            r.fault = lineText + " is " + std::to_string(eol - i) + " bytes long before its line end; Java reads at most " +
                      std::to_string(BUFFER - 1);
            break;
        }
        bool crlf = m[eol] == '\r' && eol + 1 < m.size() && m[eol + 1] == '\n';
        std::string_view line = m.substr(i, eol - i);
        size_t start = i;
        i = eol + (crlf ? 2 : 1);
        if (line.empty()) parser.EndSection(i);
        else parser.Line(line, start, lineText);
        parser.split.clear();
        if (crlf && line.size() + 2 > BUFFER) {
            parser.EndSection(i);
            parser.split = " (the line before is " + std::to_string(line.size()) +
                           " bytes long: its LF lies past Java's 512-byte line buffer and reads as an empty line, "
                           "which ends the section)";
        }
    }
    parser.EndSection(m.size());
    for (const auto &[name, text] : r.main.attributes) {
        if (!EqualsNoCase(name, "Main-Class")) continue;
        size_t first = text.find_first_not_of(' '), last = text.find_last_not_of(' ');
        if (first == std::string::npos) r.mainClass.reset();
        else r.mainClass = text.substr(first, last - first + 1);
    }
    return r;
}

std::optional<std::string> ManifestMainClass(std::string_view m) { return ReadManifest(m).mainClass; }

}  // namespace tovemira
