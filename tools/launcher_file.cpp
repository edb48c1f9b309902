#include "tools/launcher_file.h"

#include "tools/base/text_encoding.h"
#include "tools/config/property_table.h"
#include "tools/pe/resource_tree.h"

#include <algorithm>
#include <set>

namespace tovemira {

namespace {

// The quotes keep a resource named "1" apart from the one whose id is 1.
std::string KeyText(const ResourceKey &key) { return key.isName ? "\"" + key.name + "\"" : std::to_string(key.id); }

// True only when both keys are numeric, since the id of a named key says nothing. The language is
// left to the caller.
bool Is(const FoundResource &r, uint16_t type, uint16_t id) {
    return !r.type.isName && r.type.id == type && !r.name.isName && r.name.id == id;
}

// Version 1 and manifest 1, which Windows reads in whatever language they
// are stored under; the first of each counts.
void ReadWindowsMetadata(const FoundResource &r, LauncherFile &l) {
    // A block that could not be read also counts as the first: once versionProblem is set, a later
    // version 1 in another language is not tried.
    if (Is(r, RT_VERSION_ID, 1) && !l.version && l.versionProblem.empty()) {
        try {
            l.version = ReadVersionBlock(r.data);
        } catch (const FormatError &e) {
            l.versionProblem = e.what();
        }
    } else if (Is(r, RT_MANIFEST_ID, 1) && !l.manifest) {
        l.manifest = SummariseManifest(r.data);
    }
}

void ReadResources(ByteView file, LauncherFile &l) {
    // Callers must have found a resource section: an index of -1 would turn into a huge size_t
    // here.
    const PeSection &s = l.pe.sections[size_t(l.resourceSection)];
    ByteView section = file.Sub(s.rawPointer, s.rawSize, "the resource section");
    std::vector<FoundResource> found;
    std::vector<std::string> unsorted;
    try {
        found = ReadResourceTree(section, s.virtualAddress, l.pe.directories[PE_DIRECTORY_RESOURCE].address, &unsorted);
    } catch (const FormatError &e) {
        // Without a tree there is nothing to sort, so this one problem stands for all the
        // resources and l.resources stays empty. The caller still goes on to the archive.
        l.structureProblems.push_back(std::string("the resource tree cannot be read: ") + e.what());
        return;
    }
    for (const std::string &u : unsorted)
        l.structureProblems.push_back("resources: " + u + "; Windows looks entries up by binary search");
    for (const FoundResource &r : found) {
        ResourceSummary summary;
        summary.type = ResourceTypeName(r.type);
        // A named type is stored as 0, which is none of the predefined Windows types, so
        // CheckLayout can compare typeId without asking whether the type had a name.
        summary.typeId = r.type.isName ? 0 : r.type.id;
        summary.name = KeyText(r.name);
        summary.id = r.name.isName ? 0 : r.name.id;
        summary.language = r.language.id;
        summary.size = uint32_t(r.data.size);
        summary.searchable = r.searchable;
        // Stored before the search test below, so that a resource Windows cannot find is still
        // listed in the reports, though it never becomes a property, message, icon group or
        // bitmap.
        l.resources.push_back(summary);
        std::string label = "resource " + summary.type + " " + summary.name + " (language " +
                            std::to_string(summary.language) + ")";
        if (!r.searchable) {
            // Read as Windows reads it: a resource its search misses is
            // not there for the launcher.
            l.structureProblems.push_back(label + " is stored, but Windows's search does not find it "
                                                  "(FindResourceEx fails): the launcher does not see it");
            continue;
        }
        // Widened to 64 bits before the size is added, so the sum cannot wrap. In a section at
        // 0x5000, 0x300 bytes at 0x5100 end at 0x400, that is 1024; a loaded size of 1008 is
        // reported, one of 1024 is not. A virtual size of 0 gives no limit to compare with.
        uint64_t end = uint64_t(r.dataRva - s.virtualAddress) + r.data.size;
        if (s.virtualSize != 0 && end > s.virtualSize)
            l.structureProblems.push_back(label + ": its data ends at " + std::to_string(end) +
                                          ", past the section's loaded size " + std::to_string(s.virtualSize));
        if (!r.type.isName && r.type.id == RT_ICON_ID && !IsIconImage(r.data))
            l.structureProblems.push_back(label + ": neither a PNG nor a bitmap image");

        // Must come before the language test below, because version and manifest count in any
        // language, while everything after that test counts only in the neutral one.
        ReadWindowsMetadata(r, l);
        bool neutral = !r.language.isName && r.language.id == LANGUAGE_NEUTRAL_DEFAULT;
        if (!neutral) continue;
        if (!r.type.isName && r.type.id == RT_RCDATA_ID && !r.name.isName && FindPropertyById(uint16_t(r.name.id))) {
            StoredProperty p;
            // With no NUL, find returns the end, so all the bytes become the text and terminated
            // is false. The five bytes "abc", NUL, "x" give the text "abc", storedSize 5 and
            // terminated true.
            const uint8_t *nul = std::find(r.data.data, r.data.data + r.data.size, uint8_t(0));
            p.text.assign(reinterpret_cast<const char *>(r.data.data), size_t(nul - r.data.data));
            p.storedSize = uint32_t(r.data.size);
            p.terminated = nul != r.data.data + r.data.size;
            l.properties[uint16_t(r.name.id)] = p;
        } else if (!r.type.isName && r.type.id == RT_RCDATA_ID && !r.name.isName &&
                   FindMessageById(uint16_t(r.name.id))) {
            l.messages[uint16_t(r.name.id)] = DecodeOverride(r.data);
        } else if (Is(r, RT_GROUP_ICON_ID, 1)) {
            // Set before the parse, so that a group that fails to parse (true, with no icons) can
            // be told from no group at all.
            l.hasIconGroup = true;
            try {
                l.icons = ReadIconGroup(r.data);
            } catch (const FormatError &e) {
                l.structureProblems.push_back(std::string("icon group 1: ") + e.what());
            }
        } else if (Is(r, RT_BITMAP_ID, 1)) {
            try {
                l.bitmap = ReadDib(r.data);
            } catch (const FormatError &e) {
                l.structureProblems.push_back(std::string("bitmap 1: ") + e.what());
            }
        }
    }
}

}  // namespace

LauncherFile ReadLauncherFile(ByteView file) {
    LauncherFile l;
    l.fileSize = file.size;
    l.pe = ReadPeImage(file);
    l.checksumSet = l.pe.checksum != 0;
    l.checksumValid = l.checksumSet &&
                      PeChecksum(ByteView(file.data, size_t(l.pe.imageEnd)), PeChecksumOffset(l.pe)) == l.pe.checksum;
    // Only where the image's does not match: the whole file may be gigabytes.
    l.checksumWholeFile = l.checksumSet && !l.checksumValid && WholeFileChecksum(file, l.pe) == l.pe.checksum;
    l.signature = SummariseSignature(file, l.pe);
    l.resourceSection = ResourceDirectorySection(l.pe);
    if (l.resourceSection >= 0) {
        l.resourceSectionLast = IsLastSection(l.pe, size_t(l.resourceSection));
        ReadResources(file, l);
    } else if (l.pe.directories.size() > PE_DIRECTORY_RESOURCE &&
               l.pe.directories[PE_DIRECTORY_RESOURCE].address != 0) {
        l.structureProblems.push_back("the resource directory lies in no section");
    }
    ByteView archive(file.data + l.pe.imageEnd, size_t(file.size - l.pe.imageEnd));
    l.archiveSize = archive.size;
    if (archive.size != 0) l.archive = InspectArchive(archive, l.pe.imageEnd);
    return l;
}

namespace {

void CheckLayout(const LauncherFile &l, Findings &f) {
    for (const std::string &p : l.structureProblems) f.Problem(p);
    for (const std::string &p : LoaderFaults(l.pe)) f.Problem("the image: " + p);
    for (const std::string &p : LauncherFaults(l.pe)) f.Problem("not a launcher's image: " + p);
    if (l.resourceSection < 0) f.Problem("the image has no resource section: no properties, no icon");
    // The loader, the resource functions and Java ask none of these.
    for (const std::string &p : RewriteLimits(l.pe))
        f.Warning(p + " (a limit of wrap's when this file is given as a stub, not of the loader's)");
    if (l.pe.imageEnd % l.pe.fileAlignment != 0)
        f.Problem("the image ends at " + std::to_string(l.pe.imageEnd) + ", not a multiple of the file alignment " +
                  std::to_string(l.pe.fileAlignment));
    if (l.checksumSet && !l.checksumValid && !l.checksumWholeFile)
        f.Warning("the header checksum does not match: neither the image (as tovemira wrap writes it) nor the whole "
                  "file (as signing tools write it)");
    for (const std::string &p : l.signature.problems) f.Problem(p);

    std::set<uint32_t> iconIds;
    for (const IconGroupEntry &e : l.icons) iconIds.insert(e.id);
    for (const ResourceSummary &r : l.resources) {
        bool used = (r.language == LANGUAGE_NEUTRAL_DEFAULT &&
                     ((r.typeId == RT_RCDATA_ID && (FindPropertyById(uint16_t(r.id)) || FindMessageById(uint16_t(r.id)))) ||
                      (r.typeId == RT_GROUP_ICON_ID && r.id == 1) || (r.typeId == RT_BITMAP_ID && r.id == 1) ||
                      (r.typeId == RT_ICON_ID && iconIds.count(r.id)))) ||
                    ((r.typeId == RT_VERSION_ID || r.typeId == RT_MANIFEST_ID) && r.id == 1);
        if (!used)
            f.Warning("resource " + r.type + " " + r.name + " (language " + std::to_string(r.language) +
                      ") is not one the launcher uses");
    }
    if (!l.versionProblem.empty()) f.Warning("version 1 cannot be read: " + l.versionProblem);
    for (const IconGroupEntry &e : l.icons) {
        auto icon = std::find_if(l.resources.begin(), l.resources.end(), [&](const ResourceSummary &r) {
            return r.typeId == RT_ICON_ID && r.id == e.id && r.language == LANGUAGE_NEUTRAL_DEFAULT && r.searchable;
        });
        if (icon == l.resources.end())
            f.Problem("icon group 1 refers to icon " + std::to_string(e.id) + ", which is missing");
        else if (icon->size != e.bytes)
            f.Problem("icon group 1 gives icon " + std::to_string(e.id) + " " + std::to_string(e.bytes) +
                      " bytes, the resource holds " + std::to_string(icon->size));
    }
}

// The stored bytes as the launcher reads them, then the shared rules.
void CheckProperties(const LauncherFile &l, Findings &f) {
    LaunchSettings settings;
    settings.bitmap = l.bitmap.has_value();
    settings.console = l.pe.subsystem == PE_SUBSYSTEM_CONSOLE;
    settings.manifest = l.manifest.has_value();
    if (l.manifest) settings.activeCodePage = l.manifest->activeCodePage;
    for (const auto &[id, p] : l.properties) {
        std::string name = PropertyName(id);
        if (!p.terminated) f.Problem(name + ": the stored value has no terminating NUL byte");
        else if (p.storedSize > p.text.size() + 1)
            f.Warning(name + ": bytes after the first NUL are ignored");
        settings.properties[id] = p.text;
    }
    for (const Finding &finding : CheckLaunchSettings(settings)) f.list.push_back(finding);
}

// An override the launcher passes over shows its own text instead.
void CheckMessages(const LauncherFile &l, Findings &f) {
    for (const auto &[id, m] : l.messages) {
        std::string name = std::string("messages.") + FindMessageById(id)->key + " (" + std::to_string(id) + ")";
        if (!m.terminated)
            f.Problem(name + ": no terminating zero unit; the launcher shows its own text instead");
        else if (m.units > MESSAGE_OVERRIDE_CAPACITY)
            f.Problem(name + ": " + std::to_string(m.units) + " UTF-16 units, the launcher holds at most " +
                      std::to_string(MESSAGE_OVERRIDE_CAPACITY) + "; it shows its own text instead");
        else if (m.storedSize > 2 * (m.units + 1))
            f.Warning(name + ": bytes after the zero unit are ignored");
        // Tested apart from the chain above, so one override can be both too long and invalid.
        if (!m.valid) f.Problem(name + ": not valid UTF-16 text (an unpaired surrogate)");
    }
}

// A missing archive or one that is not a ZIP gives a single problem; the report's own lists are
// passed on only for a ZIP.
void CheckArchive(const LauncherFile &l, Findings &f) {
    if (l.archiveSize == 0) {
        f.Problem("no archive is appended behind the image");
        return;
    }
    if (!l.archive.isZip) {
        f.Problem("the data behind the image is not a ZIP archive");
        return;
    }
    for (const std::string &p : l.archive.problems) f.Problem("archive: " + p);
    for (const std::string &w : l.archive.warnings) f.Warning("archive: " + w);
}

}  // namespace

// The order of the calls is the order of the findings, which the reports keep within problems and
// within warnings. An empty list means nothing was found.
std::vector<Finding> CheckLauncherFile(const LauncherFile &launcher) {
    Findings f;
    CheckLayout(launcher, f);
    CheckProperties(launcher, f);
    CheckMessages(launcher, f);
    CheckArchive(launcher, f);
    return f.list;
}

}  // namespace tovemira
