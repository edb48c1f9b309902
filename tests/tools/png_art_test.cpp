// Art given as PNG: the icon group built from one picture (every size, the
// largest as PNG, the others as 32-bit DIBs with a mask), the splash bitmap
// flattened onto its background, and the PNGs that are refused, a picture
// larger than any screen among them.
#include "tool_fixtures.h"
#include "tools/art/bitmap_file.h"
#include "tools/art/icon_file.h"
#include "tools/art/png_art.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>

namespace {

using namespace tovemira;
using fixtures::ErrorOf;

using Pixel = std::array<uint8_t, 4>;   // r, g, b, a

// Draws pictures in memory from a function of x and y, encodes them with EncodePng and runs the
// bytes through IconFileFromPng or BitmapFileFromPng. Results are read back with ReadIconFile,
// ReadIconDib and DecodePng, or straight from their byte offsets. An RgbaImage holds r, g, b, a in
// unpadded rows from the top, while the DIBs hold b, g, r in rows from the bottom, so comparisons
// have to convert both channel and row order.
RgbaImage Picture(int width, int height, const std::function<Pixel(int, int)> &at) {
    RgbaImage image{width, height, Bytes(size_t(width) * height * 4)};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) std::memcpy(&image.pixels[(size_t(y) * width + x) * 4], at(x, y).data(), 4);
    return image;
}

Pixel PixelOf(const RgbaImage &image, int x, int y) {
    Pixel p;
    std::memcpy(p.data(), &image.pixels[(size_t(y) * image.width + x) * 4], 4);
    return p;
}

// An icon image back as RGBA (top-down) and its mask bits, from a DIB.
struct DibPixels {
    RgbaImage image;
    // One entry per pixel in the same top-down order as the image, true where the mask bit is set.
    std::vector<bool> transparent;
};

// Expects a square 32-bit DIB with a 40-byte header. The side is taken from the width, because the
// height field counts the colour rows and the mask rows together.
DibPixels ReadIconDib(ByteView dib) {
    int32_t side = int32_t(dib.U32(4, "width"));
    DibPixels out{{side, side, Bytes(size_t(side) * side * 4)}, std::vector<bool>(size_t(side) * side)};
    // The mask has one bit per pixel, with rows padded to four bytes: a side of 48 needs 6 bytes
    // but takes 79 / 32 * 4 = 8.
    size_t maskRow = size_t((side + 31) / 32 * 4);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            // Rows are stored bottom-up, so y = 0 is read from the last stored row.
            const uint8_t *p = dib.data + 40 + (size_t(side - 1 - y) * side + x) * 4;
            // Stored as b, g, r, a; red and blue change places.
            Pixel rgba = {p[2], p[1], p[0], p[3]};
            std::memcpy(&out.image.pixels[(size_t(y) * side + x) * 4], rgba.data(), 4);
            // The mask begins right after the colours and is bottom-up as well, but steps by its
            // own padded row length.
            uint8_t bits = dib.data[40 + size_t(side) * side * 4 + size_t(side - 1 - y) * maskRow + size_t(x / 8)];
            // The leftmost pixel is the highest bit: x = 10 is byte 1, tested with 0x80 >> 2 =
            // 0x20.
            out.transparent[size_t(y) * side + x] = (bits & (0x80 >> (x % 8))) != 0;
        }
    return out;
}

// Compares channel by channel, alpha included; a difference equal to the tolerance still passes.
bool Close(const Pixel &a, const Pixel &b, int tolerance) {
    for (int c = 0; c < 4; ++c)
        if (std::abs(int(a[c]) - int(b[c])) > tolerance) return false;
    return true;
}

// A wide opaque picture: the icon holds it centred, with transparent bands
// above and below, at every size; the largest is a PNG, the rest DIBs.
TEST(PngArt, IconHoldsEverySizeWithThePictureCentred) {
    const Pixel teal = {0, 128, 128, 255};
    // Twice as wide as high, so at side 256 the picture covers 256 x 128 with bands of 64 rows,
    // and at side 16 it covers 16 x 8 with bands of 4.
    Bytes png = EncodePng(Picture(400, 200, [&](int, int) { return teal; }));
    std::vector<std::string> notes;
    Bytes ico = IconFileFromPng(png, &notes);
    EXPECT_TRUE(notes.empty());
    std::vector<IconImage> images = ReadIconFile(ico);
    ASSERT_EQ(images.size(), PNG_ICON_SIDES.size());
    for (size_t i = 0; i < images.size(); ++i) {
        // The images have to come in the order of PNG_ICON_SIDES, since they are matched by index.
        int side = PNG_ICON_SIDES[i];
        SCOPED_TRACE(side);
        // The icon directory keeps each side in one byte, where 256 is written as 0.
        EXPECT_EQ(images[i].width, uint8_t(side % 256));
        EXPECT_EQ(images[i].height, uint8_t(side % 256));
        EXPECT_EQ(images[i].bitCount, 32);
        EXPECT_EQ(images[i].planes, 1);
        RgbaImage pixels;
        std::vector<bool> mask;
        if (side == 256) {
            ASSERT_TRUE(IsPng(images[i].data));
            pixels = DecodePng(images[i].data);
        } else {
            ASSERT_FALSE(IsPng(images[i].data));
            EXPECT_EQ(images[i].data.U32(8, "height"), uint32_t(side * 2)) << "colours and mask";
            // Header, colours and mask with nothing after them: for side 16 that is 40 + 1024 + 4
            // * 16 = 1128 bytes.
            EXPECT_EQ(images[i].data.size, 40 + size_t(side) * side * 4 + size_t((side + 31) / 32 * 4) * side);
            DibPixels dib = ReadIconDib(images[i].data);
            pixels = dib.image;
            mask = dib.transparent;
        }
        ASSERT_EQ(std::make_pair(pixels.width, pixels.height), std::make_pair(side, side));
        // All four channels must be zero, so no colour is left behind in the transparent band.
        EXPECT_EQ(PixelOf(pixels, side / 2, 0), (Pixel{0, 0, 0, 0})) << "the band above";
        EXPECT_EQ(PixelOf(pixels, side / 2, side - 1), (Pixel{0, 0, 0, 0})) << "the band below";
        EXPECT_TRUE(Close(PixelOf(pixels, side / 2, side / 2), teal, 1)) << "the picture";
        EXPECT_TRUE(Close(PixelOf(pixels, 0, side / 2), teal, 1)) << "the picture reaches the sides";
        // The mask stays empty for the 256 image, which is a PNG and has none.
        if (!mask.empty()) {
            // Index side / 2 is the middle of row 0, inside the upper band.
            EXPECT_TRUE(mask[size_t(side / 2)]) << "the mask marks the band";
            EXPECT_FALSE(mask[size_t(side / 2) * side + side / 2]) << "the mask leaves the picture";
        }
    }
}

// Downscaling weighs colour by opacity: a transparent pixel's colour never
// bleeds into its opaque neighbours, and fine detail averages out.
TEST(PngArt, DownscalingWeighsColoursByOpacity) {
    // Opaque white and fully transparent red stripes of one pixel.
    Bytes png = EncodePng(Picture(512, 512, [](int x, int) {
        // Halving 512 to 256 merges one white and one red column per pixel. Weighted by opacity
        // the colour stays white and alpha is 255 / 2, about 128; a plain average would pull green
        // and blue down to about 128 as well.
        return x % 2 ? Pixel{255, 0, 0, 0} : Pixel{255, 255, 255, 255};
    }));
    Bytes ico = IconFileFromPng(png, nullptr);
    std::vector<IconImage> images = ReadIconFile(ico);
    // The last image must be the 256 one, the only size stored as a PNG.
    RgbaImage large = DecodePng(images.back().data);
    Pixel p = PixelOf(large, 128, 128);
    EXPECT_TRUE(Close(p, Pixel{255, 255, 255, 128}, 3)) << int(p[0]) << " " << int(p[1]) << " " << int(p[2]) << " "
                                                        << int(p[3]);
}

TEST(PngArt, SmallPictureIsScaledUpWithANote) {
    // The largest value is 47 * 5 = 235, so the gradient never wraps and each pixel differs from
    // its neighbours.
    Bytes png = EncodePng(Picture(48, 48, [](int x, int y) { return Pixel{uint8_t(x * 5), uint8_t(y * 5), 7, 255}; }));
    std::vector<std::string> notes;
    Bytes ico = IconFileFromPng(png, &notes);
    std::vector<IconImage> images = ReadIconFile(ico);
    EXPECT_EQ(images.size(), PNG_ICON_SIDES.size());
    // One note for the whole icon, not one for each size scaled up.
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_NE(notes[0].find("48 pixels"), std::string::npos) << notes[0];
    // At its own size the picture is stored as it is.
    DibPixels same = ReadIconDib(images[3].data);
    // Compared without tolerance: index 3 has to be the 48-pixel size, and its pixels must not
    // have been resampled.
    EXPECT_EQ(same.image.pixels, DecodePng(png).pixels);
}

TEST(PngArt, SameInputGivesTheSameBytes) {
    // Alpha runs from 0 to 598 / 3 = 199, so partly transparent pixels take part in the scaling
    // and blending that must repeat exactly.
    Bytes png = EncodePng(Picture(300, 300, [](int x, int y) {
        return Pixel{uint8_t(x), uint8_t(y), uint8_t(x ^ y), uint8_t((x + y) / 3)};
    }));
    EXPECT_EQ(IconFileFromPng(png, nullptr), IconFileFromPng(png, nullptr));
    EXPECT_EQ(BitmapFileFromPng(png, Rgb{1, 2, 3}), BitmapFileFromPng(png, Rgb{1, 2, 3}));
}

// Each pixel's colour over the background by its opacity, rounded; rows
// bottom-up and padded to four bytes.
TEST(PngArt, SplashIsFlattenedOntoTheBackground) {
    std::vector<Pixel> row0 = {Pixel{255, 0, 0, 255}, Pixel{255, 0, 0, 0}, Pixel{255, 0, 0, 128}};
    std::vector<Pixel> row1 = {Pixel{10, 20, 30, 255}, Pixel{0, 0, 0, 64}, Pixel{255, 255, 255, 1}};
    Bytes png = EncodePng(Picture(3, 2, [&](int x, int y) { return (y == 0 ? row0 : row1)[size_t(x)]; }));
    const Rgb background{0x20, 0x40, 0x60};
    Bytes bmp = BitmapFileFromPng(png, background);

    Bytes dib = BitmapResourceFromFile(bmp);
    DibInfo info = ReadDib(dib);
    EXPECT_EQ(std::make_tuple(info.width, info.height, info.bitCount, info.compression),
              std::make_tuple(3, 2, uint16_t(24), 0u));
    // Three pixels of 3 bytes make 9, padded to 12 per row; two rows follow the 14-byte file
    // header and the 40-byte info header.
    ASSERT_EQ(bmp.size(), 14u + 40 + 2 * 12);
    EXPECT_EQ(ByteView(bmp).U32(10, "offset"), 54u);
    // Adding 127 before dividing rounds to the nearest value. Red 255 at alpha 128 over 0x20 gives
    // (32640 + 4064 + 127) / 255 = 144.
    auto blend = [&](const Pixel &p, int c, uint8_t back) { return uint8_t((p[size_t(c)] * p[3] + back * (255 - p[3]) + 127) / 255); };
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) {
            const Pixel &p = (y == 0 ? row0 : row1)[size_t(x)];
            // With two rows, 1 - y turns the top-down y into the stored row; blue comes first
            // within a pixel.
            const uint8_t *stored = &bmp[54 + size_t(1 - y) * 12 + size_t(x) * 3];
            EXPECT_EQ(stored[2], blend(p, 0, background.r)) << x << "," << y;
            EXPECT_EQ(stored[1], blend(p, 1, background.g)) << x << "," << y;
            EXPECT_EQ(stored[0], blend(p, 2, background.b)) << x << "," << y;
        }
    EXPECT_EQ(bmp[54 + 9], 0) << "row padding";
    // A default Rgb is white. The bytes checked next are the second pixel of the top row, which is
    // stored second: red with alpha 0, so none of the red may show.
    Bytes white = BitmapFileFromPng(png, Rgb{});
    EXPECT_EQ((std::array<uint8_t, 3>{white[54 + 12 + 3], white[54 + 12 + 4], white[54 + 12 + 5]}),
              (std::array<uint8_t, 3>{255, 255, 255})) << "a transparent pixel shows the default white";
}

TEST(PngArt, UnreadablePngsAreRefusedWithTheCause) {
    Bytes good = EncodePng(Picture(4, 4, [](int, int) { return Pixel{1, 2, 3, 4}; }));
    Bytes cut = good;
    cut.resize(good.size() - 20);
    Bytes huge = good;   // IHDR width 9000
    huge[16] = 0, huge[17] = 0, huge[18] = 0x23, huge[19] = 0x28;
    Bytes noImageData(good.begin(), good.begin() + 33);
    struct Case {
        const char *what;
        Bytes png;
        const char *message;
    } cases[] = {
        {"cut short", cut, "the PNG cannot be read"},
        {"header only", noImageData, "the PNG cannot be read"},
        {"too wide", huge, "the picture is 9000x4 pixels"},
        {"not a PNG", Bytes(100, 'x'), "not a PNG file"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        for (const std::function<void()> &convert : std::vector<std::function<void()>>{
                 [&] { IconFileFromPng(c.png, nullptr); }, [&] { BitmapFileFromPng(c.png, Rgb{}); }}) {
            try {
                convert();
                ADD_FAILURE() << "accepted";
            } catch (const FormatError &e) {
                EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
            }
        }
    }
}

TEST(PngArt, ColoursAreWrittenAsHashAndSixHexDigits) {
    EXPECT_EQ(ParseColour("#ffffff"), (Rgb{255, 255, 255}));
    EXPECT_EQ(ParseColour("#0A1b2C"), (Rgb{0x0A, 0x1B, 0x2C}));
    // The short form, a missing hash, surplus digits and colour names are all refused; hex digits
    // may be of either case, as above.
    for (const char *bad : {"ffffff", "#fff", "#fffffff", "#gg0000", "", "white"})
        EXPECT_THROW(ParseColour(bad), FormatError) << bad;
}

TEST(PngArt, ASplashPictureLargerThanAnyScreenIsRefusedFromItsHeader) {
    RgbaImage wide{SPLASH_MAX_SIDE + 1, 2, Bytes(size_t(SPLASH_MAX_SIDE + 1) * 2 * 4, 0x80)};
    std::string message = ErrorOf([&] { BitmapFileFromPng(EncodePng(wide), Rgb{}); });
    EXPECT_NE(message.find("the picture is 4097x2 pixels, larger than any screen"), std::string::npos) << message;
    EXPECT_NE(message.find("would add 1 MB to the launcher"), std::string::npos) << message;
    // The header alone is judged: an 8000x8000 picture whose pixel data is
    // a single pixel is refused for its size, not for its data.
    Bytes huge = EncodePng(RgbaImage{1, 1, Bytes(4, 0)});
    for (int at : {16, 20}) huge[at + 2] = 0x1F, huge[at + 3] = 0x40;   // 8000 wide and high
    message = ErrorOf([&] { BitmapFileFromPng(huge, Rgb{}); });
    EXPECT_NE(message.find("the picture is 8000x8000 pixels, larger than any screen: its splash bitmap would add 184 MB"),
              std::string::npos)
        << message;
    RgbaImage edge{SPLASH_MAX_SIDE, 1, Bytes(size_t(SPLASH_MAX_SIDE) * 4, 0x80)};
    EXPECT_NO_THROW(BitmapFileFromPng(EncodePng(edge), Rgb{}));
}

// A PNG's chunk whose length says 2 GB or more makes stb_image give up
// without a reason: refused with one of its own, never a crash nor the
// reason an earlier PNG left behind.
TEST(PngArt, AChunkLengthOf2GbOrMoreIsRefusedNotACrash) {
    Bytes good = EncodePng(Picture(4, 4, [](int x, int) { return Pixel{uint8_t(x), 2, 3, 255}; }));
    size_t idat = 33;   // after the signature and IHDR
    ASSERT_EQ(std::string(good.begin() + long(idat) + 4, good.begin() + long(idat) + 8), "IDAT");
    auto withLength = [&](size_t chunk, uint32_t length) {
        Bytes png = good;
        for (int i = 0; i < 4; ++i) png[chunk + size_t(i)] = uint8_t(length >> (24 - 8 * i));
        return png;
    };
    struct Case {
        const char *what;
        Bytes png;
        const char *reason;
    } cases[] = {
        {"IHDR of 0x80000000", withLength(8, 0x80000000u), "(bad IHDR len)"},
        {"IDAT of 0x80000000", withLength(idat, 0x80000000u), "(damaged data)"},
        {"IDAT of 0xFFFFFFFF", withLength(idat, 0xFFFFFFFFu), "(damaged data)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        for (const std::function<void()> &convert : std::vector<std::function<void()>>{
                 [&] { IconFileFromPng(c.png, nullptr); }, [&] { BitmapFileFromPng(c.png, Rgb{}); }}) {
            std::string message = ErrorOf(convert);
            EXPECT_EQ(message, std::string("the PNG cannot be read ") + c.reason) << message;
        }
    }
}

// One rule for a splash picture, a .bmp and a PNG alike: over 4,096 pixels
// on a side is refused from the header, before any pixel is read, with the
// size its bitmap would add; however large the header says it is.
TEST(PngArt, ASplashOverTheLimitIsRefusedFromItsHeaderWhateverItsFormat) {
    auto bmp = [](int32_t width, int32_t height, uint16_t bits) {
        Bytes file = {'B', 'M'};
        Append32(file, 0);
        Append32(file, 0);
        Append32(file, 14 + 40 + (bits <= 8 ? 4u << bits : 0u));   // the pixels after the colour table
        Append32(file, 40);
        Append32(file, uint32_t(width));
        Append32(file, uint32_t(height));
        Append16(file, 1);
        Append16(file, bits);
        for (int i = 0; i < 6; ++i) Append32(file, 0);
        file.resize(file.size() + 64, 0x55);   // far fewer pixels than the header says
        return file;
    };
    auto png = [](uint32_t width, uint32_t height) {
        Bytes file = EncodePng(RgbaImage{1, 1, Bytes(4, 0)});
        for (int i = 0; i < 4; ++i) {
            file[16 + size_t(i)] = uint8_t(width >> (24 - 8 * i));
            file[20 + size_t(i)] = uint8_t(height >> (24 - 8 * i));
        }
        return file;
    };
    struct Case {
        const char *what;
        std::function<void()> convert;
        const char *message;
    } cases[] = {
        {"BMP 8000x8000", [&] { BitmapResourceFromFile(bmp(8000, 8000, 24)); },
         "the picture is 8000x8000 pixels, larger than any screen: its splash bitmap would add 184 MB"},
        {"BMP top-down 4097 high", [&] { BitmapResourceFromFile(bmp(2, -4097, 32)); }, "the picture is 2x4097 pixels"},
        {"BMP 100000 wide, 1 bit", [&] { BitmapResourceFromFile(bmp(100000, 1, 1)); }, "the picture is 100000x1 pixels"},
        {"PNG 100000x100000", [&] { BitmapFileFromPng(png(100000, 100000), Rgb{}); },
         "the picture is 100000x100000 pixels, larger than any screen: its splash bitmap would add 28611 MB"},
        {"PNG 4294967295 wide", [&] { BitmapFileFromPng(png(0xFFFFFFFFu, 1), Rgb{}); },
         "the picture is 4294967295x1 pixels"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::string message = ErrorOf(c.convert);
        EXPECT_NE(message.find(c.message), std::string::npos) << message;
        EXPECT_NE(message.find("At most 4096 pixels on a side are taken; scale it down"), std::string::npos) << message;
    }
    // At the limit a .bmp is taken as before (its pixels must be there).
    Bytes edge = bmp(SPLASH_MAX_SIDE, 1, 24);
    edge.resize(54 + size_t(SPLASH_MAX_SIDE) * 3, 0);
    EXPECT_NO_THROW(BitmapResourceFromFile(edge));
}

// A picture over 1,024 pixels is first cut down by a whole factor with a
// plain mean weighed by opacity, so every resize reads the small picture:
// the icon is the one its reduced picture gives.
TEST(PngArt, ALargeIconPictureIsReducedBeforeItIsResized) {
    auto pattern = [](int x, int y) {
        return (x / 3 + y / 5) % 2 ? Pixel{200, 10, 10, 255} : Pixel{0, 255, 0, uint8_t(x % 4 == 0 ? 0 : 90)};
    };
    RgbaImage large = Picture(2048, 1536, pattern);
    RgbaImage reduced = Picture(1024, 768, [&](int x, int y) {
        uint64_t sums[4] = {};
        for (int dy = 0; dy < 2; ++dy)
            for (int dx = 0; dx < 2; ++dx) {
                Pixel p = pattern(2 * x + dx, 2 * y + dy);
                for (int c = 0; c < 3; ++c) sums[c] += uint64_t(p[size_t(c)]) * p[3];
                sums[3] += p[3];
            }
        Pixel out{0, 0, 0, uint8_t((sums[3] + 2) / 4)};
        for (int c = 0; c < 3; ++c) out[size_t(c)] = sums[3] ? uint8_t((sums[c] + sums[3] / 2) / sums[3]) : 0;
        return out;
    });
    EXPECT_EQ(IconFileFromPng(EncodePng(large), nullptr), IconFileFromPng(EncodePng(reduced), nullptr));
}

TEST(PngArt, ATinyIconPictureIsCalledOnePixel) {
    std::vector<std::string> notes;
    IconFileFromPng(EncodePng(RgbaImage{1, 1, Bytes(4, 0xFF)}), &notes);
    ASSERT_FALSE(notes.empty());
    EXPECT_EQ(notes[0].rfind("the picture is 1 pixel on its longer side", 0), 0u) << notes[0];
}

}  // namespace
