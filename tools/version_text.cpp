/*
 * Checksums the stub's bytes and reads its PE header on each call. A stub that cannot be read
 * (FileError) or is no PE image (FormatError) only changes the wording of the second line.
 */
#include "tools/version_text.h"

#include "tools/base/file_io.h"
#include "tools/pe/pe_image.h"

#include <zlib.h>

#include <cstdio>

namespace tovemira {

std::string VersionText(const std::string &version, const std::filesystem::path &stub) {
    std::string text = "tovemira " + version + "\n";
    try {
        FileContent content(stub);
        ByteView bytes = content.View();
        uLong crc = crc32(0L, bytes.data, uInt(bytes.size));
        std::string machine;
        try {
            machine = ReadPeImage(bytes).pe32Plus ? "x86-64, " : "i386, ";
        } catch (const FormatError &) {
            machine = "not a Windows executable, ";
        }
        char crcText[16];
        // The padding keeps leading zeros, so 0x1a2b prints as 00001a2b; eight digits and the NUL
        // fit in crcText.
        snprintf(crcText, sizeof crcText, "%08lx", crc);
        text += "stub: " + PathText(stub) + " (" + machine + std::to_string(bytes.size) + " bytes, CRC-32 " + crcText + ")\n";
    } catch (const FileError &) {
        text += "stub: none found (looked for " + PathText(stub) + ")\n";
    }
    return text;
}

}  // namespace tovemira
