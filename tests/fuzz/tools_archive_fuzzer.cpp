// The packager's check of a Java archive (end records, central directory,
// local headers, manifest): it never throws, whatever the bytes, and reading
// the local headers through a reader gives the same report.
#include "tools_fuzz_support.h"

#include "tools/archive/zip_archive.h"

#include <cstring>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace tovemira;
    ArchiveReport report = InspectArchive(ByteView(data, size));
    FuzzCheck(!report.sound || report.isZip, "a sound archive is a ZIP archive");
    FuzzCheck(report.sound || !report.problems.empty(), "an archive that is not sound says why");
    ArchiveReport read = InspectArchive(ByteView(data, size), 0, [&](uint64_t offset, uint8_t *into, size_t count) {
        if (offset > size || count > size - offset) return false;
        if (count) memcpy(into, data + offset, count);
        return true;
    });
    FuzzCheck(read.sound == report.sound && read.problems == report.problems && read.mainClass == report.mainClass,
              "the headers read through a reader give the same report");
    ManifestMainClass(std::string_view(reinterpret_cast<const char *>(data), size));
    return 0;
}
