// The packager's readers of .ico and .bmp files and of icon group
// resources, and the conversion of PNG art. An icon file that is read must
// give a group that reads back with one entry per image, of that image's
// size and id; a PNG that is taken must give an icon file and a bitmap file
// that read back, and a damaged one must be refused with a reason, never
// crash the decoder (the seeds hold PNGs of every colour type, interlaced
// and not, and an .ico holding a PNG).
#include "tools_fuzz_support.h"

#include "tools/art/bitmap_file.h"
#include "tools/art/icon_file.h"
#include "tools/art/png_art.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace tovemira;
    ByteView file(data, size);
    Refusable([&] {
        std::vector<IconImage> images = ReadIconFile(file);
        Bytes group = BuildIconGroup(images, 1);
        std::vector<IconGroupEntry> entries = ReadIconGroup(group);
        FuzzCheck(entries.size() == images.size(), "one group entry per image");
        for (size_t i = 0; i < entries.size(); i++) {
            FuzzCheck(entries[i].bytes == images[i].data.size, "an entry gives its image's size");
            FuzzCheck(entries[i].id == i + 1, "entries are numbered from the first id");
            FuzzCheck(images[i].data.data >= data && images[i].data.data + images[i].data.size <= data + size,
                      "an image lies inside the file");
        }
    });
    Refusable([&] { ReadIconGroup(file); });
    Refusable([&] {
        Bytes dib = BitmapResourceFromFile(file);
        FuzzCheck(dib.size() < size, "the bitmap resource is no larger than the file without its header");
    });
    Refusable([&] { ReadDib(file); });
    Refusable([&] {
        RgbaImage image = DecodePng(file);
        FuzzCheck(image.width > 0 && image.height > 0 && image.width <= PNG_MAX_SIDE && image.height <= PNG_MAX_SIDE,
                  "a decoded picture is within the bounds");
        FuzzCheck(image.pixels.size() == size_t(image.width) * image.height * 4, "four bytes a pixel");
    });
    Refusable([&] {
        FuzzCheck(ReadIconFile(IconFileFromPng(file, nullptr)).size() == PNG_ICON_SIDES.size(), "every icon size");
        ReadDib(BitmapResourceFromFile(BitmapFileFromPng(file, Rgb{})));
    });
    return 0;
}
