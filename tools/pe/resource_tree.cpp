/*
 * Lays out a resource section from a flat list of resources, and walks such a section back into a
 * list of leaves. The builder makes two passes over one sorted map: the first assigns offsets, the
 * second writes in the same order, so a change to one needs the matching change in the other. The
 * reader recurses through three levels, carrying the keys met so far down to the leaf. On the way
 * it repeats Windows's binary search over ids to tell whether a lookup would reach that leaf.
 */
#include "tools/pe/resource_tree.h"

#include <algorithm>
#include <map>
#include <tuple>

namespace tovemira {

namespace {

// Same bit, different words of an 8-byte entry: this one flags the second word (the target), NAMED
// the first (an id or a name's offset). The other 31 bits are the offset or id itself.
const uint32_t SUBDIRECTORY = 0x80000000u;
const uint32_t NAMED = 0x80000000u;
const size_t DIRECTORY_SIZE = 16;
const size_t DIRECTORY_ENTRY_SIZE = 8;
const size_t DATA_ENTRY_SIZE = 16;
// Several entries may share one subdirectory; these bound the work a
// malformed tree can make us do.
const size_t MAX_LEAVES = 1u << 16;
const size_t MAX_VISITS = 1u << 20;

void AppendDirectoryHeader(Bytes &out, size_t idEntries) {
    Append32(out, 0);  // characteristics
    Append32(out, 0);  // time stamp
    Append16(out, 0);  // major version
    Append16(out, 0);  // minor version
    Append16(out, 0);  // named entries
    Append16(out, uint16_t(idEntries));
}

}  // namespace

Bytes BuildResourceSection(std::vector<ResourceEntry> entries, uint32_t sectionRva) {
    // type -> id -> language -> index into entries, all sorted ascending.
    std::map<uint16_t, std::map<uint16_t, std::map<uint16_t, size_t>>> tree;
    for (size_t i = 0; i < entries.size(); ++i) {
        auto &slot = tree[entries[i].type][entries[i].id];
        if (!slot.emplace(entries[i].language, i).second)
            throw FormatError("duplicate resource " + std::to_string(entries[i].type) + "/" +
                              std::to_string(entries[i].id));
    }

    // Offsets of each directory, then of the data entries, then of the data.
    size_t size = DIRECTORY_SIZE + DIRECTORY_ENTRY_SIZE * tree.size();
    // Offsets count from the section start. With a single resource the root takes bytes 0 to 23,
    // its type's directory 24 to 47, the language directory 48 to 71, the data entry 72 to 87, and
    // the data begins at 88.
    std::map<uint16_t, size_t> typeDir;
    std::map<std::pair<uint16_t, uint16_t>, size_t> nameDir;
    for (auto &[type, names] : tree) {
        typeDir[type] = size;
        size += DIRECTORY_SIZE + DIRECTORY_ENTRY_SIZE * names.size();
    }
    for (auto &[type, names] : tree)
        for (auto &[id, languages] : names) {
            nameDir[{type, id}] = size;
            size += DIRECTORY_SIZE + DIRECTORY_ENTRY_SIZE * languages.size();
        }
    // Indexed by position in `entries`, whose order may differ from the sorted order in which the
    // slots are assigned.
    std::vector<size_t> dataEntry(entries.size()), dataOffset(entries.size());
    for (auto &[type, names] : tree)
        for (auto &[id, languages] : names)
            for (auto &[language, index] : languages) {
                dataEntry[index] = size;
                size += DATA_ENTRY_SIZE;
            }
    for (auto &[type, names] : tree)
        for (auto &[id, languages] : names)
            for (auto &[language, index] : languages) {
                size = size_t(AlignUp(size, 8));
                dataOffset[index] = size;
                size += entries[index].data.size();
            }
    // Keeps the sum of sectionRva and a data offset within the 32-bit field written below.
    if (uint64_t(sectionRva) + size > 0xFFFFFFFFull) throw FormatError("the resources are too large");

    Bytes out;
    out.reserve(size);
    AppendDirectoryHeader(out, tree.size());
    for (auto &[type, names] : tree) {
        Append32(out, type);
        Append32(out, SUBDIRECTORY | uint32_t(typeDir[type]));
    }
    for (auto &[type, names] : tree) {
        AppendDirectoryHeader(out, names.size());
        for (auto &[id, languages] : names) {
            Append32(out, id);
            Append32(out, SUBDIRECTORY | uint32_t(nameDir[{type, id}]));
        }
    }
    for (auto &[type, names] : tree)
        for (auto &[id, languages] : names) {
            AppendDirectoryHeader(out, languages.size());
            for (auto &[language, index] : languages) {
                Append32(out, language);
                Append32(out, uint32_t(dataEntry[index]));
            }
        }
    for (auto &[type, names] : tree)
        for (auto &[id, languages] : names)
            for (auto &[language, index] : languages) {
                // The data address is an RVA, whereas directory and data entry targets are section
                // offsets. Hence the section must be placed at sectionRva: data at offset 88 of a
                // section at 0x5000 is stored as 0x5058.
                Append32(out, uint32_t(sectionRva + dataOffset[index]));
                Append32(out, uint32_t(entries[index].data.size()));
                Append32(out, 0);  // code page
                Append32(out, 0);  // reserved
            }
    for (auto &[type, names] : tree)
        for (auto &[id, languages] : names)
            for (auto &[language, index] : languages) {
                // Grows with zeros up to the offset from the first pass; this never shrinks `out`
                // as long as both passes agree.
                out.resize(dataOffset[index], 0);
                AppendBytes(out, entries[index].data);
            }
    return out;
}

namespace {

struct TreeReader {
    ByteView section;
    uint32_t sectionRva;
    std::vector<FoundResource> found;
    size_t visits = 0;

    ResourceKey Key(uint32_t field) {
        ResourceKey key;
        if (!(field & NAMED)) {
            // Keeps the full field, although Searchable compares the low 16 bits: 0x10003 becomes
            // id 65539 here but is searched for as 3.
            key.id = field;
            return key;
        }
        key.isName = true;
        size_t at = field & ~NAMED;
        uint16_t length = section.U16(at, "a resource name");
        ByteView units = section.Sub(at + 2, size_t(length) * 2, "a resource name");
        for (size_t i = 0; i < length; ++i) {
            uint16_t u = uint16_t(units.data[2 * i] | (units.data[2 * i + 1] << 8));
            key.name += (u >= 0x20 && u < 0x7F) ? char(u) : '?';
        }
        return key;
    }

    std::vector<std::string> unsorted;

    // The directory's name in messages, from the keys above `level`.
    std::string DirectoryName(int level, const ResourceKey keys[3]) {
        auto text = [](const ResourceKey &k) { return k.isName ? "\"" + k.name + "\"" : std::to_string(k.id); };
        if (level == 0) return "the type directory";
        if (level == 1) return "the directory of type " + ResourceTypeName(keys[0]);
        return "the language directory of " + ResourceTypeName(keys[0]) + " " + text(keys[1]);
    }

    // Which entries of a directory (their name fields, `named` of them
    // declared named) a binary search for their own id finds, as Windows
    // searches: over the numbered part, comparing the 16-bit ids.
    std::vector<bool> Searchable(const std::vector<uint32_t> &fields, size_t named, int level,
                                 const ResourceKey keys[3]) {
        // Named entries keep true, since the search is for ids alone. A numbered entry standing
        // before index `named` ends up false, because the search starts at `named`.
        std::vector<bool> found(fields.size(), true);
        std::string fault;
        for (size_t i = 0; i < fields.size(); ++i) {
            bool isName = (fields[i] & NAMED) != 0;
            // A misplaced entry replaces a fault noted before, while an ordering fault is noted
            // when there is none yet, so one call adds at most one line.
            if (isName != (i < named))
                fault = isName ? "a named entry among the numbered ones" : "a numbered entry among the named ones";
            else if (i > named && !isName && !(fields[i - 1] & NAMED) && fields[i] <= fields[i - 1] && fault.empty())
                fault = "id " + std::to_string(fields[i]) + " follows id " + std::to_string(fields[i - 1]);
            if (isName) continue;
            uint16_t id = uint16_t(fields[i]);
            // Signed, because `high` becomes -1 when the id is below the one at index 0.
            long low = long(named), high = long(fields.size()) - 1, at = -1;
            while (low <= high) {
                long middle = (low + high) / 2;
                uint16_t probe = uint16_t(fields[size_t(middle)]);
                if (probe == id) { at = middle; break; }
                if (probe > id) high = middle - 1;
                else low = middle + 1;
            }
            // With ids 3, 1, 2 and no named entries, the search for 3 probes 1, then 2, and gives
            // up, so 3 is unreachable while 1 and 2 are found. Of two equal ids at most one is
            // marked, the one the search lands on.
            found[i] = at == long(i);
        }
        if (!fault.empty())
            unsorted.push_back(DirectoryName(level, keys) + " is not in the order Windows searches (" + fault + ")");
        return found;
    }

    // Reads the directory at `offset`, at `level` 0 (types), 1 (names) or 2
    // (languages), below entries the search found (`searchable`).
    void Directory(size_t offset, int level, ResourceKey keys[3], bool searchable) {
        ByteView header = section.Sub(offset, DIRECTORY_SIZE, "a resource directory");
        size_t named = header.U16(12, "directory");
        size_t count = named + header.U16(14, "directory");
        ByteView list = section.Sub(offset + DIRECTORY_SIZE, DIRECTORY_ENTRY_SIZE * count, "a resource directory");
        std::vector<uint32_t> fields(count);
        for (size_t i = 0; i < count; ++i) fields[i] = list.U32(DIRECTORY_ENTRY_SIZE * i, "entry");
        std::vector<bool> found = Searchable(fields, named, level, keys);
        for (size_t i = 0; i < count; ++i) {
            if (++visits > MAX_VISITS) throw FormatError("malformed resource tree: too many entries");
            uint32_t target = list.U32(DIRECTORY_ENTRY_SIZE * i + 4, "entry");
            keys[level] = Key(fields[i]);
            bool isDirectory = (target & SUBDIRECTORY) != 0;
            if (level < 2) {
                if (!isDirectory) throw FormatError("malformed resource tree: data where a directory belongs");
                // A miss at one level hides the whole subtree below it, so the flag is passed down
                // combined with the parent's.
                Directory(target & ~SUBDIRECTORY, level + 1, keys, searchable && found[i]);
            } else {
                // This also ends a cycle: a root whose entry points back at the root is entered at
                // levels 0, 1 and 2 and then throws here.
                if (isDirectory) throw FormatError("malformed resource tree: more than three levels");
                Leaf(target, keys, searchable && found[i]);
            }
        }
    }

    void Leaf(size_t offset, ResourceKey keys[3], bool searchable) {
        if (found.size() >= MAX_LEAVES) throw FormatError("malformed resource tree: too many resources");
        ByteView entry = section.Sub(offset, DATA_ENTRY_SIZE, "a resource data entry");
        FoundResource r;
        r.type = keys[0];
        r.name = keys[1];
        r.language = keys[2];
        r.dataRva = entry.U32(0, "data entry");
        uint32_t size = entry.U32(4, "data entry");
        // Checked first, as the subtraction below is unsigned and would wrap; the far end is left
        // to Sub.
        if (r.dataRva < sectionRva) throw FormatError("resource data lies outside the resource section");
        r.data = section.Sub(r.dataRva - sectionRva, size, "resource data");
        r.searchable = searchable;
        found.push_back(r);
    }
};

}  // namespace

// The results hold views into `section`, so its bytes must outlive them.
std::vector<FoundResource> ReadResourceTree(ByteView section, uint32_t sectionRva, uint32_t rootRva,
                                            std::vector<std::string> *unsorted) {
    if (rootRva < sectionRva) throw FormatError("the resource directory lies outside the resource section");
    // Filled by position, so a field added to or moved within TreeReader shifts these values.
    TreeReader reader{section, sectionRva, {}, 0, {}};
    ResourceKey keys[3];
    reader.Directory(rootRva - sectionRva, 0, keys, true);
    // Replaces the caller's list rather than appending, and is not reached when the walk throws.
    if (unsorted) *unsorted = reader.unsorted;
    return reader.found;
}

std::string ResourceTypeName(const ResourceKey &type) {
    // The quotes keep a type stored under the text icon apart from the numbered type 3.
    if (type.isName) return "\"" + type.name + "\"";
    switch (type.id) {
    case 1: return "cursor";
    case 2: return "bitmap";
    case 3: return "icon";
    case 4: return "menu";
    case 5: return "dialog";
    case 6: return "string table";
    case 10: return "RCDATA";
    case 12: return "cursor group";
    case 14: return "icon group";
    case 16: return "version";
    case 24: return "manifest";
    default: return "type " + std::to_string(type.id);
    }
}

}  // namespace tovemira
