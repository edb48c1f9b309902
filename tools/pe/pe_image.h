// Reading a Windows PE image (PE32 and PE32+) and writing a copy of it whose
// last section is a new resource section. Pure functions over byte views.
#ifndef TOVEMIRA_TOOLS_PE_IMAGE_H
#define TOVEMIRA_TOOLS_PE_IMAGE_H

#include "tools/base/bytes.h"

#include <string>
#include <vector>

namespace tovemira {

const uint16_t PE_MACHINE_I386 = 0x014C;
const uint16_t PE_MACHINE_AMD64 = 0x8664;
const uint32_t PE_DIRECTORY_IMPORT = 1;
const uint32_t PE_DIRECTORY_RESOURCE = 2;
const uint32_t PE_DIRECTORY_CERTIFICATE = 4;
const uint16_t PE_SUBSYSTEM_NATIVE = 1;
const uint16_t PE_SUBSYSTEM_GUI = 2;       // the GUI launcher
const uint16_t PE_SUBSYSTEM_CONSOLE = 3;   // the console launcher

struct PeSection {
    std::string name;          // up to 8 characters, as stored
    uint32_t virtualSize = 0;
    uint32_t virtualAddress = 0;
    uint32_t rawSize = 0;
    uint32_t rawPointer = 0;
    uint32_t characteristics = 0;
};

struct PeDirectory {
    uint32_t address = 0;      // an RVA (a file offset for the certificate table)
    uint32_t size = 0;
};

struct PeImage {
    bool pe32Plus = false;
    uint16_t machine = 0;
    uint16_t characteristics = 0;
    uint16_t subsystem = 0;
    size_t optionalHeaderOffset = 0;   // file offset of the optional header
    size_t sectionTableOffset = 0;     // file offset of the first section header
    uint32_t sectionAlignment = 0;
    uint32_t fileAlignment = 0;
    uint32_t sizeOfImage = 0;
    uint32_t sizeOfHeaders = 0;
    uint32_t sizeOfInitializedData = 0;
    uint32_t entryPoint = 0;           // AddressOfEntryPoint, an RVA
    uint32_t checksum = 0;
    uint32_t symbolTablePointer = 0;   // COFF symbol table, 0 when stripped
    std::vector<PeDirectory> directories;
    std::vector<PeSection> sections;
    uint64_t imageEnd = 0;             // file offset where the image's raw data ends
    std::vector<std::string> importedDlls;   // the DLLs the import directory names, in its order
    std::string importFault;           // why the loader cannot read the import directory; empty when it can
};

// Reads the headers and section table of a PE image. Throws FormatError when
// the view is not a PE32/PE32+ image or its headers or sections run past the
// end of the view. Bytes after imageEnd (an appended archive, a symbol
// table) are allowed.
PeImage ReadPeImage(ByteView file);

// What the Windows loader refuses of any image, a program or a DLL, one
// line each: a machine that does not match the optional header, the
// executable flag cleared, alignments it does not accept, SizeOfHeaders or
// SizeOfImage that disagree with the sections, sections with gaps or
// overlaps between them, an import directory it cannot read, and an entry
// point that cannot run: outside every section, in a section that is not
// executable, or past the section's bytes in the file (a DLL may have none).
std::vector<std::string> LoaderFaults(const PeImage &pe);

// What makes a loadable image unfit to be a launcher's: a DLL, a subsystem
// other than GUI or console, no imported DLL (the launcher's code calls
// kernel32.dll and others through its imports).
std::vector<std::string> LauncherFaults(const PeImage &pe);

// Both lists: what keeps `pe` from running as a launcher.
std::vector<std::string> ImageFaults(const PeImage &pe);

// What `wrap` needs of an image to rewrite it with new resources, which the
// loader itself does not ask: the resource section (when there is one) is
// the image's last section, and every section's name is in the section
// table (an unstripped build keeps long names in the COFF string table
// behind the image, which the rewrite drops). One line each, saying "wrap
// can only rewrite ...".
std::vector<std::string> RewriteLimits(const PeImage &pe);

// True when the machine is one Windows runs with this optional header:
// i386 or ARM (Thumb-2) in a PE32, x86-64 or ARM64 in a PE32+.
bool MachineMatchesFormat(const PeImage &pe);

// File offset of the optional header's checksum field.
inline size_t PeChecksumOffset(const PeImage &pe) { return pe.optionalHeaderOffset + 64; }

// The PE header checksum of `image`: 16-bit one's-complement-style sum of
// all words, the checksum field itself counted as zero, plus the length.
uint32_t PeChecksum(ByteView image, size_t checksumOffset);

// The same over a file read in pieces: the running sum continued over
// `piece`, which starts at file offset `at` (even), and the checksum of a
// file of `size` bytes from the sum over all of them.
uint32_t PeChecksumAdd(uint32_t sum, ByteView piece, uint64_t at, uint64_t checksumOffset);
uint32_t PeChecksumEnd(uint32_t sum, uint64_t size);

// Index of the section the resource directory entry points into, or -1.
int ResourceDirectorySection(const PeImage &pe);

// True when section `index` comes last in the section table, in memory and
// in the file: no other section starts at a higher address or has raw data
// ending further on (a section without raw data has none). `wrap` and `check` both ask
// this of the resource section.
bool IsLastSection(const PeImage &pe, size_t index);

// Index of the image's resource section in pe.sections, or -1 when there is
// none. The resource section is the one the resource directory points into,
// else the one named ".rsrc".
int ResourceSectionIndex(const PeImage &pe);

// The RVA the resource section of ImageWithResources will have: that of the
// replaced resource section, or the first aligned address after the last
// section. Throws FormatError when the image cannot take one (a resource
// section that is not the last, no room for another section header, no
// resource entry in the data directory).
uint32_t ResourceSectionRva(const PeImage &pe);

// A copy of the image `file` (described by `pe`) that ends with `resources`
// (built for ResourceSectionRva(pe)) as its last section, with the headers
// made consistent: section table, SizeOfImage, SizeOfInitializedData, the
// resource data directory entry and, when the input had one, the checksum.
// Anything after the input image's end (an old archive, a symbol table, a
// certificate table) is dropped and its header entry cleared; `notes`
// receives one line for each such thing dropped. With `endAlignment` (a
// multiple of the file alignment), the resource section ends in zeros up to
// the next multiple of it in the file, so that what follows the image starts
// there.
Bytes ImageWithResources(ByteView file, const PeImage &pe, ByteView resources,
                         std::vector<std::string> *notes, uint64_t endAlignment = 0);

// Readable names.
std::string MachineName(uint16_t machine);
std::string SubsystemName(uint16_t subsystem);

}  // namespace tovemira

#endif
