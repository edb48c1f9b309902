#include "tools/art/png_art.h"

#include "tools/art/bitmap_file.h"

#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <memory>

// The stb libraries, compiled here once, private to this file: only PNG is
// decoded, nothing touches files, and PNG output is compressed by zlib.
namespace {
// Declared ahead because the stb_image_write code included below calls it through a macro.
unsigned char *CompressForPng(unsigned char *data, int size, int *outSize, int quality);
}  // namespace

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#pragma GCC diagnostic ignored "-Wtype-limits"
// stb_image copies zero bytes to a null buffer for some empty chunks;
// memcpy's contract forbids a null pointer even then, so its copies go
// through one that allows it.
static void *StbCopy(void *to, const void *from, size_t size) { return size ? memcpy(to, from, size) : to; }
// Defined after StbCopy, whose own body must still reach the real memcpy, and undefined again
// right after stb_image.h.
#define memcpy StbCopy
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#include "stb_image.h"
#undef memcpy
#define STB_IMAGE_RESIZE_STATIC
#define STB_IMAGE_RESIZE_IMPLEMENTATION
#include "stb_image_resize.h"
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#define STBIW_ZLIB_COMPRESS CompressForPng
#include "stb_image_write.h"
#pragma GCC diagnostic pop

namespace {

// zlib at its best compression, in memory that stb frees with free().
unsigned char *CompressForPng(unsigned char *data, int size, int *outSize, int) {
    // compressBound is the worst case for this input size, so the buffer cannot prove too small.
    // compress2 takes the capacity in `bound` and leaves the actual length there.
    uLongf bound = compressBound(uLong(size));
    auto *out = static_cast<unsigned char *>(std::malloc(bound));
    // A null result makes stbi_write_png_to_mem return null too, which EncodePng turns into a
    // FormatError.
    if (!out) return nullptr;
    if (compress2(out, &bound, data, uLong(size), Z_BEST_COMPRESSION) != Z_OK) {
        std::free(out);
        return nullptr;
    }
    *outSize = int(bound);
    return out;
}

}  // namespace

namespace tovemira {

namespace {

const int32_t PIXELS_PER_METRE_72_DPI = 2835;

// stb allocates with malloc by default, so a unique_ptr owning its buffers must release them with
// free, not delete.
struct StbFree {
    void operator()(void *p) const { std::free(p); }
};

// The BITMAPINFOHEADER of an uncompressed DIB.
void AppendDibHeader(Bytes &out, int32_t width, int32_t height, uint16_t bits, uint32_t imageSize, int32_t density) {
    Append32(out, DIB_HEADER_SIZE);
    Append32(out, uint32_t(width));
    Append32(out, uint32_t(height));
    Append16(out, 1);
    Append16(out, bits);
    Append32(out, 0);  // BI_RGB
    Append32(out, imageSize);
    Append32(out, uint32_t(density));
    Append32(out, uint32_t(density));
    Append32(out, 0);
    Append32(out, 0);
}

// Bytes of one row of `width` pixels of `bits` each, padded to 4 bytes.
uint32_t RowBytes(int width, int bits) { return uint32_t((width * bits + 31) / 32 * 4); }

// The picture centred on a transparent square whose side is its longer side.
RgbaImage Squared(const RgbaImage &image) {
    int side = std::max(image.width, image.height);
    if (side == image.width && side == image.height) return image;
    RgbaImage square{side, side, Bytes(size_t(side) * side * 4, 0)};
    // Odd differences round down: a 5x2 picture gets top = 3 / 2 = 1, so one empty row above and
    // two below.
    int left = (side - image.width) / 2, top = (side - image.height) / 2;
    for (int y = 0; y < image.height; ++y)
        std::memcpy(&square.pixels[(size_t(y + top) * side + left) * 4], &image.pixels[size_t(y) * image.width * 4],
                    size_t(image.width) * 4);
    return square;
}

// The square picture at `side` pixels; fully transparent pixels become 0.
RgbaImage Resized(const RgbaImage &square, int side) {
    RgbaImage out{side, side, Bytes(size_t(side) * side * 4)};
    // At equal size the filter is skipped and the pixels stay exact. Otherwise the zero strides
    // mean packed rows, 4 and 3 name four channels with alpha last, and flags of 0 say the colours
    // are not premultiplied.
    if (side == square.width) {
        out.pixels = square.pixels;
    } else if (!stbir_resize_uint8_srgb(square.pixels.data(), square.width, square.height, 0, out.pixels.data(), side,
                                        side, 0, 4, 3, 0)) {
        throw FormatError("the picture cannot be resized");
    }
    // These are the pixels IconDib marks in its mask. Where an icon is drawn by mask and XOR, a
    // colour other than 0 there would alter the background.
    for (size_t i = 0; i < out.pixels.size(); i += 4)
        if (out.pixels[i + 3] == 0) std::memset(&out.pixels[i], 0, 4);
    return out;
}

// An icon image as a DIB: the header (twice the height: colours and mask),
// BGRA rows bottom-up, then the 1-bit mask that marks transparent pixels.
Bytes IconDib(const RgbaImage &image) {
    // Only the width is read, so the image must be square, as Resized makes it.
    int side = image.width;
    // Mask rows are padded to 4 bytes: 48 pixels need 6 bytes, but (48 + 31) / 32 * 4 gives 8.
    uint32_t maskRow = RowBytes(side, 1);
    Bytes out;
    // For side 16 the height field is 32 and the image size 16 * 16 * 4 + 4 * 16 = 1088 bytes.
    AppendDibHeader(out, side, side * 2, 32, uint32_t(side) * side * 4 + maskRow * side, 0);
    for (int y = side - 1; y >= 0; --y)
        for (int x = 0; x < side; ++x) {
            const uint8_t *p = &image.pixels[(size_t(y) * side + x) * 4];
            out.insert(out.end(), {p[2], p[1], p[0], p[3]});
        }
    // A second pass, since the mask follows all colour rows. The leftmost pixel is the highest
    // bit: x = 10 sets 0x20 in byte 1. Partly transparent pixels stay unmarked and rely on their
    // alpha.
    for (int y = side - 1; y >= 0; --y) {
        Bytes row(maskRow, 0);
        for (int x = 0; x < side; ++x)
            if (image.pixels[(size_t(y) * side + x) * 4 + 3] == 0) row[size_t(x / 8)] |= uint8_t(0x80 >> (x % 8));
        AppendBytes(out, row);
    }
    return out;
}

// The picture's size from the PNG's first chunk, IHDR, before anything is
// decoded; false when the file does not start with one.
bool PngHeaderSize(ByteView file, uint32_t *width, uint32_t *height) {
    if (!IsPng(file) || !file.Has(8, 16) || std::memcmp(file.data + 12, "IHDR", 4) != 0) return false;
    auto big = [&](size_t at) {
        return uint32_t(file.data[at]) << 24 | uint32_t(file.data[at + 1]) << 16 | uint32_t(file.data[at + 2]) << 8 |
               uint32_t(file.data[at + 3]);
    };
    *width = big(16);
    *height = big(20);
    return true;
}

// Throws FormatError naming the picture's size when its header gives it
// more than `most` pixels on a side.
void RefuseLargerThan(ByteView file, uint32_t most) {
    uint32_t width = 0, height = 0;
    if (PngHeaderSize(file, &width, &height) && (width > most || height > most))
        throw FormatError("the picture is " + std::to_string(width) + "x" + std::to_string(height) + " pixels; at most " +
                          std::to_string(most) + " on a side are taken");
}

// The pixels of a PNG as stb_image decoded them: RGBA rows, top down.
struct DecodedPng {
    std::unique_ptr<stbi_uc, StbFree> pixels;
    int width = 0, height = 0;
};

DecodedPng DecodeToRgba(ByteView file) {
    if (!IsPng(file)) throw FormatError("not a PNG file");
    if (file.size > size_t(INT32_MAX)) throw FormatError("the PNG file is too large");
    RefuseLargerThan(file, PNG_MAX_SIDE);
    DecodedPng decoded;
    int channels = 0;
    // stb_image gives up on some damage (a chunk length of 2 GB or more)
    // without saying why, and keeps an earlier failure's reason otherwise.
    stbi__g_failure_reason = nullptr;
    decoded.pixels.reset(stbi_load_from_memory(static_cast<const stbi_uc *>(file.data), int(file.size), &decoded.width,
                                               &decoded.height, &channels, 4));
    if (!decoded.pixels) {
        const char *why = stbi_failure_reason();
        throw FormatError(std::string("the PNG cannot be read (") + (why ? why : "damaged data") + ")");
    }
    return decoded;
}

// The picture cut down by a whole factor so that its longer side is at
// most `most` pixels: each pixel the mean of a square of them, colours
// weighed by opacity. A picture that fits is copied as it is.
RgbaImage Reduced(const DecodedPng &picture, int most) {
    int longer = std::max(picture.width, picture.height);
    int factor = longer <= most ? 1 : (longer + most - 1) / most;
    if (factor <= 1) {
        const stbi_uc *p = picture.pixels.get();
        return RgbaImage{picture.width, picture.height, Bytes(p, p + size_t(picture.width) * picture.height * 4)};
    }
    RgbaImage out{(picture.width + factor - 1) / factor, (picture.height + factor - 1) / factor, {}};
    out.pixels.resize(size_t(out.width) * out.height * 4);
    std::vector<uint64_t> sums(size_t(out.width) * 5);   // r*a, g*a, b*a, a, pixels
    for (int oy = 0; oy < out.height; ++oy) {
        std::fill(sums.begin(), sums.end(), 0);
        for (int y = oy * factor; y < std::min(picture.height, (oy + 1) * factor); ++y) {
            const stbi_uc *row = picture.pixels.get() + size_t(y) * picture.width * 4;
            for (int x = 0; x < picture.width; ++x) {
                const stbi_uc *p = row + size_t(x) * 4;
                uint64_t *sum = &sums[size_t(x / factor) * 5];
                for (int c = 0; c < 3; ++c) sum[c] += uint64_t(p[c]) * p[3];
                sum[3] += p[3];
                sum[4] += 1;
            }
        }
        for (int ox = 0; ox < out.width; ++ox) {
            const uint64_t *sum = &sums[size_t(ox) * 5];
            uint8_t *q = &out.pixels[(size_t(oy) * out.width + ox) * 4];
            for (int c = 0; c < 3; ++c) q[c] = sum[3] ? uint8_t((sum[c] + sum[3] / 2) / sum[3]) : 0;
            q[3] = uint8_t((sum[3] + sum[4] / 2) / sum[4]);
        }
    }
    return out;
}

}  // namespace

RgbaImage DecodePng(ByteView file) { return Reduced(DecodeToRgba(file), INT32_MAX); }

Bytes EncodePng(const RgbaImage &image) {
    int size = 0;
    std::unique_ptr<unsigned char, StbFree> png(
        stbi_write_png_to_mem(image.pixels.data(), image.width * 4, image.width, image.height, 4, &size));
    if (!png) throw FormatError("the picture cannot be encoded as PNG");
    return Bytes(png.get(), png.get() + size);
}

Bytes IconFileFromPng(ByteView png, std::vector<std::string> *notes) {
    // A large picture is first cut down to a few times the largest side by
    // a plain mean: each resize then reads that, not every pixel given
    // (an 8192x8192 picture: 1.4 s instead of 11; decoding it still takes
    // two buffers of its size, 512 MB at PNG_MAX_SIDE).
    RgbaImage square = Squared(Reduced(DecodeToRgba(png), PNG_ICON_SOURCE_MAX));
    int largest = PNG_ICON_SIDES.back();
    if (square.width < largest && notes)
        notes->push_back("the picture is " + std::to_string(square.width) + (square.width == 1 ? " pixel" : " pixels") +
                         " on its longer side; the icon's " +
                         "larger images are scaled up from it (give a " + std::to_string(largest) + "x" +
                         std::to_string(largest) + " PNG for sharp large icons)");
    std::vector<Bytes> images;
    for (int side : PNG_ICON_SIDES) {
        RgbaImage resized = Resized(square, side);
        images.push_back(side == largest ? EncodePng(resized) : IconDib(resized));
    }
    Bytes out;
    AppendIconHeader(out, images.size());
    uint32_t offset = uint32_t(ICON_DIR_SIZE + ICON_FILE_ENTRY_SIZE * images.size());
    for (size_t i = 0; i < images.size(); ++i) {
        uint8_t side = uint8_t(PNG_ICON_SIDES[i] % 256);  // 0 stands for 256
        out.insert(out.end(), {side, side, 0, 0});
        Append16(out, 1);
        Append16(out, 32);
        Append32(out, uint32_t(images[i].size()));
        Append32(out, offset);
        offset += uint32_t(images[i].size());
    }
    for (const Bytes &image : images) AppendBytes(out, image);
    return out;
}

Bytes BitmapFileFromPng(ByteView png, Rgb background) {
    uint32_t width = 0, height = 0;
    if (PngHeaderSize(png, &width, &height))   // before anything is decoded
        CheckSplashSize(width, height, (uint64_t(width) * 24 + 31) / 32 * 4 * height);
    RgbaImage image = DecodePng(png);
    uint32_t row = RowBytes(image.width, 24);
    uint32_t pixelBytes = row * uint32_t(image.height);
    Bytes out = {'B', 'M'};
    Append32(out, BMP_FILE_HEADER_SIZE + DIB_HEADER_SIZE + pixelBytes);
    Append32(out, 0);
    Append32(out, BMP_FILE_HEADER_SIZE + DIB_HEADER_SIZE);
    AppendDibHeader(out, image.width, image.height, 24, pixelBytes, PIXELS_PER_METRE_72_DPI);
    const uint8_t back[3] = {background.b, background.g, background.r};
    for (int y = image.height - 1; y >= 0; --y) {
        size_t start = out.size();
        for (int x = 0; x < image.width; ++x) {
            const uint8_t *p = &image.pixels[(size_t(y) * image.width + x) * 4];
            const uint8_t colour[3] = {p[2], p[1], p[0]};
            for (int c = 0; c < 3; ++c)
                out.push_back(uint8_t((colour[c] * p[3] + back[c] * (255 - p[3]) + 127) / 255));
        }
        out.resize(start + row, 0);
    }
    return out;
}

Rgb ParseColour(std::string_view text) {
    auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    bool ok = text.size() == 7 && text[0] == '#';
    // Every digit is checked here because `byte` below does not test for the -1 that `hex` returns
    // on other characters.
    for (size_t i = 1; ok && i < text.size(); ++i) ok = hex(text[i]) >= 0;
    if (!ok) throw FormatError("must be a colour written #rrggbb, e.g. \"#ffffff\"");
    auto byte = [&](size_t i) { return uint8_t(hex(text[i]) * 16 + hex(text[i + 1])); };
    // Each index is the first digit of a pair: "#1a2B3c" gives 26, 43, 60.
    return Rgb{byte(1), byte(3), byte(5)};
}

}  // namespace tovemira
