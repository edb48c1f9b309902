// Building a finished launcher: the stub's image with a new resource section
// (icons, bitmap, launch properties) and the archive appended unchanged.
#ifndef TOVEMIRA_TOOLS_WRAP_H
#define TOVEMIRA_TOOLS_WRAP_H

#include "tools/base/bytes.h"
#include "tools/base/file_io.h"
#include "tools/config/wrap_config.h"

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tovemira {

// What goes into the resource section, already read from its files.
struct LauncherContent {
    std::vector<uint8_t> iconFile;                // empty: no icon
    std::vector<uint8_t> bitmapFile;              // empty: no bitmap
    std::map<uint16_t, std::string> properties;   // id -> stored text, without the NUL
    Bytes versionBlock;                           // empty: no version block
    bool manifest = false;                        // store the default manifest
    std::map<uint16_t, std::string> messages;     // id -> stored bytes, the zero unit included
    uint64_t imageEndAlignment = 0;               // the image ends on a multiple of this; 0: of the file alignment
};

// The image part of a launcher: `stub` with a resource section holding the
// icon images as icon resources 1..n, icon group 1, bitmap 1, RCDATA
// resources for the properties and the messages, version 1 and manifest 1, all under
// language 1024. Throws FormatError
// prefixed with which input is at fault ("stub: ...", "icon: ...").
Bytes BuildLauncherImage(ByteView stub, const LauncherContent &content, std::vector<std::string> *notes);

struct WrapResult {
    std::filesystem::path output;
    uint64_t imageSize = 0;
    uint64_t archiveSize = 0;
    std::vector<std::string> warnings;
};

// Reads every file the config names (a PNG icon or splash image is
// converted), builds the launcher and writes it to
// `output` all at once. `stub` is the stub file to use. Throws FormatError
// or FileError with a message naming the file at fault; nothing is written
// then, and no input is ever overwritten.
// `progress`, when given, follows the writing of the output.
WrapResult WrapLauncher(const WrapConfig &config, const std::filesystem::path &stub,
                        const std::filesystem::path &output, const WriteProgress &progress = nullptr);

// Throws FileError when `output` names one of the inputs: the stub, the
// jar, the icon, the splash image or the config.
void RefuseOverwritingInputs(const WrapConfig &config, const std::filesystem::path &stub,
                             const std::filesystem::path &output);

// Where the stub is: `flag` when given, else the config's `stub` (relative
// to the config's directory; a bare name not found there is taken from
// `toolDirectory`), else tovemira-launcher.exe in `toolDirectory`. With
// console = true the default is tovemira-launcher-console.exe, and a
// config's stub named tovemira-launcher.exe or tovemira-launcher-x64.exe
// is taken as tovemira-launcher-console.exe or
// tovemira-launcher-console-x64.exe in the same place; `flag` is taken as
// it is.
std::filesystem::path ResolveStub(const WrapConfig &config, const std::optional<std::string> &flag,
                                  const std::filesystem::path &toolDirectory);

// The directories a stub given by a bare name (or none) is looked for in, in
// order: the tool's own directory, share/tovemira beside the tool's bin/ (an
// installed tool), and `buildDist`, the build's distribution directory, when
// not empty (a tool run inside its build tree).
std::vector<std::filesystem::path> StubDirectories(const std::filesystem::path &toolDirectory,
                                                   const std::filesystem::path &buildDist);

// As above, with the tool's directory replaced by `directories`: a bare name
// is taken from the first of them that holds it, else from the first.
std::filesystem::path ResolveStub(const WrapConfig &config, const std::optional<std::string> &flag,
                                  const std::vector<std::filesystem::path> &directories);

// Where the launcher goes: `flag` when given, else the config's output,
// else the jar's path with the extension .exe.
std::filesystem::path ResolveOutput(const WrapConfig &config, const std::optional<std::string> &flag);

}  // namespace tovemira

#endif
