// The packager's readers of .ico and .bmp files and of icon group
// resources, and the conversion of PNG art. An icon file that is read must
// give a group that reads back with one entry per image, of that image's
// size and id; a PNG that is taken must give an icon file and a bitmap file
// that read back.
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
        FuzzCheck(ReadIconFile(IconFileFromPng(file, nullptr)).size() == PNG_ICON_SIDES.size(), "every icon size");
        ReadDib(BitmapResourceFromFile(BitmapFileFromPng(file, Rgb{})));
    });
    return 0;
}
