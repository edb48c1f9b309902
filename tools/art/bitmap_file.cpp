#include "tools/art/bitmap_file.h"

#include <cstdlib>
#include <string>

namespace tovemira {

namespace {

const uint32_t BI_RGB = 0;
const uint32_t BI_RLE8 = 1;
const uint32_t BI_RLE4 = 2;
const uint32_t BI_BITFIELDS = 3;

// The bit counts Windows takes with each compression a bitmap resource
// can use; JPEG, PNG and the rest are not loaded as bitmaps.
bool LoadableCompression(uint32_t compression, uint16_t bits) {
    switch (compression) {
    case BI_RGB: return true;
    case BI_RLE8: return bits == 8;
    case BI_RLE4: return bits == 4;
    case BI_BITFIELDS: return bits == 16 || bits == 32;
    default: return false;
    }
}

// 12 is the core header with 16-bit sizes and 3-byte colours; the longer ones share the field
// layout ReadDibHeader reads from offset 4 on.
bool KnownHeaderSize(uint32_t size) {
    return size == 12 || size == 40 || size == 52 || size == 56 || size == 64 || size == 108 || size == 124;
}

}  // namespace

namespace {

// The header and colour table of a packed DIB, checked, without the pixels.
DibInfo ReadDibHeader(ByteView dib) {
    DibInfo info;
    info.headerSize = dib.U32(0, "the bitmap header");
    if (!KnownHeaderSize(info.headerSize)) throw FormatError("not a bitmap (unknown header size)");
    // Reading the size proved only the first 4 bytes; the fields below need the whole header.
    if (!dib.Has(0, info.headerSize)) throw FormatError("truncated: the bitmap header lies past the end");
    uint16_t planes;
    uint32_t colorsUsed = 0;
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
    // A negative height means rows stored from the top down. INT32_MIN is refused because its
    // positive counterpart does not fit 32 bits.
    if (info.width <= 0 || info.height == 0 || info.height == INT32_MIN)
        throw FormatError("invalid bitmap size");
    if (!LoadableCompression(info.compression, b))
        throw FormatError("compression " + std::to_string(info.compression) + " with " + std::to_string(b) +
                          " bits per pixel, which Windows does not load as a bitmap; save it uncompressed");
    if (info.compression != BI_RGB && info.compression != BI_BITFIELDS && info.height < 0)
        throw FormatError("a top-down bitmap cannot be compressed; save it uncompressed");

    uint64_t table = 0;
    // A count of 0 or one too large means the full table: 8 bits give 256 colours, 1024 bytes at 4
    // each, while 16 colours used give 64 bytes.
    if (b <= 8) table = colorsUsed != 0 && colorsUsed < (1u << b) ? colorsUsed : (1u << b);
    table *= info.headerSize == 12 ? 3 : 4;
    // After a 40-byte header the three 4-byte colour masks follow separately; longer headers
    // contain them.
    if (info.headerSize == 40 && info.compression == BI_BITFIELDS) table += 12;
    info.tableSize = uint32_t(table);
    return info;
}

}  // namespace

void CheckSplashSize(uint64_t width, uint64_t height, uint64_t bitmapBytes) {
    if (width <= uint64_t(SPLASH_MAX_SIDE) && height <= uint64_t(SPLASH_MAX_SIDE)) return;
    throw FormatError("the picture is " + std::to_string(width) + "x" + std::to_string(height) +
                      " pixels, larger than any screen: its splash bitmap would add " +
                      std::to_string((bitmapBytes + (1 << 20) - 1) >> 20) +
                      " MB to the launcher, loaded at every start. At most " + std::to_string(SPLASH_MAX_SIDE) +
                      " pixels on a side are taken; scale it down");
}

DibInfo ReadDib(ByteView dib) {
    DibInfo info = ReadDibHeader(dib);
    uint64_t start = uint64_t(info.headerSize) + info.tableSize;
    if (start > dib.size) throw FormatError("truncated: the colour table runs past the end");
    // The length of run-length data does not follow from width and height, so it is not checked.
    if (info.compression == BI_RGB || info.compression == BI_BITFIELDS) {
        // Rows are padded to 4 bytes: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 = 4 units,
        // so 16 bytes.
        uint64_t row = (uint64_t(info.width) * info.bitCount + 31) / 32 * 4;
        uint64_t pixels = row * uint64_t(std::llabs(int64_t(info.height)));
        if (start + pixels > dib.size) throw FormatError("truncated: the bitmap's pixels run past the end");
    }
    return info;
}

Bytes BitmapResourceFromFile(ByteView file) {
    if (file.size < BMP_FILE_HEADER_SIZE || file.data[0] != 'B' || file.data[1] != 'M')
        throw FormatError("not a BMP file (no BM header)");
    uint32_t pixelOffset = file.U32(10, "the pixel offset");
    DibInfo info = ReadDibHeader(ByteView(file.data + BMP_FILE_HEADER_SIZE, file.size - BMP_FILE_HEADER_SIZE));
    uint64_t tableEnd = BMP_FILE_HEADER_SIZE + uint64_t(info.headerSize) + info.tableSize;
    if (tableEnd > file.size) throw FormatError("truncated: the colour table runs past the end");
    if (pixelOffset < tableEnd)
        throw FormatError("the pixel offset " + std::to_string(pixelOffset) +
                          " points into the header or colour table, which end at " + std::to_string(tableEnd));
    if (pixelOffset >= file.size)
        throw FormatError("the pixel offset " + std::to_string(pixelOffset) + " lies at or past the end of the file (" +
                          std::to_string(file.size) + " bytes)");
    bool plain = info.compression == BI_RGB || info.compression == BI_BITFIELDS;
    uint64_t height = uint64_t(std::llabs(int64_t(info.height)));
    CheckSplashSize(uint64_t(info.width), height,
                    plain ? (uint64_t(info.width) * info.bitCount + 31) / 32 * 4 * height : file.size - pixelOffset);
    Bytes out(file.data + BMP_FILE_HEADER_SIZE, file.data + tableEnd);
    out.insert(out.end(), file.data + pixelOffset, file.data + file.size);
    ReadDib(out);
    return out;
}

}  // namespace tovemira
