// The packager's reading of a whole launcher file (inspect and check): PE
// headers and sections, the resource tree, the stored properties, the icon
// group, the splash bitmap and the archive behind the image.
#include "tools_fuzz_support.h"

#include "tools/config/property_table.h"
#include "tools/launcher_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    tovemira::ByteView file(data, size);
    Refusable([&] {
        tovemira::LauncherFile launcher = tovemira::ReadLauncherFile(file);
        FuzzCheck(launcher.fileSize == size, "the file size is the input's");
        FuzzCheck(launcher.pe.imageEnd <= size, "the image ends inside the file");
        FuzzCheck(launcher.archiveSize == size - launcher.pe.imageEnd, "the archive is what follows the image");
        for (const auto &[id, property] : launcher.properties) {
            FuzzCheck(tovemira::FindPropertyById(id) != nullptr, "properties are ids of the property table");
            FuzzCheck(property.text.size() <= property.storedSize, "a property's text lies in its data");
        }
        tovemira::CheckLauncherFile(launcher);
    });
    return 0;
}
