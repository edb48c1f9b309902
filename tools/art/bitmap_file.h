// The .bmp file and the bitmap resource it becomes: a packed DIB (info
// header, colour table, pixels, one after the other).
#ifndef TOVEMIRA_TOOLS_BITMAP_FILE_H
#define TOVEMIRA_TOOLS_BITMAP_FILE_H

#include "tools/base/bytes.h"

namespace tovemira {

// The .bmp file's own header, before the packed DIB.
const uint32_t BMP_FILE_HEADER_SIZE = 14;

// The info header (BITMAPINFOHEADER) of the DIBs the tools write and of an
// icon image that is not a PNG.
const uint32_t DIB_HEADER_SIZE = 40;

struct DibInfo {
    int32_t width = 0;
    int32_t height = 0;      // negative for a top-down bitmap
    uint16_t bitCount = 0;
    uint32_t compression = 0;
    uint32_t headerSize = 0;
    uint32_t tableSize = 0;  // colour table and colour masks after the header, in bytes
};

// The most pixels a splash picture may have on a side: more than any
// screen shows, and a bitmap of at most 48 MB in the launcher (3 bytes a
// pixel), loaded at every start. Judged from the picture's header, before
// any pixel is read, for a .bmp and a PNG alike.
const int SPLASH_MAX_SIDE = 4096;

// Throws FormatError when a splash picture of `width` x `height` pixels is
// over SPLASH_MAX_SIDE on a side, naming the `bitmapBytes` it would add.
void CheckSplashSize(uint64_t width, uint64_t height, uint64_t bitmapBytes);

// Reads and checks the header of a packed DIB (a bitmap resource). Throws
// FormatError when it is not one, when Windows could not load it (a
// compression it does not take for that bit count, a top-down compressed
// bitmap), or when its uncompressed pixels do not fit.
DibInfo ReadDib(ByteView dib);

// The bitmap resource of a .bmp file: its header and colour table, then
// the pixels from where the file header says they start (the gap between,
// if any, left out). Throws FormatError when the view is not a .bmp file,
// the pixel offset points into the header or past the end, the picture is
// too large for a splash (CheckSplashSize), or ReadDib refuses the result.
Bytes BitmapResourceFromFile(ByteView file);

}  // namespace tovemira

#endif
