// The packager's check of a Java archive (end records, central directory,
// local headers, manifest): it never throws, whatever the bytes.
#include "tools_fuzz_support.h"

#include "zip_archive.h"

#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace tovemira;
    ArchiveReport report = InspectArchive(ByteView(data, size));
    FuzzCheck(!report.sound || report.isZip, "a sound archive is a ZIP archive");
    FuzzCheck(report.sound || !report.problems.empty(), "an archive that is not sound says why");
    ManifestMainClass(std::string_view(reinterpret_cast<const char *>(data), size));
    return 0;
}
