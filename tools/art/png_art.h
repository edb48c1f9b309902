// Art given as PNG: an icon group built from one picture, and a splash
// bitmap with its transparency flattened onto a background colour. Decoding,
// resizing and encoding use the stb libraries (Debian's libstb-dev); the
// results depend on the input bytes alone, so a wrap is reproducible.
#ifndef TOVEMIRA_TOOLS_PNG_ART_H
#define TOVEMIRA_TOOLS_PNG_ART_H

#include "tools/art/icon_file.h"
#include "tools/base/bytes.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace tovemira {

// The sides of the icon images built from a PNG, smallest first. The
// largest is stored PNG-compressed, the others as 32-bit DIBs with a mask.
const std::array<int, 6> PNG_ICON_SIDES = {16, 24, 32, 48, 64, 256};

// The most pixels a PNG given as art may have on a side.
const int PNG_MAX_SIDE = 8192;

// An icon's picture with more pixels on its longer side is first reduced
// by a whole factor to at most this many (4 times the largest icon side).
const int PNG_ICON_SOURCE_MAX = 1024;

struct Rgb {
    uint8_t r = 255, g = 255, b = 255;
    bool operator==(const Rgb &o) const { return r == o.r && g == o.g && b == o.b; }
};

// Pixels as 8-bit RGBA, rows top down, no padding.
struct RgbaImage {
    int width = 0;
    int height = 0;
    Bytes pixels;
};

// The picture of a PNG file as RGBA. Throws FormatError when the file is
// not a PNG that can be read, or larger than PNG_MAX_SIDE on a side.
RgbaImage DecodePng(ByteView file);

// The picture as a PNG file of 8-bit RGBA, compressed with zlib at its
// highest level.
Bytes EncodePng(const RgbaImage &image);

// An .ico file holding the picture at every side of PNG_ICON_SIDES: the
// picture centred on a transparent square, resized with a filter that
// weighs colours by their opacity. `notes` gets a line when the picture is
// smaller than the largest side (it is then scaled up). Throws FormatError
// as DecodePng does.
Bytes IconFileFromPng(ByteView png, std::vector<std::string> *notes);

// A .bmp file of 24 bits per pixel, bottom-up, with the PNG's picture
// blended over `background` by its opacity. Throws FormatError as
// DecodePng does, and for a picture over SPLASH_MAX_SIDE on a side (told
// from its header, with the size its bitmap would have).
Bytes BitmapFileFromPng(ByteView png, Rgb background);

// "#rrggbb" (upper or lower case). Throws FormatError for any other text.
Rgb ParseColour(std::string_view text);

}  // namespace tovemira

#endif
