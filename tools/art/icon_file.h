// The .ico file and the two resources it becomes: one icon resource per
// image and one icon group that lists them.
#ifndef TOVEMIRA_TOOLS_ICON_FILE_H
#define TOVEMIRA_TOOLS_ICON_FILE_H

#include "tools/base/bytes.h"

#include <vector>

namespace tovemira {

struct IconImage {
    uint8_t width = 0;       // 0 means 256
    uint8_t height = 0;      // 0 means 256
    uint8_t colorCount = 0;
    uint16_t planes = 0;
    uint16_t bitCount = 0;
    ByteView data;           // the image: a DIB (BITMAPINFOHEADER ...) or a PNG
};

// The images of an .ico file, in file order. Throws FormatError when the
// view is not an icon file (a cursor, no images, an image outside the file,
// an image that is neither a DIB nor a PNG).
std::vector<IconImage> ReadIconFile(ByteView file);

// The icon group resource for `images` stored as icon resources
// firstId, firstId + 1, ...
Bytes BuildIconGroup(const std::vector<IconImage> &images, uint16_t firstId);

struct IconGroupEntry {
    uint8_t width = 0, height = 0, colorCount = 0;
    uint16_t planes = 0, bitCount = 0;
    uint32_t bytes = 0;
    uint16_t id = 0;
};

// The entries of an icon group resource. Throws FormatError when malformed.
std::vector<IconGroupEntry> ReadIconGroup(ByteView data);

}  // namespace tovemira

#endif
