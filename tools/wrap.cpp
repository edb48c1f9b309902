#include "tools/wrap.h"

#include "tools/archive/zip_archive.h"
#include "tools/art/bitmap_file.h"
#include "tools/art/icon_file.h"
#include "tools/art/png_art.h"
#include "tools/base/file_io.h"
#include "tools/config/launch_rules.h"
#include "tools/config/property_table.h"
#include "tools/pe/manifest.h"
#include "tools/pe/pe_image.h"
#include "tools/pe/resource_tree.h"

namespace tovemira {

namespace fs = std::filesystem;

namespace {

const char *DEFAULT_STUB = "tovemira-launcher.exe";
const char *X64_STUB = "tovemira-launcher-x64.exe";
const char *CONSOLE_STUB = "tovemira-launcher-console.exe";
const char *CONSOLE_X64_STUB = "tovemira-launcher-console-x64.exe";

// The stub the config names (or the default); with console = true, one of
// the two GUI stubs named so is taken in its console twin.
fs::path NamedStub(const WrapConfig &config) {
    fs::path named = fs::u8path(config.stub.value_or(DEFAULT_STUB));
    if (config.console && named.filename() == DEFAULT_STUB) named.replace_filename(CONSOLE_STUB);
    if (config.console && named.filename() == X64_STUB) named.replace_filename(CONSOLE_X64_STUB);
    return named;
}

// Runs `step`, prefixing any FormatError with `what`.
template <typename F>
auto Blame(const std::string &what, F step) -> decltype(step()) {
    try {
        return step();
    } catch (const FormatError &e) {
        throw FormatError(what + ": " + e.what());
    }
}

}  // namespace

namespace {

// One note naming the stub's own resources, which the new resource section
// replaces.
void NoteReplacedResources(ByteView stub, const PeImage &pe, std::vector<std::string> *notes) {
    int index = ResourceDirectorySection(pe);
    if (index < 0 || !notes) return;
    const PeSection &s = pe.sections[size_t(index)];
    std::string list;
    try {
        for (const FoundResource &r :
             ReadResourceTree(stub.Sub(s.rawPointer, s.rawSize, "the stub's resources"), s.virtualAddress,
                              pe.directories[PE_DIRECTORY_RESOURCE].address))
            list += (list.empty() ? "" : ", ") + ResourceTypeName(r.type) + " " +
                    (r.name.isName ? "\"" + r.name.name + "\"" : std::to_string(r.name.id)) + " (language " +
                    std::to_string(r.language.id) + ")";
    } catch (const FormatError &) {
        list = "an unreadable resource tree";
    }
    if (!list.empty()) notes->push_back("the stub's own resources are not kept: " + list);
}

}  // namespace

Bytes BuildLauncherImage(ByteView stub, const LauncherContent &content, std::vector<std::string> *notes) {
    PeImage pe = Blame("stub", [&] { return ReadPeImage(stub); });
    std::vector<std::string> faults = ImageFaults(pe);
    for (std::string &limit : RewriteLimits(pe)) faults.push_back(std::move(limit));
    if (!faults.empty()) throw FormatError("stub: " + faults.front());
    NoteReplacedResources(stub, pe, notes);
    std::vector<ResourceEntry> entries;
    if (!content.iconFile.empty()) {
        std::vector<IconImage> images = Blame("icon", [&] { return ReadIconFile(content.iconFile); });
        for (size_t i = 0; i < images.size(); ++i)
            entries.push_back({RT_ICON_ID, uint16_t(i + 1), LANGUAGE_NEUTRAL_DEFAULT,
                               Bytes(images[i].data.data, images[i].data.data + images[i].data.size)});
        entries.push_back({RT_GROUP_ICON_ID, 1, LANGUAGE_NEUTRAL_DEFAULT, BuildIconGroup(images, 1)});
    }
    if (!content.bitmapFile.empty()) {
        Bytes dib = Blame("splash image", [&] { return BitmapResourceFromFile(content.bitmapFile); });
        entries.push_back({RT_BITMAP_ID, 1, LANGUAGE_NEUTRAL_DEFAULT, dib});
    }
    for (const auto &[id, text] : content.properties) {
        Bytes data(text.begin(), text.end());
        data.push_back(0);
        entries.push_back({RT_RCDATA_ID, id, LANGUAGE_NEUTRAL_DEFAULT, data});
    }
    if (!content.versionBlock.empty())
        entries.push_back({RT_VERSION_ID, 1, LANGUAGE_NEUTRAL_DEFAULT, content.versionBlock});
    if (content.manifest) {
        ManifestFeatures features;
        features.utf8CodePage = content.properties.count(PROP_UNICODE) != 0;
        const std::string manifest = ApplicationManifest(features);
        entries.push_back({RT_MANIFEST_ID, 1, LANGUAGE_NEUTRAL_DEFAULT, Bytes(manifest.begin(), manifest.end())});
    }
    for (const auto &[id, bytes] : content.messages)
        entries.push_back({RT_RCDATA_ID, id, LANGUAGE_NEUTRAL_DEFAULT, Bytes(bytes.begin(), bytes.end())});
    return Blame("stub", [&] {
        uint32_t rva = ResourceSectionRva(pe);
        Bytes section = BuildResourceSection(entries, rva);
        return ImageWithResources(stub, pe, section, notes, content.imageEndAlignment);
    });
}

fs::path ResolveStub(const WrapConfig &config, const std::optional<std::string> &flag, const fs::path &toolDirectory) {
    return ResolveStub(config, flag, std::vector<fs::path>{toolDirectory});
}

std::vector<fs::path> StubDirectories(const fs::path &toolDirectory, const fs::path &buildDist) {
    std::vector<fs::path> directories = {toolDirectory, toolDirectory.parent_path() / "share" / "tovemira"};
    if (!buildDist.empty()) directories.push_back(buildDist);
    return directories;
}

fs::path ResolveStub(const WrapConfig &config, const std::optional<std::string> &flag,
                     const std::vector<fs::path> &directories) {
    if (flag) return fs::u8path(*flag);
    fs::path named = NamedStub(config);
    std::error_code ec;
    if (config.stub) {
        fs::path beside = config.directory / named;
        if (named.has_parent_path() || named.is_absolute() || fs::exists(beside, ec)) return beside;
    }
    for (const fs::path &directory : directories)
        if (fs::exists(directory / named, ec)) return directory / named;
    return directories.front() / named;
}

fs::path ResolveOutput(const WrapConfig &config, const std::optional<std::string> &flag) {
    if (flag) return fs::u8path(*flag);
    if (config.output) return *config.output;
    fs::path out = config.jar;
    out.replace_extension(".exe");
    return out;
}

namespace {

// What each input is called in messages and what to do when it is at fault.
struct InputRole {
    const char *what;
    const char *fix;
};
const InputRole STUB = {"stub", "Give a launcher stub (tovemira-launcher.exe) with --stub or stub = in the config"};
const InputRole JAR = {"jar", "Give the application's JAR, as a build tool wrote it, with --jar or jar = in the config"};
const InputRole ICON = {"icon", "Give an .ico or .png file as icon = in the config"};
const InputRole SPLASH = {"splash image", "Give a .bmp or .png file Windows can load as image = under [splash]"};

// A file's message with the fix for its role appended.
std::string WithFix(const std::string &message, const InputRole &role) { return message + ". " + role.fix; }

// Throws FileError naming a missing input by its role.
void RequireInput(const fs::path &path, const InputRole &role) {
    std::error_code ec;
#if defined(_WIN32)
    if (!WindowsDeviceName(path).empty())   // which no file is: read it for the message
        ReadWholeFile(path);
#endif
    if (!fs::exists(path, ec))
        throw FileError(WithFix(PathText(path) + ": the " + role.what + " does not exist", role));
}

// The whole input file; a missing one is named by its role.
Bytes ReadInput(const fs::path &path, const InputRole &role) {
    RequireInput(path, role);
    Bytes data = ReadWholeFile(path, ART_INPUT_LIMIT, role.what);
    if (data.empty()) throw FormatError(WithFix(PathText(path) + ": the " + role.what + " file is empty", role));
    return data;
}

// What `convert` makes of the PNG at `path`; a FormatError names the file
// and the fix for its role.
template <typename F>
Bytes FromPng(const fs::path &path, const InputRole &role, F convert) {
    try {
        return convert();
    } catch (const FormatError &e) {
        throw FormatError(WithFix(PathText(path) + ": " + e.what(), role));
    }
}

// The image with every FormatError blamed on the input at fault.
Bytes BuildImageBlamed(ByteView stub, const LauncherContent &content, const WrapConfig &config,
                       const fs::path &stubPath, std::vector<std::string> *notes) {
    try {
        return BuildLauncherImage(stub, content, notes);
    } catch (const FormatError &e) {
        std::string message = e.what();
        const InputRole *role = &STUB;
        fs::path culprit = stubPath;
        if (message.rfind("icon:", 0) == 0) role = &ICON, culprit = *config.icon;
        if (message.rfind("splash image:", 0) == 0) role = &SPLASH, culprit = *config.bitmap;
        throw FormatError(WithFix(PathText(culprit) + ": " + message.substr(message.find(": ") + 2), *role));
    }
}

// A large archive starts on a 64 KiB boundary of the output, the image's
// resource section taking the zeros. Its pages then line up with those of
// the JAR: on ext4 the kernel copies a 50 MB archive in three quarters of
// the time, and a file system that shares blocks between files (XFS, Btrfs)
// shares them instead of copying (0.3 ms instead of 14 on XFS). The padding
// is under 64 KiB: at most 1.6 % of the smallest archive it is given to.
const uint64_t ARCHIVE_ALIGNMENT = 64 << 10;
const uint64_t ALIGNED_ARCHIVE_MIN = 4 << 20;

// The archive as it goes behind an image of `imageSize` bytes: unchanged,
// except that a ZIP64 locator's offset of the ZIP64 end record is moved by
// the image's size (Java reads that one from the file's first byte).
std::vector<OutputPart> ArchiveParts(const FileContent &jar, const ArchiveReport &archive, uint64_t imageSize,
                                     Bytes *patch) {
    ByteView all = jar.View();
    if (!archive.zip64LocatorField) return {OutputPart(all, &jar)};
    size_t field = size_t(*archive.zip64LocatorField);
    uint64_t moved = archive.zip64End + imageSize;
    patch->clear();
    for (int i = 0; i < 8; ++i) patch->push_back(uint8_t(moved >> (8 * i)));
    return {OutputPart(ByteView(all.data, field), &jar), OutputPart(*patch),
            OutputPart(ByteView(all.data + field + 8, all.size - field - 8), &jar)};
}

// 1 when the stub is a console program; a stub that is no sound image
// counts as none (BuildLauncherImage names its fault).
bool ConsoleStub(ByteView stub) {
    try {
        return ReadPeImage(stub).subsystem == PE_SUBSYSTEM_CONSOLE;
    } catch (const FormatError &) {
        return false;
    }
}

// The rules `check` applies, applied before anything is written: problems
// refuse the wrap (naming the config), warnings are kept for printing. The
// launcher is a console one when its stub is.
void ApplyLaunchRules(const WrapConfig &config, ByteView stub, const fs::path &stubPath,
                      std::vector<std::string> *warnings) {
    LaunchSettings settings;
    settings.properties = config.properties;
    settings.bitmap = config.bitmap.has_value();
    settings.console = ConsoleStub(stub);
    settings.manifest = config.manifest;
    if (config.manifest && config.unicode) settings.activeCodePage = "UTF-8";
    std::string problems;
    if (config.console && !settings.console)
        problems = "console = true, but the stub " + PathText(stubPath) + " is no console program; take " +
                   CONSOLE_STUB + " or " + CONSOLE_X64_STUB + " (--stub, or stub = in the config)";
    for (const Finding &f : CheckLaunchSettings(settings)) {
        if (f.warning) warnings->push_back(f.text);
        else problems += (problems.empty() ? "" : "; ") + f.text;
    }
    if (!problems.empty())
        throw FormatError((config.path.empty() ? std::string("config") : PathText(config.path)) + ": " + problems +
                          ". Mend the config: the launcher would not work");
}

}  // namespace

void RefuseOverwritingInputs(const WrapConfig &config, const fs::path &stubPath, const fs::path &output) {
    std::vector<std::pair<const char *, fs::path>> inputs = {{"stub", stubPath}, {"jar", config.jar}};
    if (config.icon) inputs.push_back({"icon", *config.icon});
    if (config.bitmap) inputs.push_back({"splash image", *config.bitmap});
    if (!config.path.empty()) inputs.push_back({"config", config.path});
    for (const auto &[what, path] : inputs)
        if (SameFile(path, output))
            throw FileError(PathText(output) + ": the output would overwrite the " + what +
                            ". Choose another output with -o");
}

WrapResult WrapLauncher(const WrapConfig &config, const fs::path &stubPath, const fs::path &output,
                        const WriteProgress &progress) {
    WrapResult result;
    result.output = output;
    result.warnings = config.warnings;

    RefuseOverwritingInputs(config, stubPath, output);
    CheckOutputTarget(output);
    Bytes stub = ReadInput(stubPath, STUB);
    ApplyLaunchRules(config, stub, stubPath, &result.warnings);

    LauncherContent content;
    content.properties = config.properties;
    content.messages = config.messages;
    if (config.icon) {
        content.iconFile = ReadInput(*config.icon, ICON);
        if (IsPng(content.iconFile))
            content.iconFile = FromPng(*config.icon, ICON, [&] { return IconFileFromPng(content.iconFile, &result.warnings); });
    }
    if (config.bitmap) {
        content.bitmapFile = ReadInput(*config.bitmap, SPLASH);
        if (IsPng(content.bitmapFile))
            content.bitmapFile = FromPng(*config.bitmap, SPLASH, [&] {
                return BitmapFileFromPng(content.bitmapFile, config.splashBackground.value_or(Rgb{}));
            });
        else if (config.splashBackground)
            result.warnings.push_back("splash.background is used only for a PNG splash image");
    }
    if (!config.version.Empty()) content.versionBlock = BuildVersionBlock(config.version);
    content.manifest = config.manifest;
    RequireInput(config.jar, JAR);
    FileContent jarContent(config.jar);
    ByteView jar = jarContent.View();
    ArchiveReport archive = InspectArchive(jarContent);
    if (!archive.sound)
        throw FormatError(WithFix(PathText(config.jar) + ": not a sound ZIP archive: " + archive.problems.front(), JAR));
    if (!archive.mainClass)
        throw FormatError(WithFix(PathText(config.jar) + ": " + archive.problems.front() +
                                      ": java -jar, and so the launcher, cannot start it",
                                  JAR));
    // What the runtime refuses in the entries, as `check` reports it.
    if (!archive.problems.empty())
        throw FormatError(WithFix(PathText(config.jar) + ": " + archive.problems.front(), JAR));
    for (const std::string &w : archive.warnings) result.warnings.push_back(PathText(config.jar) + ": " + w);

    if (jar.size >= ALIGNED_ARCHIVE_MIN) content.imageEndAlignment = ARCHIVE_ALIGNMENT;
    Bytes image = BuildImageBlamed(stub, content, config, stubPath, &result.warnings);
    result.imageSize = image.size();
    result.archiveSize = jar.size;
    Bytes patch;
    std::vector<OutputPart> parts = {OutputPart(image)};
    for (const OutputPart &p : ArchiveParts(jarContent, archive, image.size(), &patch)) parts.push_back(p);
    WriteFileAtomically(output, parts, progress);
    return result;
}

}  // namespace tovemira
