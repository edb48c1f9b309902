// The version block and the manifest in a wrap: the [version] keys and
// `manifest` in the config, and a wrap that stores both (or leaves the
// manifest out) beside art given as PNG.
#include "tool_fixtures.h"
#include "tools/art/png_art.h"
#include "tools/base/file_io.h"
#include "tools/config/wrap_config.h"
#include "tools/launcher_file.h"
#include "tools/pe/resource_tree.h"
#include "tools/pe/version_block.h"
#include "tools/wrap.h"

#include <gtest/gtest.h>

namespace {

using namespace tovemira;
namespace fs = std::filesystem;

const fs::path CONFIG = "/projects/app/tovemira.toml";

TEST(WindowsMetadataConfig, VersionManifestAndBackgroundKeys) {
    WrapConfig c = ParseWrapConfig(R"(
jar = "app.jar"
manifest = false
[splash]
background = "#102030"
[version]
file_version = "1.2.3"
product_version = "1.2 beta"
product_name = "Relatórios"
company = "Example"
description = "Reports"
copyright = "© Example"
)", CONFIG);
    EXPECT_FALSE(c.manifest);
    EXPECT_EQ(c.splashBackground.value(), (Rgb{0x10, 0x20, 0x30}));
    EXPECT_EQ(c.version.fileVersion.value(), "1.2.3");
    EXPECT_EQ(c.version.productVersion.value(), "1.2 beta");
    EXPECT_EQ(c.version.productName.value(), "Relatórios");
    EXPECT_EQ(c.version.company.value(), "Example");
    EXPECT_EQ(c.version.description.value(), "Reports");
    EXPECT_EQ(c.version.copyright.value(), "© Example");
    WrapConfig plain = ParseWrapConfig("jar = \"app.jar\"\n", CONFIG);
    EXPECT_TRUE(plain.manifest) << "written by default";
    EXPECT_TRUE(plain.version.Empty());
    EXPECT_FALSE(plain.splashBackground);
}

TEST(WindowsMetadataConfig, MistakesAreReportedWithLineAndKey) {
    struct Case {
        const char *text;
        const char *message;
    } cases[] = {
        {"manifest = \"no\"", "line 2: manifest: must be true or false"},
        {"[splash]\nbackground = \"white\"", "line 3: splash.background: must be a colour written #rrggbb"},
        {"[version]\nfile_version = \"one\"", "line 3: version.file_version: must start with a version number"},
        {"[version]\nproduct_version = \"1.2.3.4.5\"", "line 3: version.product_version: a version number has at most four parts"},
        {"[version]\nproduct_name = \"\"", "line 3: version.product_name: must not be empty"},
        {"[version]\ncompany = 3", "line 3: version.company: must be a string"},
        {"[version]\nicon = \"x\"", "line 3: version.icon: unknown key"},
        {"version = \"1.0\"", "line 2: version: must be a table"},
    };
    for (const Case &c : cases) {
        try {
            ParseWrapConfig("jar = \"app.jar\"\n" + std::string(c.text) + "\n", CONFIG);
            ADD_FAILURE() << c.text << " accepted";
        } catch (const FormatError &e) {
            EXPECT_EQ(std::string(e.what()).rfind(c.message, 0), 0u) << c.text << ": " << e.what();
        }
    }
    std::string longest(VERSION_TEXT_CAPACITY, 'x');
    EXPECT_NO_THROW(ParseWrapConfig("jar = \"a.jar\"\n[version]\ncopyright = \"" + longest + "\"\n", CONFIG));
    EXPECT_THROW(ParseWrapConfig("jar = \"a.jar\"\n[version]\ncopyright = \"" + longest + "y\"\n", CONFIG), FormatError);
}

struct WrappedFiles {
    fixtures::ScratchDirectory dir;
    WrapConfig config;

    WrappedFiles() {
        config.path = dir.WriteText("app.toml", "jar = \"app.jar\"\n");
        config.directory = dir.Path();
        dir.Write("stub.exe", fixtures::Stub());
        config.jar = dir.Write("app.jar", fixtures::Jar());
        config.properties = {{2, "1.4.2"}};
    }

    LauncherFile Wrap(WrapResult *result = nullptr) {
        WrapResult r = WrapLauncher(config, dir.Path() / "stub.exe", dir.Path() / "out.exe");
        if (result) *result = r;
        return ReadLauncherFile(ReadWholeFile(dir.Path() / "out.exe"));
    }
};

RgbaImage Opaque(int width, int height) {
    RgbaImage image{width, height, Bytes(size_t(width) * height * 4, 255)};
    return image;
}

TEST(WindowsMetadataWrap, PngArtVersionAndManifestAreStoredAndInspectable) {
    WrappedFiles w;
    w.config.icon = w.dir.Write("app.png", EncodePng(Opaque(256, 256)));
    w.config.bitmap = w.dir.Write("splash.png", EncodePng(Opaque(30, 20)));
    w.config.properties[4] = "true";
    w.config.properties[6] = "5";
    w.config.version = fixtures::FullVersionSettings();
    WrapResult result;
    LauncherFile l = w.Wrap(&result);
    EXPECT_TRUE(result.warnings.empty()) << result.warnings.front();

    ASSERT_EQ(l.icons.size(), PNG_ICON_SIDES.size());
    EXPECT_EQ(l.icons.back().width, 0) << "256 is written as 0";
    ASSERT_TRUE(l.bitmap);
    EXPECT_EQ(std::make_tuple(l.bitmap->width, l.bitmap->height, l.bitmap->bitCount), std::make_tuple(30, 20, uint16_t(24)));
    ASSERT_TRUE(l.version);
    EXPECT_EQ(l.version->fileVersion, (VersionNumber{1, 2, 3, 4}));
    ASSERT_TRUE(l.manifest);
    EXPECT_TRUE(l.manifest->packagerDefault);
    for (const ResourceSummary &r : l.resources)
        if (r.typeId == RT_VERSION_ID || r.typeId == RT_MANIFEST_ID)
            EXPECT_EQ(std::make_pair(r.id, r.language), std::make_pair(1u, uint32_t(LANGUAGE_NEUTRAL_DEFAULT)));
    for (const Finding &f : CheckLauncherFile(l)) ADD_FAILURE() << f.text;
}

TEST(WindowsMetadataWrap, ManifestFalseLeavesItOutAndNoSectionLeavesNoVersion) {
    WrappedFiles w;
    w.config.manifest = false;
    LauncherFile l = w.Wrap();
    EXPECT_FALSE(l.manifest);
    EXPECT_FALSE(l.version);
    for (const ResourceSummary &r : l.resources) EXPECT_EQ(r.typeId, RT_RCDATA_ID);
}

TEST(WindowsMetadataWrap, ABadPngIsNamedAndBackgroundForABmpIsWarnedAbout) {
    WrappedFiles w;
    Bytes cut = EncodePng(Opaque(40, 40));
    cut.resize(cut.size() / 2);
    w.config.icon = w.dir.Write("app.png", cut);
    try {
        w.Wrap();
        ADD_FAILURE() << "accepted";
    } catch (const FormatError &e) {
        EXPECT_EQ(std::string(e.what()).rfind(PathText(w.dir.Path() / "app.png") + ": the PNG cannot be read", 0), 0u)
            << e.what();
    }
    EXPECT_FALSE(fs::exists(w.dir.Path() / "out.exe"));

    w.config.icon.reset();
    w.config.bitmap = w.dir.Write("splash.bmp", fixtures::Bitmap(4, 4));
    w.config.splashBackground = Rgb{0, 0, 0};
    w.config.properties[4] = "true";
    w.config.properties[6] = "5";
    WrapResult result;
    w.Wrap(&result);
    EXPECT_EQ(result.warnings, (std::vector<std::string>{"splash.background is used only for a PNG splash image"}));
}

}  // namespace
