/*
 * Turns a launcher that has already been read, and findings that have already been made, into
 * text; nothing here opens a file or changes what it is given. The listing and the JSON object are
 * built field by field from the same LauncherFile and share the helpers for icon sides, property
 * decoding, section and version numbers. Stored text becomes UTF-8 first and is then escaped by
 * JsonQuoted, which the listing uses too for property, message and version string values. The
 * finished string is returned whole, so printing and exit codes stay with the caller.
 */
#include "tools/launcher_report.h"

#include "tools/base/text_encoding.h"
#include "tools/config/property_table.h"

#include <cstdio>
#include <sstream>

namespace tovemira {

namespace {

// The parameter is 64 bits wide so that a uint8_t or uint16_t field prints as a number, not as a
// character, and large offsets keep their value.
std::string Decimal(uint64_t v) { return std::to_string(v); }

// Width 0 in an icon entry means 256.
unsigned IconSide(uint8_t side) { return side == 0 ? 256u : side; }

std::string IconText(const IconGroupEntry &e) {
    return Decimal(IconSide(e.width)) + "x" + Decimal(IconSide(e.height)) + ", " + Decimal(e.bitCount) + " bits, " +
           Decimal(e.bytes) + " bytes (icon " + Decimal(e.id) + ")";
}

std::string BitmapText(const DibInfo &b) {
    // A DIB whose rows run from top to bottom has a negative height, so -240 is shown as 240. The
    // value is widened before the minus because the lowest 32-bit integer has no positive
    // counterpart in 32 bits.
    long long height = b.height < 0 ? -(long long)b.height : b.height;
    return Decimal(uint64_t(b.width)) + "x" + std::to_string(height) + ", " + Decimal(b.bitCount) + " bits";
}

std::string ArchiveText(const LauncherFile &l) {
    // Size 0 has to be tested first: the archive report says nothing useful when no bytes follow
    // the image.
    if (l.archiveSize == 0) return "none";
    std::string text = Decimal(l.archiveSize) + " bytes from offset " + Decimal(l.pe.imageEnd);
    const ArchiveReport &a = l.archive;
    if (!a.isZip) return text + "; not a ZIP archive";
    text += "; " + Decimal(a.entries) + " entries; ";
    // The closing words about Java belong to the two nonzero cases alone, as + binds tighter than
    // ?:. A base of 0 gives "the archive's first byte", 512 gives "512 bytes after its first byte,
    // ..." and -512 gives "512 bytes before its first byte, ...".
    std::string base = a.offsetBase == 0 ? "the archive's first byte"
                                         : (a.offsetBase > 0 ? Decimal(uint64_t(a.offsetBase)) + " bytes after"
                                                             : Decimal(uint64_t(-a.offsetBase)) + " bytes before") +
                                               " its first byte, as Java finds the start";
    // The base is named for a sound archive only; otherwise there is no agreed start to measure
    // from.
    text += a.sound ? "end records and offsets sound (relative to " + base + ")" : "end records or offsets NOT sound";
    return text;
}

// The machine with its format, or, when Windows runs no such pair, both
// named as what they are.
std::string ArchitectureText(const PeImage &pe) {
    std::string format = pe.pe32Plus ? "PE32+" : "PE32";
    if (MachineMatchesFormat(pe)) return MachineName(pe.machine) + " (" + format + ")";
    std::string machine = MachineName(pe.machine);
    // rfind with position 0 is a prefix test. A name that already begins with "unknown" stands as
    // it is, while a known one gets its number added, so that the mismatch can be looked up.
    if (machine.rfind("unknown", 0) != 0) machine = "machine " + machine + " (" + Hex(pe.machine) + ")";
    return "none: " + machine + " does not match the " + format + " optional header";
}

std::string SectionName(const LauncherFile &l) {
    // The index is -1 when there is no resource section; cast to size_t that would lie far outside
    // the vector, hence the empty name.
    return l.resourceSection < 0 ? std::string() : l.pe.sections[size_t(l.resourceSection)].name;
}

// A stored text as the launcher reads it: UTF-8 with property 17, else Windows-1252.
std::string PropertyValueUtf8(const LauncherFile &l, const StoredProperty &p) {
    // The flag is looked up with find because the map is const and property 17 may be absent,
    // which counts as not set. A stored text other than PROP_FLAG_SET leaves the value as
    // Windows-1252 too.
    auto flag = l.properties.find(PROP_UNICODE);
    bool utf8 = flag != l.properties.end() && flag->second.text == PROP_FLAG_SET;
    return utf8 ? ShownUtf8(p.text) : Windows1252ToUtf8(p.text);
}

std::string VersionText(const LauncherFile &l) {
    // An empty versionProblem tells a launcher without version 1 from one whose version 1 could
    // not be read.
    if (!l.version) return l.versionProblem.empty() ? "none" : "version 1, unreadable: " + l.versionProblem;
    return "version 1: file " + VersionNumberText(l.version->fileVersion) + ", product " +
           VersionNumberText(l.version->productVersion) + ", string table " + l.version->table;
}

// What the manifest declares for the in-process start: visual styles and
// DPI awareness (none declared: the launcher decides).
std::string ManifestDeclares(const ManifestSummary &m) {
    // When both settings are declared, dpiAwareness is the one shown; dpiAware fills in when the
    // other is empty.
    std::string dpi = m.dpiAware.empty() && m.dpiAwareness.empty()
                          ? "DPI awareness not declared"
                          : "DPI aware " + (m.dpiAwareness.empty() ? m.dpiAware : m.dpiAwareness);
    // The result starts with a comma because ManifestText appends it to a sentence already begun.
    return std::string(m.commonControls6 ? ", Common Controls 6" : ", no Common Controls 6") + ", " + dpi;
}

std::string ManifestText(const LauncherFile &l) {
    if (!l.manifest) return "none";
    const ManifestSummary &m = *l.manifest;
    std::string level = m.executionLevel.empty() ? "no known execution level" : "runs " + m.executionLevel;
    std::string codePage = m.activeCodePage.empty() ? "" : ", activeCodePage " + m.activeCodePage;
    return "manifest 1: " + level + codePage + ", " + Decimal(m.size) + " bytes" +
           (m.packagerDefault ? " (tovemira's: supported OS Windows Vista to 11)" : "") + ManifestDeclares(m);
}

}  // namespace

namespace {

// The length of the valid UTF-8 sequence starting at text[i] (shortest
// form, no surrogates, at most U+10FFFF), or 0.
size_t Utf8SequenceLength(std::string_view text, size_t i) {
    // Needs i < text.size(). The high bits of the first byte give the length: 0xC3 >> 5 is 6, so
    // two bytes. A continuation byte (0x80 to 0xBF) or 0xF8 and above fits no pattern and gives 0.
    unsigned char c = static_cast<unsigned char>(text[i]);
    size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    // A sequence cut off by the end of the text is refused here, before the loop reads its later
    // bytes.
    if (n == 0 || i + n > text.size()) return 0;
    // The masks keep the payload bits of the first byte; the loop adds six bits per continuation
    // byte. C3 A9 gives 3, then (3 << 6) | 0x29 = 0xE9.
    uint32_t cp = n == 1 ? c : n == 2 ? (c & 0x1F) : n == 3 ? (c & 0x0F) : (c & 0x07);
    for (size_t k = 1; k < n; ++k) {
        unsigned char t = static_cast<unsigned char>(text[i + k]);
        if ((t & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (t & 0x3F);
    }
    // Indexed by length: the least code point that needs that many bytes. C0 AF decodes to 0x2F,
    // below 0x80, and is refused as overlong; ED A0 80 is the surrogate 0xD800; F5 80 80 80 gives
    // 0x140000, past the Unicode range.
    static const uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < smallest[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return n;
}

}  // namespace

// The sequence length decides first: above 1 the bytes are copied, 0 means a stray byte, and the
// escapes below are reached only with length 1, that is, for ASCII.
std::string JsonQuoted(std::string_view text) {
    std::string out = "\"";
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        unsigned char u = static_cast<unsigned char>(c);
        size_t length = Utf8SequenceLength(text, i);
        if (length > 1) {
            out.append(text.substr(i, length));
            // The loop's own ++i steps over the last byte of the sequence.
            i += length - 1;
        } else if (length == 0) {
            // Reached only for bytes from 0x80 up, so two bytes are enough: a lone 0xE9 becomes C3
            // A9. The loop then goes on with the very next byte, which may start a valid sequence.
            out += char(0xC0 | (u >> 6));  // the Latin-1 character u, in UTF-8
            out += char(0x80 | (u & 0x3F));
        } else if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c == '\r') {
            out += "\\r";
        } else if (u < 0x20 || u == 0x7F) {
            char buffer[8];
            std::snprintf(buffer, sizeof buffer, "\\u%04x", u);
            out += buffer;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// The labels are padded to 14 characters so that the values line up; "none" after "properties:"
// and the text after "messages:" carry their own spaces for the same column.
std::string LauncherText(const LauncherFile &l, const std::string &path) {
    std::ostringstream o;
    o << "file:         " << path << " (" << l.fileSize << " bytes)\n";
    o << "architecture: " << ArchitectureText(l.pe) << "\n";
    o << "subsystem:    " << SubsystemName(l.pe.subsystem) << "\n";
    // Needs a nonzero fileAlignment, as it is the divisor. With an alignment of 512, an end of
    // 20992 (41 * 512) is a multiple and 21000 is not.
    o << "image end:    " << l.pe.imageEnd << " (" << Hex(l.pe.imageEnd) << "), "
      << (l.pe.imageEnd % l.pe.fileAlignment == 0 ? "" : "NOT ") << "a multiple of the file alignment "
      << l.pe.fileAlignment << "\n";
    o << "resources:    ";
    if (l.resourceSection < 0) o << "no resource section\n";
    else o << "section " << SectionName(l) << ", " << (l.resourceSectionLast ? "the last" : "NOT the last") << " section\n";
    // The order matters: the whole-file result is computed only when the image's checksum does not
    // match, so it is consulted last.
    o << "checksum:     "
      << (!l.checksumSet         ? "not set"
          : l.checksumValid      ? "set, matches the image"
          : l.checksumWholeFile  ? "set, matches the whole file (as signing tools write it)"
                                 : "set, does NOT match the image or the whole file")
      << "\n";
    o << "signature:    " << SignatureText(l.signature) << "\n";
    o << "properties:";
    if (l.properties.empty()) o << "   none";
    o << "\n";
    for (const auto &[id, p] : l.properties) {
        // The result is dereferenced unchecked: an id may enter l.properties only if the property
        // table knows it. The same holds for l.messages and FindMessageById below.
        const PropertyInfo &info = *FindPropertyById(id);
        char label[64];
        // snprintf cuts a label that would not fit in the buffer; the value is written separately
        // and so is not limited by it.
        std::snprintf(label, sizeof label, "  %2u %-22s ", unsigned(id), info.key);
        o << label << JsonQuoted(PropertyValueUtf8(l, p)) << (p.terminated ? "" : " (no NUL byte)") << "\n";
    }
    o << "messages:" << (l.messages.empty() ? "     the launcher's own\n" : "\n");
    for (const auto &[id, m] : l.messages) {
        char label[64];
        std::snprintf(label, sizeof label, "  %2u %-27s ", unsigned(id), FindMessageById(id)->key);
        o << label << JsonQuoted(m.text) << (m.terminated ? "" : " (no zero unit)") << "\n";
    }
    o << "icon:         ";
    // A group that exists but yielded no entries is told apart from no group at all.
    if (!l.hasIconGroup) o << "none\n";
    else if (l.icons.empty()) o << "group 1, unreadable\n";
    else o << "group 1: " << l.icons.size() << (l.icons.size() == 1 ? " image\n" : " images\n");
    for (const IconGroupEntry &e : l.icons) o << "  " << IconText(e) << "\n";
    o << "bitmap:       " << (l.bitmap ? "bitmap 1: " + BitmapText(*l.bitmap) : std::string("none")) << "\n";
    o << "version:      " << VersionText(l) << "\n";
    if (l.version) {
        for (const auto &[name, value] : l.version->strings) {
            char label[64];
            std::snprintf(label, sizeof label, "  %-18s ", name.c_str());
            o << label << JsonQuoted(value) << "\n";
        }
    }
    o << "manifest:     " << ManifestText(l) << "\n";
    o << "archive:      " << ArchiveText(l) << "\n";
    o << "main class:   " << (l.archive.mainClass ? *l.archive.mainClass : std::string("none")) << "\n";
    o << "resource tree:\n";
    for (const ResourceSummary &r : l.resources)
        o << "  " << r.type << " " << r.name << ", language " << r.language << ", " << r.size << " bytes"
          << (r.searchable ? "" : ", NOT found by Windows's search") << "\n";
    return o.str();
}

namespace {

// An empty list gives "[]"; the separator goes before each item but the first.
std::string JsonStrings(const std::vector<std::string> &list) {
    std::string out = "[";
    for (size_t i = 0; i < list.size(); ++i) out += (i ? ", " : "") + JsonQuoted(list[i]);
    return out + "]";
}

std::string JsonBool(bool b) { return b ? "true" : "false"; }

}  // namespace

// A null `findings` means no check was made and leaves both lists out; an empty vector means a
// check that found nothing and writes them as empty arrays.
std::string LauncherJson(const LauncherFile &l, const std::string &path, const std::vector<Finding> *findings) {
    std::ostringstream o;
    o << "{\n";
    o << "  \"file\": " << JsonQuoted(path) << ",\n";
    o << "  \"file_size\": " << l.fileSize << ",\n";
    // Null when the machine and the header format do not belong together; the next two keys still
    // give both halves.
    o << "  \"architecture\": " << (MachineMatchesFormat(l.pe) ? JsonQuoted(MachineName(l.pe.machine)) : "null") << ",\n";
    o << "  \"machine\": " << JsonQuoted(MachineName(l.pe.machine)) << ",\n";
    o << "  \"format\": " << JsonQuoted(l.pe.pe32Plus ? "PE32+" : "PE32") << ",\n";
    o << "  \"subsystem\": " << JsonQuoted(SubsystemName(l.pe.subsystem)) << ",\n";
    o << "  \"image_end\": " << l.pe.imageEnd << ",\n";
    o << "  \"file_alignment\": " << l.pe.fileAlignment << ",\n";
    o << "  \"resource_section\": " << (l.resourceSection < 0 ? "null" : JsonQuoted(SectionName(l))) << ",\n";
    o << "  \"resource_section_last\": " << JsonBool(l.resourceSectionLast) << ",\n";
    // Either kind of match counts as valid, and "checksum_covers" tells which one it was. That key
    // is null both for a checksum not set and for one that matches nothing.
    o << "  \"checksum\": " << (!l.checksumSet ? "null" : l.checksumValid || l.checksumWholeFile ? "\"valid\"" : "\"invalid\"")
      << ",\n";
    o << "  \"checksum_covers\": "
      << (l.checksumValid ? "\"image\"" : l.checksumWholeFile ? "\"whole file\"" : "null") << ",\n";
    const SignatureSummary &sig = l.signature;
    o << "  \"signature\": ";
    if (sig.table.present)
        o << "{\"offset\": " << sig.table.offset << ", \"size\": " << sig.table.size
          << ", \"last\": " << JsonBool(sig.table.last) << ", \"certificate_type\": " << sig.table.firstType << "}";
    else
        o << "null";
    // Begins with the comma that ends the signature value, for the object and for null alike.
    o << ",\n  \"archive_reaches_end\": " << JsonBool(sig.archiveReachesEnd) << ",\n";
    o << "  \"properties\": {";
    bool first = true;
    for (const auto &[id, p] : l.properties) {
        // The JSON gives the decoded value alone; the listing's note about a missing NUL byte has
        // no counterpart here, nor has the one for messages.
        o << (first ? "\n" : ",\n") << "    " << JsonQuoted(FindPropertyById(id)->key) << ": " << JsonQuoted(PropertyValueUtf8(l, p));
        first = false;
    }
    // If `first` is still true nothing was written, and the brace closes at once as "{}".
    o << (first ? "},\n" : "\n  },\n");
    o << "  \"messages\": {";
    first = true;
    for (const auto &[id, m] : l.messages) {
        o << (first ? "\n" : ",\n") << "    " << JsonQuoted(FindMessageById(id)->key) << ": " << JsonQuoted(m.text);
        first = false;
    }
    o << (first ? "},\n" : "\n  },\n");
    o << "  \"icons\": [";
    for (size_t i = 0; i < l.icons.size(); ++i) {
        const IconGroupEntry &e = l.icons[i];
        o << (i ? ", " : "") << "{\"id\": " << e.id << ", \"width\": " << IconSide(e.width)
          << ", \"height\": " << IconSide(e.height) << ", \"bits\": " << e.bitCount << ", \"bytes\": " << e.bytes << "}";
    }
    o << "],\n";
    o << "  \"bitmap\": ";
    if (l.bitmap) {
        long long height = l.bitmap->height < 0 ? -(long long)l.bitmap->height : l.bitmap->height;
        o << "{\"width\": " << l.bitmap->width << ", \"height\": " << height << ", \"bits\": " << l.bitmap->bitCount << "}";
    } else {
        o << "null";
    }
    o << ",\n";
    o << "  \"version\": ";
    // Null stands for a version that is absent and for one that is unreadable; the reason is given
    // in the listing only.
    if (l.version) {
        o << "{\"file_version\": " << JsonQuoted(VersionNumberText(l.version->fileVersion))
          << ", \"product_version\": " << JsonQuoted(VersionNumberText(l.version->productVersion))
          << ", \"table\": " << JsonQuoted(l.version->table) << ", \"strings\": {";
        for (size_t i = 0; i < l.version->strings.size(); ++i)
            o << (i ? ", " : "") << JsonQuoted(l.version->strings[i].first) << ": " << JsonQuoted(l.version->strings[i].second);
        o << "}}";
    } else {
        o << "null";
    }
    o << ",\n";
    // Settings that the manifest leaves empty are written as null, not as empty strings.
    o << "  \"manifest\": ";
    if (l.manifest)
        o << "{\"size\": " << l.manifest->size << ", \"execution_level\": "
          << (l.manifest->executionLevel.empty() ? "null" : JsonQuoted(l.manifest->executionLevel))
          << ", \"active_code_page\": "
          << (l.manifest->activeCodePage.empty() ? "null" : JsonQuoted(l.manifest->activeCodePage))
          << ", \"packager_default\": " << JsonBool(l.manifest->packagerDefault)
          << ", \"common_controls_6\": " << JsonBool(l.manifest->commonControls6)
          << ", \"dpi_aware\": " << (l.manifest->dpiAware.empty() ? "null" : JsonQuoted(l.manifest->dpiAware))
          << ", \"dpi_awareness\": "
          << (l.manifest->dpiAwareness.empty() ? "null" : JsonQuoted(l.manifest->dpiAwareness)) << "}";
    else
        o << "null";
    o << ",\n";
    const ArchiveReport &a = l.archive;
    // This object is present even without an archive, with size 0 and the image end as its offset.
    // Its problems and warnings are those of the archive report, apart from the lists of findings
    // at the top level.
    o << "  \"archive\": {\"offset\": " << l.pe.imageEnd << ", \"size\": " << l.archiveSize
      << ", \"zip\": " << JsonBool(a.isZip) << ", \"sound\": " << JsonBool(a.sound) << ", \"entries\": " << a.entries
      << ", \"main_class\": " << (a.mainClass ? JsonQuoted(*a.mainClass) : "null")
      << ", \"problems\": " << JsonStrings(a.problems) << ", \"warnings\": " << JsonStrings(a.warnings) << "},\n";
    o << "  \"resources\": [";
    for (size_t i = 0; i < l.resources.size(); ++i) {
        const ResourceSummary &r = l.resources[i];
        // "searchable" is written only when false, so a reader has to take its absence as true.
        o << (i ? ",\n    " : "\n    ") << "{\"type\": " << JsonQuoted(r.type) << ", \"name\": " << JsonQuoted(r.name)
          << ", \"language\": " << r.language << ", \"size\": " << r.size
          << (r.searchable ? "" : ", \"searchable\": false") << "}";
    }
    o << (l.resources.empty() ? "]" : "\n  ]");
    if (findings) {
        std::vector<std::string> problems, warnings;
        // The conditional picks the vector itself, so the findings keep their order within each
        // list.
        for (const Finding &f : *findings) (f.warning ? warnings : problems).push_back(f.text);
        o << ",\n  \"problems\": " << JsonStrings(problems) << ",\n  \"warnings\": " << JsonStrings(warnings);
    }
    o << "\n}\n";
    return o.str();
}

std::string ErrorJson(const std::string &path, const std::string &message, int exitCode) {
    return "{\n  \"file\": " + JsonQuoted(path) + ",\n  \"error\": " + JsonQuoted(message) + ",\n  \"exit_code\": " +
           std::to_string(exitCode) + "\n}\n";
}

std::string FindingsText(const std::vector<Finding> &findings, const std::string &path) {
    std::string out;
    size_t problems = 0;
    // Two passes put the problems ahead of the warnings whatever their order in `findings`.
    for (const Finding &f : findings)
        if (!f.warning) out += path + ": problem: " + f.text + "\n", ++problems;
    for (const Finding &f : findings)
        if (f.warning) out += path + ": warning: " + f.text + "\n";
    // Warnings do not count as problems: with warnings alone this line still appears, after them.
    if (problems == 0) out += path + ": no problems\n";
    return out;
}

}  // namespace tovemira
