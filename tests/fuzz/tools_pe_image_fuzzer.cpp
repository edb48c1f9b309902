// The packager's PE reader and its rewriting of a stub with a new resource
// section: whatever headers the stub has, the copy either is refused or
// reads back as an image whose last section holds the resources.
#include "tools_fuzz_support.h"

#include "tools/pe/pe_image.h"
#include "tools/pe/resource_tree.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace tovemira;
    ByteView file(data, size);
    Refusable([&] {
        PeImage pe = ReadPeImage(file);
        FuzzCheck(pe.imageEnd <= size, "the image ends inside the file");
        ResourceSectionIndex(pe);
        ImageFaults(pe);
        RewriteLimits(pe);
        uint32_t rva = ResourceSectionRva(pe);
        ResourceEntry property{RT_RCDATA_ID, 2, LANGUAGE_NEUTRAL_DEFAULT, Bytes{'1', '.', '4', '.', '2', 0}};
        Bytes resources = BuildResourceSection({property}, rva);
        std::vector<std::string> notes;
        Bytes image = ImageWithResources(file, pe, resources, &notes);
        PeImage written = ReadPeImage(image);
        FuzzCheck(!written.sections.empty(), "the copy has sections");
        const PeSection &last = written.sections.back();
        FuzzCheck(last.virtualAddress == rva, "the resources are the last section, at their address");
        FuzzCheck(written.imageEnd == image.size(), "the copy ends where its last section ends");
    });
    return 0;
}
