#include "wrap.h"

#include "bitmap_file.h"
#include "file_io.h"
#include "icon_file.h"
#include "pe_image.h"
#include "property_table.h"
#include "resource_tree.h"
#include "zip_archive.h"

namespace tovemira {

namespace fs = std::filesystem;

namespace {

const char *DEFAULT_STUB = "tovemira-launcher.exe";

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

Bytes BuildLauncherImage(ByteView stub, const LauncherContent &content, std::vector<std::string> *notes) {
    PeImage pe = Blame("stub", [&] { return ReadPeImage(stub); });
    std::vector<ResourceEntry> entries;
    if (!content.iconFile.empty()) {
        std::vector<IconImage> images = Blame("icon", [&] { return ReadIconFile(content.iconFile); });
        for (size_t i = 0; i < images.size(); ++i)
            entries.push_back({RT_ICON_ID, uint16_t(i + 1), LANGUAGE_NEUTRAL_DEFAULT,
                               Bytes(images[i].data.data, images[i].data.data + images[i].data.size)});
        entries.push_back({RT_GROUP_ICON_ID, 1, LANGUAGE_NEUTRAL_DEFAULT, BuildIconGroup(images, 1)});
    }
    if (!content.bitmapFile.empty()) {
        ByteView dib = Blame("splash image", [&] { return BitmapResourceFromFile(content.bitmapFile); });
        entries.push_back({RT_BITMAP_ID, 1, LANGUAGE_NEUTRAL_DEFAULT, Bytes(dib.data, dib.data + dib.size)});
    }
    for (const auto &[id, text] : content.properties) {
        Bytes data(text.begin(), text.end());
        data.push_back(0);
        entries.push_back({RT_RCDATA_ID, id, LANGUAGE_NEUTRAL_DEFAULT, data});
    }
    return Blame("stub", [&] {
        uint32_t rva = ResourceSectionRva(pe);
        Bytes section = BuildResourceSection(entries, rva);
        return ImageWithResources(stub, pe, section, notes);
    });
}

fs::path ResolveStub(const WrapConfig &config, const std::optional<std::string> &flag, const fs::path &toolDirectory) {
    if (flag) return fs::u8path(*flag);
    if (!config.stub) return toolDirectory / DEFAULT_STUB;
    fs::path named = fs::u8path(*config.stub);
    fs::path beside = config.directory / named;
    std::error_code ec;
    if (named.has_parent_path() || named.is_absolute() || fs::exists(beside, ec)) return beside;
    return toolDirectory / named;
}

fs::path ResolveOutput(const WrapConfig &config, const std::optional<std::string> &flag) {
    if (flag) return fs::u8path(*flag);
    if (config.output) return *config.output;
    fs::path out = config.jar;
    out.replace_extension(".exe");
    return out;
}

WrapResult WrapLauncher(const WrapConfig &config, const fs::path &stubPath, const fs::path &output) {
    WrapResult result;
    result.output = output;
    result.warnings = config.warnings;

    std::vector<std::pair<const char *, fs::path>> inputs = {{"stub", stubPath}, {"jar", config.jar}};
    if (config.icon) inputs.push_back({"icon", *config.icon});
    if (config.bitmap) inputs.push_back({"splash image", *config.bitmap});
    if (!config.path.empty()) inputs.push_back({"config", config.path});
    for (const auto &[what, path] : inputs)
        if (SameFile(path, output))
            throw FileError(PathText(output) + ": the output would overwrite the " + what + "; choose another output");

    Bytes stub = ReadWholeFile(stubPath);
    LauncherContent content;
    content.properties = config.properties;
    if (config.icon) {
        content.iconFile = ReadWholeFile(*config.icon);
        if (content.iconFile.empty()) throw FormatError(PathText(*config.icon) + ": the icon file is empty");
    }
    if (config.bitmap) {
        content.bitmapFile = ReadWholeFile(*config.bitmap);
        if (content.bitmapFile.empty()) throw FormatError(PathText(*config.bitmap) + ": the bitmap file is empty");
    }
    FileContent jarContent(config.jar);
    ByteView jar = jarContent.View();
    ArchiveReport archive = InspectArchive(jar);
    if (!archive.sound) throw FormatError(PathText(config.jar) + ": not a sound ZIP archive: " + archive.problems.front());
    if (!archive.mainClass)
        result.warnings.push_back(PathText(config.jar) + ": " + archive.problems.front() + "; java -jar will not start it");

    auto splashOn = config.properties.find(PROPERTY_SPLASH_ON);
    bool splash = splashOn != config.properties.end() && splashOn->second == FLAG_SET;
    if (splash && !config.bitmap) result.warnings.push_back("splash.on is set but no splash.image is given");
    if (splash && !config.properties.count(PROPERTY_SPLASH_SECONDS))
        result.warnings.push_back("splash.on is set but no splash.timeout is given");
    if (!splash && config.bitmap) result.warnings.push_back("splash.image is given but splash.on is not true");

    Bytes image;
    try {
        image = BuildLauncherImage(stub, content, &result.warnings);
    } catch (const FormatError &e) {
        std::string message = e.what();
        fs::path culprit = stubPath;
        if (message.rfind("icon:", 0) == 0) culprit = *config.icon;
        if (message.rfind("splash image:", 0) == 0) culprit = *config.bitmap;
        throw FormatError(PathText(culprit) + ": " + message.substr(message.find(": ") + 2));
    }
    result.imageSize = image.size();
    result.archiveSize = jar.size;
    WriteFileAtomically(output, {image, jar});
    return result;
}

}  // namespace tovemira
