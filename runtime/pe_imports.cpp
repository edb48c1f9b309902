#include "runtime/pe_imports.h"

#include "platform/platform.h"

#include <stdint.h>
#include <string.h>

namespace {

const uint32_t SECTION_BYTES = 40;
const uint32_t DESCRIPTOR_BYTES = 20;
// The headers read in one go from the PE signature on: the file header, an
// optional header of up to 240 bytes (PE32+ with its 16 directories) and
// IMPORT_SECTION_MAX entries of the section table.
const uint32_t HEADER_BYTES = 4 + 20 + 240 + IMPORT_SECTION_MAX * SECTION_BYTES;

// Little-endian fields, read whole: the launcher runs on x86 only.
uint32_t Le32(const unsigned char *p)
{
    uint32_t v;
    memcpy(&v, p, 4);
    return v;
}

uint32_t Le16(const unsigned char *p)
{
    uint16_t v;
    memcpy(&v, p, 2);
    return v;
}

int ReadExactly(const char *path, uint32_t offset, unsigned char *buf, uint32_t size)
{
    return PlatformReadFileAt(path, offset, (char *)buf, size) == (int32_t)size;
}

// The file offset of an address in the image, through the section table;
// 0 when no section's file data holds it.
uint32_t FileOffset(const unsigned char *sections, uint32_t count, uint32_t rva)
{
    for (uint32_t i = 0; i < count; i++) {
        const unsigned char *s = sections + i * SECTION_BYTES;
        uint32_t into = rva - Le32(s + 12);
        if (into < Le32(s + 16))
            return Le32(s + 20) + into;
    }
    return 0;
}

} // namespace

int VisitImportedDlls(const char *path, ImportVisitor visit, void *context)
{
    // In the image's uninitialised data rather than on the stack: the
    // section table may take almost 4 KiB.
    static unsigned char header[HEADER_BYTES];
    if (!ReadExactly(path, 0x3C, header, 4))
        return 0;
    int32_t got = PlatformReadFileAt(path, Le32(header), (char *)header, HEADER_BYTES);
    if (got < 24 + 112 + 16 || Le32(header) != 0x4550)
        return 0;
    uint32_t sectionCount = Le16(header + 6);
    uint32_t optionalSize = Le16(header + 20);
    // The data directories follow the optional header's fixed part: 96
    // bytes in PE32 (magic 0x10B), 112 in PE32+ (0x20B); the count of
    // directories is its last field. The section table follows the
    // optional header.
    uint32_t magic = Le16(header + 24);
    uint32_t fixed = magic == 0x10B ? 96 : magic == 0x20B ? 112 : 0;
    const unsigned char *sections = header + 24 + optionalSize;
    if (fixed == 0 || optionalSize < fixed || optionalSize > 240 || sectionCount > IMPORT_SECTION_MAX
        || 24 + optionalSize + sectionCount * SECTION_BYTES > (uint32_t)got)
        return 0;
    const unsigned char *directories = header + 24 + fixed;
    uint32_t importRva = Le32(directories + 8);
    if (Le32(directories - 4) < 2 || optionalSize < fixed + 16 || importRva == 0)
        return 1;   // no import directory: nothing imported

    for (uint32_t i = 0;; i++) {
        unsigned char descriptor[DESCRIPTOR_BYTES];
        uint32_t at = FileOffset(sections, sectionCount, importRva + i * DESCRIPTOR_BYTES);
        if (at == 0 || !ReadExactly(path, at, descriptor, DESCRIPTOR_BYTES))
            return 0;
        uint32_t nameRva = Le32(descriptor + 12);
        if (nameRva == 0)
            return 1;   // the table's closing entry
        if (i == IMPORT_DLL_MAX)
            return 0;
        // The name's end must lie within the bytes read: a byte past them
        // (unwritten or closing the buffer) never makes a name.
        char name[IMPORT_NAME_MAX + 1];
        name[IMPORT_NAME_MAX] = '\0';
        at = FileOffset(sections, sectionCount, nameRva);
        got = at == 0 ? -1 : PlatformReadFileAt(path, at, name, IMPORT_NAME_MAX);
        if (got <= 0 || strlen(name) >= (size_t)got || !visit(name, context))
            return 0;
    }
}
