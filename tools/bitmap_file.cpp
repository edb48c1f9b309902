/*
 * Checks that bytes form a plausible bitmap before they are used as a resource.
 * BitmapResourceFromFile steps over the file header and has ReadDib check the rest; what it
 * returns is a view into the caller's bytes, which must outlive it.
 */
#include "bitmap_file.h"

#include <cstdlib>
#include <string>

namespace tovemira {

namespace {

const size_t FILE_HEADER_SIZE = 14;
const uint32_t BI_RGB = 0;
const uint32_t BI_BITFIELDS = 3;
const uint32_t BI_ALPHABITFIELDS = 6;

bool KnownHeaderSize(uint32_t size) {
    return size == 12 || size == 40 || size == 52 || size == 56 || size == 64 || size == 108 || size == 124;
}

}  // namespace

DibInfo ReadDib(ByteView dib) {
    DibInfo info;
    info.headerSize = dib.U32(0, "the bitmap header");
    if (!KnownHeaderSize(info.headerSize)) throw FormatError("not a bitmap (unknown header size)");
    if (!dib.Has(0, info.headerSize)) throw FormatError("truncated: the bitmap header lies past the end");
    uint16_t planes;
    uint32_t colorsUsed = 0;
    // This oldest header has 16-bit sizes and no compression field, so compression keeps its 0,
    // which is BI_RGB.
    if (info.headerSize == 12) {
        info.width = dib.U16(4, "width");
        info.height = dib.U16(6, "height");
        planes = dib.U16(8, "planes");
        info.bitCount = dib.U16(10, "bit count");
    } else {
        info.width = int32_t(dib.U32(4, "width"));
        info.height = int32_t(dib.U32(8, "height"));
        planes = dib.U16(12, "planes");
        info.bitCount = dib.U16(14, "bit count");
        info.compression = dib.U32(16, "compression");
        colorsUsed = dib.U32(32, "colours used");
    }
    if (planes != 1) throw FormatError("not a bitmap (planes is not 1)");
    uint16_t b = info.bitCount;
    if (b != 1 && b != 4 && b != 8 && b != 16 && b != 24 && b != 32)
        throw FormatError("unsupported bits per pixel: " + std::to_string(b));
    if (info.width <= 0 || info.height == 0 || info.height == INT32_MIN)
        throw FormatError("invalid bitmap size");

    // With other compressions the size of the pixel data does not follow from width and height, so
    // it is not checked.
    if (info.compression == BI_RGB || info.compression == BI_BITFIELDS || info.compression == BI_ALPHABITFIELDS) {
        uint64_t palette = 0;
        // A count of 0 or one too large means the full table: 256 entries at 8 bits, or 1024 bytes
        // at 4 bytes each.
        if (b <= 8) palette = colorsUsed != 0 && colorsUsed < (1u << b) ? colorsUsed : (1u << b);
        palette *= info.headerSize == 12 ? 3 : 4;
        // Only after a 40-byte header do the colour masks stand apart, three or four of 4 bytes;
        // the longer headers hold them inside.
        if (info.headerSize == 40 && info.compression == BI_BITFIELDS) palette += 12;
        if (info.headerSize == 40 && info.compression == BI_ALPHABITFIELDS) palette += 16;
        // Rows are padded to 4 bytes: 5 pixels of 24 bits are 120 bits, giving 151 / 32 * 4 = 16
        // bytes.
        uint64_t row = (uint64_t(info.width) * b + 31) / 32 * 4;
        uint64_t pixels = row * uint64_t(std::llabs(int64_t(info.height)));
        if (uint64_t(info.headerSize) + palette + pixels > dib.size)
            throw FormatError("truncated: the bitmap's pixels run past the end");
    }
    return info;
}

ByteView BitmapResourceFromFile(ByteView file) {
    if (file.size < FILE_HEADER_SIZE || file.data[0] != 'B' || file.data[1] != 'M')
        throw FormatError("not a BMP file (no BM header)");
    ByteView dib(file.data + FILE_HEADER_SIZE, file.size - FILE_HEADER_SIZE);
    ReadDib(dib);
    return dib;
}

}  // namespace tovemira
