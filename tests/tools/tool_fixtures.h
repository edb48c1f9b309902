// Small, well-formed inputs for the packager's tests, built in memory: a PE
// stub with chosen sections, an icon, a bitmap, a ZIP archive in JAR form,
// version texts, and a scratch directory on disk.
#ifndef TOVEMIRA_TESTS_TOOLS_TOOL_FIXTURES_H
#define TOVEMIRA_TESTS_TOOLS_TOOL_FIXTURES_H

#include "tools/base/bytes.h"
#include "tools/pe/pe_image.h"
#include "tools/pe/version_block.h"

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace fixtures {

using tovemira::Bytes;

struct StubOptions {
    std::vector<std::string> sections = {".text", ".data"};  // each 0x200 raw bytes at 0x1000 steps
    bool pe32Plus = false;
    bool checksum = true;           // store the image's checksum, as the linker does
    uint32_t headerSize = 0x400;    // SizeOfHeaders: room for further section headers
    uint16_t subsystem = tovemira::PE_SUBSYSTEM_GUI;   // or PE_SUBSYSTEM_CONSOLE
};

// A PE image (machine i386, or AMD64 for pe32Plus) of the given subsystem,
// importing ExitProcess from kernel32.dll. A section named ".rsrc" gets the
// resource directory entry and a resource tree holding RCDATA 99 under
// language 1033.
Bytes Stub(const StubOptions &options = {});

// An .ico file with one 32x32 image of 8 bits per pixel (2,216 bytes).
Bytes Icon();

// A .bmp file of width x height pixels, 24 bits per pixel.
Bytes Bitmap(int width, int height);

// A ZIP archive with stored entries; `manifest` becomes META-INF/MANIFEST.MF
// unless empty. Offsets are relative to its first byte.
Bytes Jar(const std::string &manifest = "Manifest-Version: 1.0\r\nMain-Class: app.Main\r\n\r\n");

// That archive with `files` (name, content) after its own entries.
Bytes JarWith(const std::vector<std::pair<std::string, std::string>> &files);

// An archive of just `files` (name, content), stored.
Bytes JarOf(const std::vector<std::pair<std::string, std::string>> &files);

// The same archive as if a tool had moved every offset by `shift` bytes,
// as when offsets are made relative to the start of a larger file.
Bytes JarWithShiftedOffsets(uint32_t shift);

// Every [version] text given, some beyond ASCII.
tovemira::VersionSettings FullVersionSettings();

// A fresh empty directory under the system's temporary directory, removed
// with everything in it when the object goes.
class ScratchDirectory {
public:
    ScratchDirectory();
    ~ScratchDirectory();
    const std::filesystem::path &Path() const { return path_; }
    std::filesystem::path Write(const std::string &name, const Bytes &content) const;
    std::filesystem::path WriteText(const std::string &name, const std::string &content) const;
    // Every file name in the directory.
    std::set<std::string> Names() const;

private:
    std::filesystem::path path_;
};

// The message of what `run` throws, or "(no error)".
std::string ErrorOf(const std::function<void()> &run);

// A test that would hang ends the whole run instead of waiting forever:
// SIGALRM after `seconds`, cancelled when the object goes.
struct Watchdog {
    explicit Watchdog(unsigned seconds);
    ~Watchdog();
};

}  // namespace fixtures

#endif
