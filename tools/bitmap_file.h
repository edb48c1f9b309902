// The .bmp file and the bitmap resource it becomes: the file without its
// 14-byte file header (a packed DIB: header, colour table, pixels).
#ifndef TOVEMIRA_TOOLS_BITMAP_FILE_H
#define TOVEMIRA_TOOLS_BITMAP_FILE_H

#include "bytes.h"

namespace tovemira {

struct DibInfo {
    int32_t width = 0;
    int32_t height = 0;      // negative for a top-down bitmap
    uint16_t bitCount = 0;
    uint32_t compression = 0;
    uint32_t headerSize = 0;
};

// Reads and checks the header of a packed DIB (a bitmap resource). Throws
// FormatError when it is not one, or when its uncompressed pixels do not fit.
DibInfo ReadDib(ByteView dib);

// The bitmap resource of a .bmp file: the view after its file header,
// checked with ReadDib. Throws FormatError when the view is not a .bmp file.
ByteView BitmapResourceFromFile(ByteView file);

}  // namespace tovemira

#endif
