#include "launcher_file.h"

#include "property_table.h"
#include "resource_tree.h"
#include "text_encoding.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <set>

namespace tovemira {

namespace {

uint64_t RawEnd(const PeSection &s) { return uint64_t(s.rawPointer) + s.rawSize; }

// The section the resource directory entry points into, or -1.
int SectionOfResourceDirectory(const PeImage &pe) {
    if (pe.directories.size() <= PE_DIRECTORY_RESOURCE) return -1;
    uint32_t rva = pe.directories[PE_DIRECTORY_RESOURCE].address;
    if (rva == 0) return -1;
    for (size_t i = 0; i < pe.sections.size(); ++i) {
        const PeSection &s = pe.sections[i];
        if (rva >= s.virtualAddress && rva - s.virtualAddress < std::max(s.virtualSize, s.rawSize)) return int(i);
    }
    return -1;
}

bool IsLastSection(const PeImage &pe, size_t index) {
    const PeSection &r = pe.sections[index];
    for (size_t i = 0; i < pe.sections.size(); ++i) {
        if (i == index) continue;
        if (pe.sections[i].virtualAddress > r.virtualAddress || RawEnd(pe.sections[i]) > RawEnd(r)) return false;
    }
    return true;
}

std::string KeyText(const ResourceKey &key) { return key.isName ? "\"" + key.name + "\"" : std::to_string(key.id); }

bool Is(const FoundResource &r, uint16_t type, uint16_t id) {
    return !r.type.isName && r.type.id == type && !r.name.isName && r.name.id == id;
}

void ReadResources(ByteView file, LauncherFile &l) {
    const PeSection &s = l.pe.sections[size_t(l.resourceSection)];
    ByteView section = file.Sub(s.rawPointer, s.rawSize, "the resource section");
    std::vector<FoundResource> found;
    try {
        found = ReadResourceTree(section, s.virtualAddress, l.pe.directories[PE_DIRECTORY_RESOURCE].address);
    } catch (const FormatError &e) {
        l.structureProblems.push_back(std::string("the resource tree cannot be read: ") + e.what());
        return;
    }
    for (const FoundResource &r : found) {
        ResourceSummary summary;
        summary.type = ResourceTypeName(r.type);
        summary.typeId = r.type.isName ? 0 : r.type.id;
        summary.name = KeyText(r.name);
        summary.id = r.name.isName ? 0 : r.name.id;
        summary.language = r.language.id;
        summary.size = uint32_t(r.data.size);
        l.resources.push_back(summary);

        bool neutral = !r.language.isName && r.language.id == LANGUAGE_NEUTRAL_DEFAULT;
        if (!neutral) continue;
        if (!r.type.isName && r.type.id == RT_RCDATA_ID && !r.name.isName && FindPropertyById(uint16_t(r.name.id))) {
            StoredProperty p;
            const uint8_t *nul = std::find(r.data.data, r.data.data + r.data.size, uint8_t(0));
            p.text.assign(reinterpret_cast<const char *>(r.data.data), size_t(nul - r.data.data));
            p.storedSize = uint32_t(r.data.size);
            p.terminated = nul != r.data.data + r.data.size;
            l.properties[uint16_t(r.name.id)] = p;
        } else if (Is(r, RT_GROUP_ICON_ID, 1)) {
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
    l.resourceSection = SectionOfResourceDirectory(l.pe);
    if (l.resourceSection >= 0) {
        l.resourceSectionLast = IsLastSection(l.pe, size_t(l.resourceSection));
        ReadResources(file, l);
    } else if (l.pe.directories.size() > PE_DIRECTORY_RESOURCE &&
               l.pe.directories[PE_DIRECTORY_RESOURCE].address != 0) {
        l.structureProblems.push_back("the resource directory lies in no section");
    }
    ByteView archive(file.data + l.pe.imageEnd, size_t(file.size - l.pe.imageEnd));
    l.archiveSize = archive.size;
    if (archive.size != 0) l.archive = InspectArchive(archive);
    return l;
}

long long LeadingInteger(const std::string &text) {
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    long long value = 0;
    // Past this a value only matters for being far too large; stop growing.
    const long long ceiling = LLONG_MAX / 10 - 1;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i)
        if (value <= ceiling) value = value * 10 + (text[i] - '0');
    return negative ? -value : value;
}

namespace {

struct Findings {
    std::vector<Finding> list;
    void Problem(const std::string &text) { list.push_back({false, text}); }
    void Warning(const std::string &text) { list.push_back({true, text}); }
};

const StoredProperty *Stored(const LauncherFile &l, uint16_t id) {
    auto it = l.properties.find(id);
    return it == l.properties.end() ? nullptr : &it->second;
}

void CheckLayout(const LauncherFile &l, Findings &f) {
    for (const std::string &p : l.structureProblems) f.Problem(p);
    if (l.resourceSection < 0) f.Problem("the image has no resource section: no properties, no icon");
    else if (!l.resourceSectionLast) f.Problem("the resource section is not the image's last section");
    if (l.pe.imageEnd % l.pe.fileAlignment != 0)
        f.Problem("the image ends at " + std::to_string(l.pe.imageEnd) + ", not a multiple of the file alignment " +
                  std::to_string(l.pe.fileAlignment));
    if (l.checksumSet && !l.checksumValid) f.Warning("the header checksum does not match the image");
    if (l.pe.subsystem != 2) f.Warning("the image is not of the Windows GUI subsystem: " + SubsystemName(l.pe.subsystem));

    std::set<uint32_t> iconIds;
    for (const IconGroupEntry &e : l.icons) iconIds.insert(e.id);
    for (const ResourceSummary &r : l.resources) {
        bool used = r.language == LANGUAGE_NEUTRAL_DEFAULT &&
                    ((r.typeId == RT_RCDATA_ID && FindPropertyById(uint16_t(r.id))) ||
                     (r.typeId == RT_GROUP_ICON_ID && r.id == 1) || (r.typeId == RT_BITMAP_ID && r.id == 1) ||
                     (r.typeId == RT_ICON_ID && iconIds.count(r.id)));
        if (!used)
            f.Warning("resource " + r.type + " " + r.name + " (language " + std::to_string(r.language) +
                      ") is not one the launcher uses");
    }
    for (uint32_t id : iconIds) {
        bool present = std::any_of(l.resources.begin(), l.resources.end(), [&](const ResourceSummary &r) {
            return r.typeId == RT_ICON_ID && r.id == id && r.language == LANGUAGE_NEUTRAL_DEFAULT;
        });
        if (!present) f.Problem("icon group 1 refers to icon " + std::to_string(id) + ", which is missing");
    }
}

void CheckProperties(const LauncherFile &l, Findings &f) {
    for (const auto &[id, p] : l.properties) {
        const PropertyInfo &info = *FindPropertyById(id);
        std::string name = std::string(info.key) + " (" + std::to_string(id) + ")";
        if (!p.terminated) f.Problem(name + ": the stored value has no terminating NUL byte");
        else if (p.storedSize > p.text.size() + 1)
            f.Warning(name + ": bytes after the first NUL are ignored");
        if (info.kind == PropertyKind::Flag && p.text != FLAG_SET)
            f.Warning(name + ": the flag is \"" + Windows1252ToUtf8(p.text) + "\", not \"true\"; it counts as unset");
        if (info.kind == PropertyKind::Text && p.text.size() > info.capacity)
            f.Problem(name + ": " + std::to_string(p.text.size()) + " characters, the launcher holds at most " +
                      std::to_string(info.capacity));
    }

    const StoredProperty *splash = Stored(l, PROPERTY_SPLASH_ON);
    const StoredProperty *seconds = Stored(l, PROPERTY_SPLASH_SECONDS);
    bool splashOn = splash && splash->text == FLAG_SET;
    if (splashOn && !seconds) f.Problem("the splash is on but no splash.timeout is stored");
    if (splashOn && !l.bitmap) f.Problem("the splash is on but there is no bitmap 1");
    if (seconds) {
        long long value = LeadingInteger(seconds->text);
        if (value < SPLASH_SECONDS_MIN || value > SPLASH_SECONDS_MAX) {
            std::string text = "splash.timeout (6): \"" + Windows1252ToUtf8(seconds->text) + "\" is read as " + std::to_string(value) +
                               ", outside " + std::to_string(SPLASH_SECONDS_MIN) + " to " +
                               std::to_string(SPLASH_SECONDS_MAX);
            if (splashOn) f.Problem(text);
            else f.Warning(text + " (unused while the splash is off)");
        }
    }
    const StoredProperty *fails = Stored(l, PROPERTY_SPLASH_TIMEOUT_FAILS);
    const StoredProperty *closeTitle = Stored(l, PROPERTY_SPLASH_CLOSE_TITLE);
    if (splashOn && fails && fails->text == FLAG_SET && (!closeTitle || closeTitle->text.empty()))
        f.Warning("splash.timeout_fails is set but splash.close_title is empty: a time-out is never reported");
    if (!Stored(l, PROPERTY_RUNTIME_DIR) && !Stored(l, PROPERTY_VERSION_FLOOR))
        f.Problem("neither runtime_dir nor min_version is stored: the launcher can find no runtime");
}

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
}

}  // namespace

std::vector<Finding> CheckLauncherFile(const LauncherFile &launcher) {
    Findings f;
    CheckLayout(launcher, f);
    CheckProperties(launcher, f);
    CheckArchive(launcher, f);
    return f.list;
}

}  // namespace tovemira
