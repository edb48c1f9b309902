// Bitmaps that look fine but would not work: pixels that are not right
// behind the colour table, and the forms Windows cannot load.
#include "tool_fixtures.h"
#include "tools/art/bitmap_file.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using namespace tovemira;

// The .bmp file with `gap` bytes between the colour table and the pixels,
// or its pixel offset set to `offset`.
Bytes BitmapWithPixelOffset(const Bytes &bmp, size_t gap, std::optional<uint32_t> offset = std::nullopt) {
    Bytes out = bmp;
    uint32_t pixels = ByteView(bmp).U32(10, "offset");
    out.insert(out.begin() + pixels, gap, uint8_t(0xEE));
    Put32(out, 2, uint32_t(out.size()));
    Put32(out, 10, offset ? *offset : uint32_t(pixels + gap));
    return out;
}

TEST(BitmapFile, BitmapPixelsAreReadWhereTheFileHeaderSays) {
    Bytes plain = fixtures::Bitmap(4, 4);
    EXPECT_EQ(BitmapResourceFromFile(BitmapWithPixelOffset(plain, 32)), BitmapResourceFromFile(plain))
        << "a gap before the pixels is left out, the picture stays in place";

    struct Case {
        const char *what;
        Bytes file;
        const char *message;
    } cases[] = {
        {"offset past the end", BitmapWithPixelOffset(plain, 0, 5000), "lies at or past the end of the file"},
        {"offset inside the header", BitmapWithPixelOffset(plain, 0, 30), "points into the header or colour table"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        try {
            BitmapResourceFromFile(c.file);
            ADD_FAILURE() << "accepted";
        } catch (const FormatError &e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

TEST(BitmapFile, BitmapsWindowsCannotLoadAreRefused) {
    struct Case {
        uint16_t bits;
        uint32_t compression;
        int32_t height;
        bool loads;
    } cases[] = {
        {24, 0, 4, true},   {24, 1, 4, false}, {8, 2, 4, false}, {24, 3, 4, false},
        {32, 3, 4, true},   {24, 4, 4, false}, {24, 5, 4, false}, {32, 6, 4, false},
        {8, 1, -4, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.bits) + " bits, compression " + std::to_string(c.compression));
        Bytes dib(40 + 1024 + 4 * 4 * 4 + 12, 0);
        Put32(dib, 0, 40);
        Put32(dib, 4, 4);
        Put32(dib, 8, uint32_t(c.height));
        Put16(dib, 12, 1);
        Put16(dib, 14, c.bits);
        Put32(dib, 16, c.compression);
        if (c.loads) EXPECT_NO_THROW(ReadDib(dib));
        else EXPECT_THROW(ReadDib(dib), FormatError);
    }
}

}  // namespace
