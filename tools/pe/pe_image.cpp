#include "tools/pe/pe_image.h"

#include <algorithm>

namespace tovemira {

namespace {

const size_t SECTION_HEADER_SIZE = 40;
const uint32_t SECTION_INITIALIZED_DATA = 0x00000040;
const uint32_t SECTION_MEM_READ = 0x40000000;

// v & (v - 1) clears the lowest set bit: 0x200 leaves 0, while 0x300 leaves 0x200 and fails. Zero
// is refused too, so the later remainders never divide by zero.
bool IsPowerOfTwo(uint32_t v) { return v != 0 && (v & (v - 1)) == 0; }

// A name of exactly eight characters has no terminating zero, hence the limit on i.
std::string SectionName(ByteView header) {
    std::string name;
    for (size_t i = 0; i < 8 && header.data[i] != 0; ++i) name += char(header.data[i]);
    return name;
}

// A section without file data ends at 0, so its rawPointer, which may hold anything, cannot move a
// maximum. The sum is 64-bit because 0xFFFFFF00 + 0x200 would wrap to 0x100 in 32 bits and pass a
// check against the file size.
uint64_t SectionRawEnd(const PeSection &s) { return s.rawSize == 0 ? 0 : uint64_t(s.rawPointer) + s.rawSize; }

// Takes the larger of the two sizes, unlike MappedEnd, which uses rawSize only when virtualSize is
// 0. An added section placed after this end therefore clears both.
uint64_t SectionVirtualEnd(const PeSection &s) {
    return uint64_t(s.virtualAddress) + std::max(s.virtualSize, s.rawSize);
}

// The directory entries of 8 bytes follow the fixed part of the optional header, so entry 2 of a
// PE32+ image lies 112 + 16 = 128 bytes into it. The caller must have checked index against
// directories.size().
size_t DirectoryOffset(const PeImage &pe, uint32_t index) {
    return pe.optionalHeaderOffset + (pe.pe32Plus ? 112 : 96) + 8 * size_t(index);
}

// The image as the loader maps it, read by RVA: the headers, then each
// section's bytes from the file up to its loaded size, zeros after them.
struct MappedImage {
    ByteView file;
    const PeImage &pe;
    mutable size_t recent = 0;   // the section the last read found, tried first

    // The byte at `rva` into *out; false when no part of the mapped image
    // holds that address.
    bool ByteAt(uint64_t rva, uint8_t *out) const {
        if (rva >= pe.sizeOfImage) return false;
        if (rva < pe.sizeOfHeaders) {
            *out = rva < file.size ? file.data[rva] : 0;
            return true;
        }
        for (size_t k = 0; k < pe.sections.size(); ++k) {
            size_t i = (recent + k) % pe.sections.size();
            const PeSection &s = pe.sections[i];
            uint64_t loaded = s.virtualSize != 0 ? s.virtualSize : s.rawSize;
            if (rva < s.virtualAddress || rva >= s.virtualAddress + AlignUp(loaded, pe.sectionAlignment)) continue;
            uint64_t at = rva - s.virtualAddress;
            *out = at < s.rawSize && at < loaded ? file.data[s.rawPointer + at] : 0;
            recent = i;
            return true;
        }
        return false;
    }
    bool U32At(uint64_t rva, uint32_t *out) const {
        uint32_t value = 0;
        for (unsigned i = 0; i < 4; ++i) {
            uint8_t b;
            if (!ByteAt(rva + i, &b)) return false;
            value |= uint32_t(b) << (8 * i);
        }
        *out = value;
        return true;
    }
};

// The import directory as the loader walks it: descriptors of 20 bytes up
// to the first without a name or an address table, each naming a DLL.
void ReadImports(ByteView file, PeImage &pe) {
    if (pe.directories.size() <= PE_DIRECTORY_IMPORT || pe.directories[PE_DIRECTORY_IMPORT].address == 0) return;
    const uint32_t DESCRIPTOR_SIZE = 20, MOST_DESCRIPTORS = 1024, LONGEST_NAME = 256;
    const MappedImage image{file, pe};
    const uint32_t start = pe.directories[PE_DIRECTORY_IMPORT].address;
    for (uint32_t i = 0; i < MOST_DESCRIPTORS; ++i) {
        uint64_t at = uint64_t(start) + DESCRIPTOR_SIZE * i;
        uint32_t nameRva, table;
        if (!image.U32At(at + 12, &nameRva) || !image.U32At(at + 16, &table)) {
            pe.importFault = "the import directory at " + Hex(start) + " runs outside the mapped image (which ends at " +
                             Hex(pe.sizeOfImage) + "): the loader cannot read it and starts nothing";
            return;
        }
        if (nameRva == 0 || table == 0) return;
        std::string name;
        uint8_t c = 1;
        for (uint32_t k = 0; k < LONGEST_NAME && c != 0; ++k) {
            if (!image.ByteAt(uint64_t(nameRva) + k, &c)) {
                pe.importFault = "import " + std::to_string(i + 1) + " names its DLL at " + Hex(nameRva) +
                                 ", outside the mapped image: the loader cannot read it and starts nothing";
                return;
            }
            if (c != 0) name += char(c);
        }
        uint8_t first;
        if (!image.ByteAt(table, &first)) {
            pe.importFault = "the address table of import " + std::to_string(i + 1) + " (" + name + ") lies at " +
                             Hex(table) + ", outside the mapped image: the loader cannot fill it and starts nothing";
            return;
        }
        pe.importedDlls.push_back(name);
    }
}

}  // namespace

PeImage ReadPeImage(ByteView file) {
    PeImage pe;
    if (file.size < 64 || file.data[0] != 'M' || file.data[1] != 'Z')
        throw FormatError("not a Windows executable (no MZ header)");
    uint32_t peOffset = file.U32(0x3C, "PE header offset");
    if (!file.Has(peOffset, 24))
        throw FormatError("truncated: the PE header lies past the end of the file");
    if (file.U32(peOffset, "PE signature") != 0x00004550)
        throw FormatError("not a PE image (no PE signature)");

    pe.machine = file.U16(peOffset + 4, "machine");
    uint16_t sectionCount = file.U16(peOffset + 6, "section count");
    pe.symbolTablePointer = file.U32(peOffset + 12, "symbol table pointer");
    uint16_t optionalSize = file.U16(peOffset + 20, "optional header size");
    pe.characteristics = file.U16(peOffset + 22, "characteristics");
    pe.optionalHeaderOffset = size_t(peOffset) + 24;
    pe.sectionTableOffset = pe.optionalHeaderOffset + optionalSize;

    ByteView opt = file.Sub(pe.optionalHeaderOffset, optionalSize, "the optional header");
    if (optionalSize < 2) throw FormatError("the optional header is too small");
    uint16_t magic = opt.U16(0, "optional header magic");
    if (magic == 0x10B) pe.pe32Plus = false;
    else if (magic == 0x20B) pe.pe32Plus = true;
    else throw FormatError("unknown optional header magic " + Hex(magic));
    size_t fixedSize = pe.pe32Plus ? 112 : 96;
    if (optionalSize < fixedSize) throw FormatError("the optional header is too small");

    pe.sizeOfInitializedData = opt.U32(8, "SizeOfInitializedData");
    pe.entryPoint = opt.U32(16, "AddressOfEntryPoint");
    pe.sectionAlignment = opt.U32(32, "SectionAlignment");
    pe.fileAlignment = opt.U32(36, "FileAlignment");
    pe.sizeOfImage = opt.U32(56, "SizeOfImage");
    pe.sizeOfHeaders = opt.U32(60, "SizeOfHeaders");
    pe.checksum = opt.U32(64, "CheckSum");
    pe.subsystem = opt.U16(68, "Subsystem");
    uint32_t directoryCount = opt.U32(fixedSize - 4, "NumberOfRvaAndSizes");
    if (directoryCount > (optionalSize - fixedSize) / 8)
        throw FormatError("the data directory does not fit in the optional header");
    for (uint32_t i = 0; i < directoryCount; ++i) {
        PeDirectory d;
        d.address = opt.U32(fixedSize + 8 * i, "data directory");
        d.size = opt.U32(fixedSize + 8 * i + 4, "data directory");
        pe.directories.push_back(d);
    }
    if (!IsPowerOfTwo(pe.fileAlignment) || !IsPowerOfTwo(pe.sectionAlignment) ||
        pe.sectionAlignment < pe.fileAlignment)
        throw FormatError("invalid section or file alignment");

    if (sectionCount == 0) throw FormatError("the image has no sections");
    ByteView table = file.Sub(pe.sectionTableOffset, SECTION_HEADER_SIZE * sectionCount, "the section table");
    pe.imageEnd = pe.sizeOfHeaders;
    for (uint16_t i = 0; i < sectionCount; ++i) {
        ByteView h = table.Sub(SECTION_HEADER_SIZE * i, SECTION_HEADER_SIZE, "a section header");
        PeSection s;
        s.name = SectionName(h);
        s.virtualSize = h.U32(8, "section");
        s.virtualAddress = h.U32(12, "section");
        s.rawSize = h.U32(16, "section");
        s.rawPointer = h.U32(20, "section");
        s.characteristics = h.U32(36, "section");
        if (SectionRawEnd(s) > file.size)
            throw FormatError("truncated: section " + s.name + " runs past the end of the file");
        pe.imageEnd = std::max(pe.imageEnd, SectionRawEnd(s));
        pe.sections.push_back(s);
    }
    if (pe.imageEnd > file.size) throw FormatError("truncated: the headers run past the end of the file");
    ReadImports(file, pe);
    return pe;
}

namespace {

const uint16_t PE_MACHINE_ARMNT = 0x01C4;
const uint16_t PE_MACHINE_ARM64 = 0xAA64;
const uint32_t PAGE_SIZE = 0x1000;

// The span a section takes in memory, as the loader maps it: its virtual
// size, or its raw size when that is 0, up to the section alignment.
uint64_t MappedEnd(const PeSection &s, uint32_t sectionAlignment) {
    // A virtual size of 0x1234 at address 0x1000 with alignment 0x1000 takes 0x2000 bytes and ends
    // at 0x3000.
    return uint64_t(s.virtualAddress) + AlignUp(s.virtualSize != 0 ? s.virtualSize : s.rawSize, sectionAlignment);
}

std::string Quote(const std::string &name) { return "\"" + name + "\""; }

void CheckAlignment(const PeImage &pe, std::vector<std::string> &faults) {
    // Below a page the two alignments must agree; above it the file
    // alignment lies between 512 bytes and 64 KiB.
    if (pe.sectionAlignment < PAGE_SIZE ? pe.fileAlignment != pe.sectionAlignment
                                        : pe.fileAlignment < 0x200 || pe.fileAlignment > 0x10000)
        faults.push_back("file alignment " + Hex(pe.fileAlignment) + " with section alignment " +
                         Hex(pe.sectionAlignment) + ": Windows loads 512 bytes to 64 KiB (or both equal, below a page)");
    for (const PeSection &s : pe.sections) {
        if (s.virtualAddress % pe.sectionAlignment != 0)
            faults.push_back("section " + Quote(s.name) + " starts at " + Hex(s.virtualAddress) +
                             ", not a multiple of the section alignment " + Hex(pe.sectionAlignment));
        // The file offset of a section without data is not used, so it may have any value.
        if (s.rawSize != 0 && s.rawPointer % pe.fileAlignment != 0)
            faults.push_back("section " + Quote(s.name) + "'s data lies at file offset " + Hex(s.rawPointer) +
                             ", not a multiple of the file alignment " + Hex(pe.fileAlignment));
    }
}

// Sections follow the headers and each other in memory without a gap or
// an overlap, their raw data does not overlap, and SizeOfHeaders and
// SizeOfImage agree with them.
void CheckSectionLayout(const PeImage &pe, std::vector<std::string> &faults) {
    size_t tableEnd = pe.sectionTableOffset + SECTION_HEADER_SIZE * pe.sections.size();
    if (pe.sizeOfHeaders < tableEnd)
        faults.push_back("SizeOfHeaders " + Hex(pe.sizeOfHeaders) + " does not cover the section table, which ends at " +
                         Hex(tableEnd));
    // Headers of 0x400 bytes with a section alignment of 0x1000 take the first 0x1000 bytes of
    // memory, so the first section must start at 0x1000.
    uint64_t expected = AlignUp(pe.sizeOfHeaders, pe.sectionAlignment);
    std::string previous = "the headers";
    for (const PeSection &s : pe.sections) {
        if (s.virtualAddress != expected)
            faults.push_back(std::string(s.virtualAddress > expected ? "a gap" : "an overlap") + " in memory between " +
                             previous + " (to " + Hex(expected) + ") and section " + Quote(s.name) + " (from " +
                             Hex(s.virtualAddress) + "): Windows maps sections one after another");
        // The maximum keeps an overlapping section from pulling the expected address back. After a
        // gap, counting goes on from this section's own end, so one gap is not reported again for
        // each section behind it.
        expected = std::max(expected, MappedEnd(s, pe.sectionAlignment));
        previous = "section " + Quote(s.name);
        if (s.rawSize != 0 && s.rawPointer < pe.sizeOfHeaders)
            faults.push_back("section " + Quote(s.name) + "'s data starts at file offset " + Hex(s.rawPointer) +
                             ", inside the headers (SizeOfHeaders " + Hex(pe.sizeOfHeaders) + ")");
    }
    for (size_t i = 0; i < pe.sections.size(); ++i)
        for (size_t k = i + 1; k < pe.sections.size(); ++k) {
            const PeSection &a = pe.sections[i], &b = pe.sections[k];
            // Both ranges exclude their end, so data ending at 0x600 and data starting at 0x600 do
            // not overlap.
            if (a.rawSize != 0 && b.rawSize != 0 && a.rawPointer < SectionRawEnd(b) && b.rawPointer < SectionRawEnd(a))
                faults.push_back("the data of sections " + Quote(a.name) + " and " + Quote(b.name) +
                                 " overlap in the file");
        }
    // expected now stands at the end of the last mapping, rounded up, so a SizeOfImage that holds
    // the unrounded end is reported as well.
    if (pe.sizeOfImage != expected)
        faults.push_back("SizeOfImage " + Hex(pe.sizeOfImage) + " does not match the sections, which end at " +
                         Hex(expected));
}

const uint16_t FILE_EXECUTABLE = 0x0002;
const uint16_t FILE_DLL = 0x2000;
const uint32_t SECTION_MEM_EXECUTE = 0x20000000;

// The entry point lies in the bytes of an executable section; a DLL may
// have none (0: no DllMain, as in a resource-only DLL).
void CheckEntryPoint(const PeImage &pe, std::vector<std::string> &faults) {
    if ((pe.characteristics & FILE_DLL) && pe.entryPoint == 0) return;
    for (const PeSection &s : pe.sections) {
        if (pe.entryPoint < s.virtualAddress ||
            pe.entryPoint >= uint64_t(s.virtualAddress) + (s.virtualSize != 0 ? s.virtualSize : s.rawSize))
            continue;
        std::string where = "the entry point " + Hex(pe.entryPoint) + " lies in section " + Quote(s.name);
        if (!(s.characteristics & SECTION_MEM_EXECUTE))
            faults.push_back(where + ", which is not executable: with data execution prevention the program faults at "
                                     "its first instruction");
        else if (pe.entryPoint - s.virtualAddress >= s.rawSize)
            faults.push_back(where + " past its bytes in the file, where the loader maps zeros: the program cannot start");
        return;
    }
    faults.push_back("the entry point " + Hex(pe.entryPoint) + " lies in no section: the program cannot start");
}

// The resource section's name and the section that follows it (in the
// table, else in memory), for a resource section that is not the last.
std::string NotLastText(const PeImage &pe, size_t index) {
    const PeSection &r = pe.sections[index];
    std::string after;
    for (size_t i = 0; i < pe.sections.size() && after.empty(); ++i)
        if (i > index || pe.sections[i].virtualAddress > r.virtualAddress) after = pe.sections[i].name;
    return "the resource section (" + r.name + ") is not the image's last section" +
           (after.empty() ? std::string() : " (" + after + " follows it)");
}

}  // namespace

bool MachineMatchesFormat(const PeImage &pe) {
    if (pe.pe32Plus) return pe.machine == PE_MACHINE_AMD64 || pe.machine == PE_MACHINE_ARM64;
    return pe.machine == PE_MACHINE_I386 || pe.machine == PE_MACHINE_ARMNT;
}

std::vector<std::string> LoaderFaults(const PeImage &pe) {
    std::vector<std::string> faults;
    if (!MachineMatchesFormat(pe))
        faults.push_back("machine " + MachineName(pe.machine) + " in a " + (pe.pe32Plus ? "PE32+" : "PE32") +
                         " image: Windows runs " +
                         (pe.pe32Plus ? "only x86-64 or arm64 in a PE32+" : "only i386 or arm in a PE32"));
    if (!(pe.characteristics & FILE_EXECUTABLE))
        faults.push_back("the executable flag is cleared in the file header: Windows does not start it");
    CheckAlignment(pe, faults);
    CheckSectionLayout(pe, faults);
    if (!pe.importFault.empty()) faults.push_back(pe.importFault);
    CheckEntryPoint(pe, faults);
    return faults;
}

std::vector<std::string> LauncherFaults(const PeImage &pe) {
    std::vector<std::string> faults;
    if (pe.characteristics & FILE_DLL) faults.push_back("a DLL, not a program: Windows cannot start it");
    if (pe.subsystem != PE_SUBSYSTEM_GUI && pe.subsystem != PE_SUBSYSTEM_CONSOLE)
        faults.push_back("its subsystem is " + SubsystemName(pe.subsystem) +
                         ": a launcher must be of the Windows GUI (or console) subsystem");
    if (pe.importFault.empty() && pe.importedDlls.empty())
        faults.push_back("it imports no DLL: the launcher's code calls kernel32.dll and others through its imports, "
                         "so such an image cannot be one");
    return faults;
}

std::vector<std::string> ImageFaults(const PeImage &pe) {
    std::vector<std::string> faults = LoaderFaults(pe);
    for (std::string &fault : LauncherFaults(pe)) faults.push_back(std::move(fault));
    return faults;
}

std::vector<std::string> RewriteLimits(const PeImage &pe) {
    std::vector<std::string> limits;
    std::string named;   // the sections whose names lie in the COFF string table
    size_t count = 0;
    for (const PeSection &s : pe.sections)
        if (!s.name.empty() && s.name[0] == '/') named += (count++ ? ", " : "") + Quote(s.name);
    if (count != 0)
        limits.push_back(std::string(count == 1 ? "section " : "sections ") + named +
                         (count == 1 ? " has its name" : " have their names") +
                         " in the COFF string table behind the image (an unstripped build): wrap can only rewrite an "
                         "image whose section names are all in its section table, as the rewrite drops that table; "
                         "strip it (strip --strip-all)");
    int index = ResourceDirectorySection(pe);
    if (index >= 0 && !IsLastSection(pe, size_t(index)))
        limits.push_back(NotLastText(pe, size_t(index)) +
                         ": wrap can only rewrite an image whose resource section comes last");
    return limits;
}

uint32_t PeChecksumAdd(uint32_t sum, ByteView piece, uint64_t at, uint64_t checksumOffset) {
    for (size_t i = 0; i < piece.size; i += 2) {
        if (at + i == checksumOffset || at + i == checksumOffset + 2) continue;
        uint32_t word = piece.data[i];
        if (i + 1 < piece.size) word |= uint32_t(piece.data[i + 1]) << 8;
        sum += word;
        sum = (sum & 0xFFFF) + (sum >> 16);
    }
    return sum;
}

uint32_t PeChecksumEnd(uint32_t sum, uint64_t size) { return uint32_t(((sum & 0xFFFF) + (sum >> 16)) + size); }

uint32_t PeChecksum(ByteView image, size_t checksumOffset) {
    return PeChecksumEnd(PeChecksumAdd(0, image, 0, checksumOffset), image.size);
}

// Goes by the address in the data directory, whatever the section's name. The result is -1 when
// the entry is absent, is zero or points into no section.
int ResourceDirectorySection(const PeImage &pe) {
    if (pe.directories.size() <= PE_DIRECTORY_RESOURCE) return -1;
    uint32_t rva = pe.directories[PE_DIRECTORY_RESOURCE].address;
    if (rva == 0) return -1;
    for (size_t i = 0; i < pe.sections.size(); ++i) {
        const PeSection &s = pe.sections[i];
        if (rva >= s.virtualAddress && rva < SectionVirtualEnd(s)) return int(i);
    }
    return -1;
}

// Last means last in the section table, in memory and in the file at once, since the new data may
// grow in all three. A section without file data has a raw end of 0 and passes only if no other
// section has any.
bool IsLastSection(const PeImage &pe, size_t index) {
    if (index + 1 != pe.sections.size()) return false;
    const PeSection &r = pe.sections[index];
    for (size_t i = 0; i < pe.sections.size(); ++i) {
        if (i == index) continue;
        const PeSection &s = pe.sections[i];
        if (s.virtualAddress > r.virtualAddress || SectionRawEnd(s) > SectionRawEnd(r)) return false;
    }
    return true;
}

// The directory wins over the name, since resources may lie in a section called something else.
// The name serves only when the directory leads nowhere.
int ResourceSectionIndex(const PeImage &pe) {
    int directed = ResourceDirectorySection(pe);
    if (directed >= 0) return directed;
    for (size_t i = 0; i < pe.sections.size(); ++i)
        if (pe.sections[i].name == ".rsrc") return int(i);
    return -1;
}

namespace {

// Checks that the image can take a resource section as its last one and
// says whether an existing section is replaced.
bool ReplacesLastSection(const PeImage &pe) {
    if (pe.directories.size() <= PE_DIRECTORY_RESOURCE)
        throw FormatError("the image has no resource entry in its data directory");
    int index = ResourceSectionIndex(pe);
    if (index < 0) {
        size_t needed = pe.sectionTableOffset + SECTION_HEADER_SIZE * (pe.sections.size() + 1);
        uint64_t firstRaw = pe.imageEnd;
        for (const PeSection &s : pe.sections)
            if (s.rawSize != 0) firstRaw = std::min<uint64_t>(firstRaw, s.rawPointer);
        if (needed > pe.sizeOfHeaders || needed > firstRaw)
            throw FormatError("no room in the headers for another section header");
        return false;
    }
    const PeSection &rsrc = pe.sections[size_t(index)];
    if (!IsLastSection(pe, size_t(index)))
        throw FormatError(NotLastText(pe, size_t(index)) +
                          ": wrap can only rewrite an image whose resource section comes last");
    if (rsrc.rawSize != 0 && rsrc.rawPointer % pe.fileAlignment != 0)
        throw FormatError("the resource section is not file-aligned");
    return true;
}

}  // namespace

uint32_t ResourceSectionRva(const PeImage &pe) {
    // A replaced section keeps its address, so nothing else in the image moves.
    if (ReplacesLastSection(pe)) return pe.sections[size_t(ResourceSectionIndex(pe))].virtualAddress;
    uint64_t end = 0;
    for (const PeSection &s : pe.sections) end = std::max(end, SectionVirtualEnd(s));
    uint64_t rva = AlignUp(end, pe.sectionAlignment);
    // Keeps at least 16 MiB of the 32-bit address range above the new section; ImageWithResources
    // checks the real size again.
    if (rva > 0xFFFFFFFFull - 0x1000000ull) throw FormatError("the image is too large for another section");
    return uint32_t(rva);
}

// The resources must have been built for ResourceSectionRva(pe), because their data entries hold
// image-relative addresses. The headers are patched in the copy after the data is in place, and
// the checksum comes last.
Bytes ImageWithResources(ByteView file, const PeImage &pe, ByteView resources,
                         std::vector<std::string> *notes, uint64_t endAlignment) {
    bool replace = ReplacesLastSection(pe);
    uint32_t rva = ResourceSectionRva(pe);
    size_t index = replace ? size_t(ResourceSectionIndex(pe)) : pe.sections.size();
    uint32_t rawPointer;
    uint32_t oldInitialized = 0;
    if (replace) {
        const PeSection &old = pe.sections[index];
        rawPointer = old.rawSize != 0 ? old.rawPointer : uint32_t(AlignUp(pe.imageEnd, pe.fileAlignment));
        // Only a section flagged as initialised data was counted in SizeOfInitializedData, so only
        // then is its size taken off below.
        if (old.characteristics & SECTION_INITIALIZED_DATA) oldInitialized = old.rawSize;
    } else {
        rawPointer = uint32_t(AlignUp(pe.imageEnd, pe.fileAlignment));
    }
    uint64_t rawSize = AlignUp(resources.size, pe.fileAlignment);
    // Padding is part of the section in memory too: raw and virtual sizes
    // agree, as a loader expects of initialised data.
    uint64_t sectionSize = resources.size;
    // Stretches the section until the file ends on endAlignment; a value that is not a larger
    // multiple of the file alignment is ignored. With data at 0x2400, 0x350 bytes of resources,
    // file alignment 0x200 and endAlignment 0x1000, rawSize goes from 0x400 to 0xC00 and the file
    // ends at 0x3000.
    if (endAlignment > pe.fileAlignment && endAlignment % pe.fileAlignment == 0) {
        rawSize = AlignUp(uint64_t(rawPointer) + rawSize, endAlignment) - rawPointer;
        sectionSize = rawSize;
    }
    // Checked in 64 bits before the values are narrowed to the 32-bit header fields.
    if (uint64_t(rawPointer) + rawSize > 0xFFFFFFFFull || uint64_t(rva) + sectionSize > 0xFFFFFFFFull)
        throw FormatError("the resources are too large");
    // Every header field written below lies before the end of the section
    // header; the new data must start after it.
    size_t h = pe.sectionTableOffset + SECTION_HEADER_SIZE * index;
    if (h + SECTION_HEADER_SIZE > rawPointer)
        throw FormatError("the resource section's data would overlap the image's headers");

    // When replacing, the copy stops before the old resource data; when adding, it stops at
    // imageEnd and zeros fill the space up to rawPointer.
    Bytes out(file.data, file.data + std::min<uint64_t>(rawPointer, pe.imageEnd));
    out.resize(rawPointer, 0);
    AppendBytes(out, resources);
    out.resize(size_t(rawPointer + rawSize), 0);

    // The section header.
    std::fill(out.begin() + long(h), out.begin() + long(h + SECTION_HEADER_SIZE), 0);
    // The header was zeroed first, so its relocation and line number fields are empty. A replaced
    // section is called .rsrc from now on, whatever its name was.
    const char name[8] = {'.', 'r', 's', 'r', 'c', 0, 0, 0};
    std::copy(name, name + 8, out.begin() + long(h));
    Put32(out, h + 8, uint32_t(sectionSize));
    Put32(out, h + 12, rva);
    Put32(out, h + 16, uint32_t(rawSize));
    Put32(out, h + 20, rawPointer);
    Put32(out, h + 36, SECTION_INITIALIZED_DATA | SECTION_MEM_READ);
    // The 20-byte file header lies directly before the optional header; its section count is at
    // offset 2.
    size_t coff = pe.optionalHeaderOffset - 20;
    if (!replace) Put16(out, coff + 2, uint16_t(pe.sections.size() + 1));

    // Sizes and the resource directory entry.
    const size_t opt = pe.optionalHeaderOffset;
    // A stub whose header states less than the old section's size would make the subtraction wrap,
    // so 0 is used. Otherwise 0x3000 with an old 0x800 and a new 0xC00 becomes 0x3400.
    uint32_t otherInitialized = pe.sizeOfInitializedData >= oldInitialized ? pe.sizeOfInitializedData - oldInitialized : 0;
    Put32(out, opt + 8, uint32_t(otherInitialized + rawSize));
    // The resource section is the last in memory, so its rounded end is the image's size: 0x6000 +
    // 0xC00 gives 0x7000. Counting at least one byte gives an empty section one alignment unit.
    Put32(out, opt + 56, uint32_t(AlignUp(uint64_t(rva) + std::max<uint64_t>(sectionSize, 1), pe.sectionAlignment)));
    Put32(out, DirectoryOffset(pe, PE_DIRECTORY_RESOURCE), rva);
    // The directory holds the exact length of the resources, without the padding counted in the
    // section.
    Put32(out, DirectoryOffset(pe, PE_DIRECTORY_RESOURCE) + 4, uint32_t(resources.size));

    // What lay behind the old image is gone: clear the headers pointing there.
    if (pe.symbolTablePointer != 0 && pe.symbolTablePointer >= rawPointer) {
        // Clears both the table's offset and its symbol count. A table that lies before rawPointer
        // was copied along and keeps its header fields.
        Put32(out, coff + 8, 0);
        Put32(out, coff + 12, 0);
        if (notes) notes->push_back("the stub's COFF symbol table was dropped (strip the stub to avoid this)");
    }
    // This entry holds a file offset, not a memory address, and the data it names is not carried
    // over on purpose: a signature covers the image's bytes, which have just changed.
    if (pe.directories.size() > PE_DIRECTORY_CERTIFICATE &&
        pe.directories[PE_DIRECTORY_CERTIFICATE].address != 0) {
        Put32(out, DirectoryOffset(pe, PE_DIRECTORY_CERTIFICATE), 0);
        Put32(out, DirectoryOffset(pe, PE_DIRECTORY_CERTIFICATE) + 4, 0);
        if (notes) notes->push_back("the stub's signature was dropped: the changed image is no longer signed");
    }
    // The count takes in everything behind imageEnd, so a symbol table or signature there is
    // included although it has a note of its own.
    if (file.size > pe.imageEnd && notes)
        notes->push_back(std::to_string(file.size - pe.imageEnd) + " bytes after the stub's image were dropped");

    // Must stay the last write, since the sum covers the headers changed above. A stub with
    // checksum 0 keeps 0.
    if (pe.checksum != 0) Put32(out, PeChecksumOffset(pe), PeChecksum(out, PeChecksumOffset(pe)));
    return out;
}

std::string MachineName(uint16_t machine) {
    switch (machine) {
    case PE_MACHINE_I386: return "i386";
    case PE_MACHINE_AMD64: return "x86-64";
    case PE_MACHINE_ARM64: return "arm64";
    case PE_MACHINE_ARMNT: return "arm";
    // An unknown machine is shown by its number, so ImageFaults can still name it in a message.
    default: return "unknown machine " + Hex(machine);
    }
}

std::string SubsystemName(uint16_t subsystem) {
    switch (subsystem) {
    case PE_SUBSYSTEM_NATIVE: return "native";
    case PE_SUBSYSTEM_GUI: return "Windows GUI";
    case PE_SUBSYSTEM_CONSOLE: return "Windows console";
    default: return "subsystem " + std::to_string(subsystem);
    }
}

}  // namespace tovemira
