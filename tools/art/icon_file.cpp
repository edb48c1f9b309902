/*
 * Translates between the directory of an .ico file and that of an icon group resource. Entries in
 * both start with the same 12 bytes and differ in how they point to the image: the file gives a
 * 32-bit offset, the group a 16-bit resource id. Both readers therefore share the header check and
 * the field reader. The list read from a file can go straight into the group builder, while the
 * image bytes stay in the caller's buffer, which must outlive the list.
 */
#include "tools/art/icon_file.h"

#include <cstring>
#include <string>

namespace tovemira {

namespace {

const size_t ICON_DIR_SIZE = 6;
const size_t ICON_FILE_ENTRY_SIZE = 16;
const size_t ICON_GROUP_ENTRY_SIZE = 14;
const uint8_t PNG_SIGNATURE[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// Reads the 6-byte header shared by icon files and icon groups; returns the
// image count.
uint16_t IconDirCount(ByteView data) {
    if (data.size < ICON_DIR_SIZE) throw FormatError("not an icon (too short)");
    uint16_t reserved = data.U16(0, "icon header");
    uint16_t type = data.U16(2, "icon header");
    // Tested before the general check, which would also refuse type 2 but with a vaguer message.
    if (reserved == 0 && type == 2) throw FormatError("a cursor, not an icon");
    if (reserved != 0 || type != 1) throw FormatError("not an icon (bad header)");
    uint16_t count = data.U16(4, "icon header");
    if (count == 0) throw FormatError("the icon holds no images");
    return count;
}

// The fields an icon file's entry and an icon group's entry share, in the
// same place: size, colours, planes, bits per pixel and the image's bytes.
template <typename Entry>
uint32_t ReadSharedFields(ByteView e, Entry &entry) {
    // These three reads are unchecked, so `e` must be a whole entry, as the callers' Sub calls
    // ensure. Byte 3 is reserved and skipped.
    entry.width = e.data[0];
    entry.height = e.data[1];
    entry.colorCount = e.data[2];
    entry.planes = e.U16(4, "icon entry");
    entry.bitCount = e.U16(6, "icon entry");
    return e.U32(8, "icon entry");
}

}  // namespace

std::vector<IconImage> ReadIconFile(ByteView file) {
    uint16_t count = IconDirCount(file);
    ByteView table = file.Sub(ICON_DIR_SIZE, ICON_FILE_ENTRY_SIZE * count, "the icon directory");
    std::vector<IconImage> images;
    for (uint16_t i = 0; i < count; ++i) {
        ByteView e = table.Sub(ICON_FILE_ENTRY_SIZE * i, ICON_FILE_ENTRY_SIZE, "an icon entry");
        IconImage image;
        uint32_t bytes = ReadSharedFields(e, image);
        uint32_t offset = e.U32(12, "icon entry");
        std::string which = "icon image " + std::to_string(i + 1);
        if (bytes == 0) throw FormatError(which + " is empty");
        // Has compares without adding offset and size, so huge values cannot wrap round and pass.
        if (!file.Has(offset, bytes)) throw FormatError("truncated: " + which + " lies past the end of the file");
        image.data = ByteView(file.data + offset, bytes);
        bool png = bytes >= 8 && std::memcmp(image.data.data, PNG_SIGNATURE, 8) == 0;
        // Only the header's own size field, 40 for a BITMAPINFOHEADER, marks a DIB here; its other
        // fields are not checked.
        bool dib = bytes >= 40 && image.data.U32(0, "icon image") == 40;
        if (!png && !dib) throw FormatError(which + " is neither a bitmap nor a PNG image");
        images.push_back(image);
    }
    return images;
}

Bytes BuildIconGroup(const std::vector<IconImage> &images, uint16_t firstId) {
    Bytes out;
    Append16(out, 0);
    Append16(out, 1);
    Append16(out, uint16_t(images.size()));
    for (size_t i = 0; i < images.size(); ++i) {
        const IconImage &image = images[i];
        out.push_back(image.width);
        out.push_back(image.height);
        out.push_back(image.colorCount);
        out.push_back(0);
        Append16(out, image.planes);
        Append16(out, image.bitCount);
        Append32(out, uint32_t(image.data.size));
        // Image i must be stored under this id: with firstId 5, the third image is 7. The sum is
        // cut to 16 bits.
        Append16(out, uint16_t(firstId + i));
    }
    return out;
}

std::vector<IconGroupEntry> ReadIconGroup(ByteView data) {
    uint16_t count = IconDirCount(data);
    ByteView table = data.Sub(ICON_DIR_SIZE, ICON_GROUP_ENTRY_SIZE * count, "the icon group's entries");
    std::vector<IconGroupEntry> entries;
    for (uint16_t i = 0; i < count; ++i) {
        ByteView e = table.Sub(ICON_GROUP_ENTRY_SIZE * i, ICON_GROUP_ENTRY_SIZE, "an icon group entry");
        IconGroupEntry g;
        g.bytes = ReadSharedFields(e, g);
        g.id = e.U16(12, "icon group entry");
        entries.push_back(g);
    }
    return entries;
}

}  // namespace tovemira
