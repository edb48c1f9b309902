// The version block and the manifest: the block's layout and its read-back,
// the [version] keys and `manifest` in the config, and a wrap that stores
// both (or leaves the manifest out) beside art given as PNG.
#include "tool_fixtures.h"
#include "tools/art/png_art.h"
#include "tools/base/file_io.h"
#include "tools/config/wrap_config.h"
#include "tools/launcher_file.h"
#include "tools/pe/manifest.h"
#include "tools/pe/resource_tree.h"
#include "tools/pe/version_block.h"
#include "tools/wrap.h"

#include <gtest/gtest.h>

namespace {

using namespace tovemira;
namespace fs = std::filesystem;

using Strings = std::vector<std::pair<std::string, std::string>>;

// Settings shared by the version block tests and the wrap test. The product version has a tail
// after its number, so its text and its four numeric parts differ, and some texts go beyond ASCII
// to exercise the conversion to UTF-16 and back.
VersionSettings FullSettings() {
    VersionSettings v;
    v.fileVersion = "1.2.3.4";
    v.productVersion = "2.5 beta";
    v.productName = "Relatórios ✓ 𝄞";
    v.company = "Example & Co.";
    v.description = "Report viewer";
    v.copyright = "© 2026 Example";
    return v;
}

// The product version is kept in two forms: the numbers stop at 2.5 and are filled up with zeros,
// while the string keeps "2.5 beta" as given.
TEST(VersionBlock, ReadsBackWhatWasGiven) {
    VersionBlock b = ReadVersionBlock(BuildVersionBlock(FullSettings()));
    EXPECT_EQ(b.fileVersion, (VersionNumber{1, 2, 3, 4}));
    EXPECT_EQ(b.productVersion, (VersionNumber{2, 5, 0, 0}));
    EXPECT_EQ(b.table, "000004B0");
    // One 32-bit entry: language in the low half, code page in the high half.
    EXPECT_EQ(b.translations, (std::vector<uint32_t>{VERSION_LANGUAGE | uint32_t(VERSION_CODE_PAGE) << 16}));
    EXPECT_EQ(b.strings, (Strings{{"CompanyName", "Example & Co."},
                                  {"FileDescription", "Report viewer"},
                                  {"FileVersion", "1.2.3.4"},
                                  {"LegalCopyright", "© 2026 Example"},
                                  {"ProductName", "Relatórios ✓ 𝄞"},
                                  {"ProductVersion", "2.5 beta"}}));
}

// A missing product version is taken from the file version, and a missing description from the
// product name. The strings keep the text "3.1" as written, while the numbers are completed to
// 3.1.0.0.
TEST(VersionBlock, ProductVersionAndDescriptionDefault) {
    VersionSettings v;
    v.fileVersion = "3.1";
    v.productName = "Tool";
    VersionBlock b = ReadVersionBlock(BuildVersionBlock(v));
    EXPECT_EQ(b.productVersion, (VersionNumber{3, 1, 0, 0}));
    EXPECT_EQ(b.strings, (Strings{{"FileDescription", "Tool"}, {"FileVersion", "3.1"},
                                  {"ProductName", "Tool"}, {"ProductVersion", "3.1"}}));
    // The defaults have nothing to copy from here, so the company stays the only string.
    VersionSettings company;
    company.company = "Only a company";
    VersionBlock c = ReadVersionBlock(BuildVersionBlock(company));
    EXPECT_EQ(c.fileVersion, (VersionNumber{0, 0, 0, 0}));
    EXPECT_EQ(c.strings, (Strings{{"CompanyName", "Only a company"}}));
}

// The layout Windows walks: each node's length covers it exactly, children
// start on 4-byte boundaries, the fixed part carries its signature.
TEST(VersionBlock, NodesAreLaidOutAsWindowsReadsThem) {
    Bytes block = BuildVersionBlock(FullSettings());
    ByteView v(block);
    EXPECT_EQ(v.U16(0, "length"), block.size());
    EXPECT_EQ(v.U16(2, "value length"), 52);
    EXPECT_EQ(v.U16(4, "type"), 0);
    std::u16string key;
    // Starts at 6, past the length, value length and type words, and reads UTF-16 units up to the
    // terminator.
    for (size_t i = 6; v.U16(i, "key") != 0; i += 2) key += char16_t(v.U16(i, "key"));
    EXPECT_EQ(key, u"VS_VERSION_INFO");
    size_t fixed = 6 + 2 * (key.size() + 1);
    // Rounds up to a multiple of 4: 38 becomes (38 + 3) / 4 * 4 = 40.
    fixed = (fixed + 3) / 4 * 4;
    EXPECT_EQ(fixed, 40u);
    EXPECT_EQ(v.U32(fixed, "signature"), 0xFEEF04BDu);
    // Two version parts share a 32-bit word, the earlier one in the high half, so 1.2 gives
    // 0x00010002 and 3.4 gives 0x00030004.
    EXPECT_EQ(v.U32(fixed + 8, "file version MS"), 0x00010002u);
    EXPECT_EQ(v.U32(fixed + 12, "file version LS"), 0x00030004u);
    EXPECT_EQ(v.U32(fixed + 32, "file OS"), 0x00040004u);
    EXPECT_EQ(v.U32(fixed + 36, "file type"), 1u);
    // The 52 bytes match the value length read above; 40 + 52 = 92 is already a multiple of 4, so
    // no padding comes between.
    size_t child = fixed + 52;
    EXPECT_EQ(child % 4, 0u);
    EXPECT_EQ(v.U16(child + 4, "StringFileInfo type"), 1) << "a text node";
    // Steps over the first child and its padding. The second child must then end exactly where the
    // block does, with no bytes left over.
    size_t next = (child + v.U16(child, "StringFileInfo length") + 3) / 4 * 4;
    EXPECT_EQ(next + v.U16(next, "VarFileInfo length"), block.size()) << "VarFileInfo ends the block";
}

// Up to four parts are read and absent ones become 0. Text may follow the number, as in "2.1-rc1",
// but a dot with no digit after it, as in "1.", is refused.
TEST(VersionBlock, VersionNumbersAreCheckedAndCompleted) {
    EXPECT_EQ(ParseVersionNumber("7"), (VersionNumber{7, 0, 0, 0}));
    EXPECT_EQ(ParseVersionNumber("1.2.3.65535"), (VersionNumber{1, 2, 3, 65535}));
    EXPECT_EQ(ParseVersionNumber("2.1-rc1"), (VersionNumber{2, 1, 0, 0}));
    EXPECT_EQ(ParseVersionNumber("10.0 (build 5)"), (VersionNumber{10, 0, 0, 0}));
    struct Case {
        const char *text;
        const char *message;
    } cases[] = {
        {"v1.2", "must start with a version number"}, {"", "must start with a version number"},
        {"1.", "must start with a version number"},   {"1.65536", "within 0 to 65535"},
        {"1.2.3.4.5", "at most four parts"},          {"99999999999999999999", "within 0 to 65535"},
    };
    // ADD_FAILURE records the failure without throwing, so the remaining cases still run.
    for (const Case &c : cases) {
        try {
            ParseVersionNumber(c.text);
            ADD_FAILURE() << c.text << " accepted";
        } catch (const FormatError &e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.text << ": " << e.what();
        }
    }
}

// Reading cut blocks has no expected result beyond ending normally or with FormatError; the two
// altered blocks after the loop must be refused.
TEST(VersionBlock, DamagedBlocksAreRefusedOrReadWithinBounds) {
    Bytes block = BuildVersionBlock(FullSettings());
    for (size_t size = 0; size < block.size(); ++size) {
        Bytes cut(block.begin(), block.begin() + long(size));
        try {
            ReadVersionBlock(cut);
        } catch (const FormatError &) {
        }
    }
    // The root now claims 65535 bytes, more than the block holds.
    Bytes lying = block;
    Put16(lying, 0, 0xFFFF);
    EXPECT_THROW(ReadVersionBlock(lying), FormatError);
    Bytes noSignature = block;
    // Overwrites the signature at the start of the fixed part, offset 40 in the layout test.
    Put32(noSignature, 40, 0);
    EXPECT_THROW(ReadVersionBlock(noSignature), FormatError);
}

// Looks for exact fragments of the manifest text, so a change of quoting or spacing in it shows up
// here. Five ids are enough for Vista to 11 because Windows 11 goes by the same id as Windows 10.
TEST(Manifest, AsksForNoElevationAndNamesVistaTo11) {
    const std::string &m = DefaultManifest();
    EXPECT_NE(m.find("<requestedExecutionLevel level=\"asInvoker\" uiAccess=\"false\"/>"), std::string::npos);
    for (const char *id : {"e2011457-1546-43c5-a5fe-008deee3d3f0", "35138b9a-5d96-4fbd-8e2d-a2440225f93a",
                           "4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38", "1f676c76-80e1-4239-95bb-83d0f6d0da78",
                           "8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a"})
        EXPECT_NE(m.find(std::string("<supportedOS Id=\"{") + id + "}\"/>"), std::string::npos) << id;
    // The summary works on raw bytes, hence the cast from the string's characters. It has to
    // recognise the tool's own manifest as well as read the level from it.
    ManifestSummary own = SummariseManifest(ByteView(reinterpret_cast<const uint8_t *>(m.data()), m.size()));
    EXPECT_TRUE(own.packagerDefault);
    EXPECT_EQ(own.executionLevel, "asInvoker");
    // A foreign manifest with single-quoted attributes, which XML allows as well as double quotes;
    // its level must still be read, but it must not pass for the default.
    std::string other = "<assembly><requestedExecutionLevel level='requireAdministrator'/></assembly>";
    ManifestSummary theirs = SummariseManifest(ByteView(reinterpret_cast<const uint8_t *>(other.data()), other.size()));
    EXPECT_FALSE(theirs.packagerDefault);
    EXPECT_EQ(theirs.executionLevel, "requireAdministrator");
    // Empty input gives an empty level and no exception.
    EXPECT_EQ(SummariseManifest(ByteView()).executionLevel, "");
}

// The config text is handed to the parser as a string; this path only says where it would lie.
const fs::path CONFIG = "/projects/app/tovemira.toml";

TEST(WindowsMetadataConfig, VersionManifestAndBackgroundKeys) {
    // The top-level keys come before the first table header, because TOML assigns a key after a
    // header to that table.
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
    // Two hex digits per channel, in the order red, green, blue.
    EXPECT_EQ(c.splashBackground.value(), (Rgb{0x10, 0x20, 0x30}));
    EXPECT_EQ(c.version.fileVersion.value(), "1.2.3");
    EXPECT_EQ(c.version.productVersion.value(), "1.2 beta");
    EXPECT_EQ(c.version.productName.value(), "Relatórios");
    EXPECT_EQ(c.version.company.value(), "Example");
    EXPECT_EQ(c.version.description.value(), "Reports");
    EXPECT_EQ(c.version.copyright.value(), "© Example");
    // A config with just a jar shows the defaults: manifest on, no version settings, no
    // background.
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
            // rfind with position 0 matches only at the start, so the message must open with the
            // line number.
            EXPECT_EQ(std::string(e.what()).rfind(c.message, 0), 0u) << c.text << ": " << e.what();
        }
    }
    // The capacity itself is accepted and one character more is refused.
    std::string longest(VERSION_TEXT_CAPACITY, 'x');
    EXPECT_NO_THROW(ParseWrapConfig("jar = \"a.jar\"\n[version]\ncopyright = \"" + longest + "\"\n", CONFIG));
    EXPECT_THROW(ParseWrapConfig("jar = \"a.jar\"\n[version]\ncopyright = \"" + longest + "y\"\n", CONFIG), FormatError);
}

// A scratch directory with a stub, a jar and a config that has no icon, bitmap or version. Tests
// adjust the config and then call Wrap, which uses it as it stands at that moment.
struct WrappedFiles {
    fixtures::ScratchDirectory dir;
    WrapConfig config;

    WrappedFiles() {
        config.path = dir.WriteText("app.toml", "jar = \"app.jar\"\n");
        config.directory = dir.Path();
        dir.Write("stub.exe", fixtures::Stub());
        config.jar = dir.Write("app.jar", fixtures::Jar());
        // Property 2 is the minimum runtime version.
        config.properties = {{2, "1.4.2"}};
    }

    // Wraps to out.exe and parses the file read back from disk, so the checks see what was really
    // stored. The caller's result is filled only if the wrap returns; an exception passes through
    // to the test.
    LauncherFile Wrap(WrapResult *result = nullptr) {
        WrapResult r = WrapLauncher(config, dir.Path() / "stub.exe", dir.Path() / "out.exe");
        if (result) *result = r;
        return ReadLauncherFile(ReadWholeFile(dir.Path() / "out.exe"));
    }
};

RgbaImage Opaque(int width, int height) {
    // Each of the four channels is 255, which gives opaque white. Widening the width first makes
    // the product a size_t rather than an int.
    RgbaImage image{width, height, Bytes(size_t(width) * height * 4, 255)};
    return image;
}

TEST(WindowsMetadataWrap, PngArtVersionAndManifestAreStoredAndInspectable) {
    WrappedFiles w;
    w.config.icon = w.dir.Write("app.png", EncodePng(Opaque(256, 256)));
    w.config.bitmap = w.dir.Write("splash.png", EncodePng(Opaque(30, 20)));
    // Properties 4 and 6 switch the splash on and set its timeout. An image without the splash on
    // would bring a warning, and this test expects none.
    w.config.properties[4] = "true";
    w.config.properties[6] = "5";
    w.config.version = FullSettings();
    WrapResult result;
    LauncherFile l = w.Wrap(&result);
    // The streamed text is evaluated only on failure, so front() is not called on an empty list.
    EXPECT_TRUE(result.warnings.empty()) << result.warnings.front();

    // One PNG yields an icon image per listed side. The check is an ASSERT so that back() below is
    // not reached with a wrong count.
    ASSERT_EQ(l.icons.size(), PNG_ICON_SIDES.size());
    // The width field in an icon directory is a single byte, which cannot hold 256.
    EXPECT_EQ(l.icons.back().width, 0) << "256 is written as 0";
    ASSERT_TRUE(l.bitmap);
    // The RGBA source ends up as a 24-bit bitmap, without an alpha channel.
    EXPECT_EQ(std::make_tuple(l.bitmap->width, l.bitmap->height, l.bitmap->bitCount), std::make_tuple(30, 20, uint16_t(24)));
    ASSERT_TRUE(l.version);
    EXPECT_EQ(l.version->fileVersion, (VersionNumber{1, 2, 3, 4}));
    ASSERT_TRUE(l.manifest);
    EXPECT_TRUE(l.manifest->packagerDefault);
    for (const ResourceSummary &r : l.resources)
        if (r.typeId == RT_VERSION_ID || r.typeId == RT_MANIFEST_ID)
            EXPECT_EQ(std::make_pair(r.id, r.language), std::make_pair(1u, uint32_t(LANGUAGE_NEUTRAL_DEFAULT)));
    // Warnings count as failures here too: a complete wrap must give no findings.
    for (const Finding &f : CheckLauncherFile(l)) ADD_FAILURE() << f.text;
}

// The two are left out for different reasons: the manifest is on by default and has to be switched
// off, while the version block is absent because no version settings were given.
TEST(WindowsMetadataWrap, ManifestFalseLeavesItOutAndNoSectionLeavesNoVersion) {
    WrappedFiles w;
    w.config.manifest = false;
    LauncherFile l = w.Wrap();
    EXPECT_FALSE(l.manifest);
    EXPECT_FALSE(l.version);
    // With no art, version or manifest, only the raw data resources remain.
    for (const ResourceSummary &r : l.resources) EXPECT_EQ(r.typeId, RT_RCDATA_ID);
}

TEST(WindowsMetadataWrap, ABadPngIsNamedAndBackgroundForABmpIsWarnedAbout) {
    WrappedFiles w;
    Bytes cut = EncodePng(Opaque(40, 40));
    // Half the file keeps the PNG signature but not the whole image, so it is recognised as a PNG
    // and fails while being read.
    cut.resize(cut.size() / 2);
    w.config.icon = w.dir.Write("app.png", cut);
    try {
        w.Wrap();
        ADD_FAILURE() << "accepted";
    } catch (const FormatError &e) {
        EXPECT_EQ(std::string(e.what()).rfind(PathText(w.dir.Path() / "app.png") + ": the PNG cannot be read", 0), 0u)
            << e.what();
    }
    // The directory had no out.exe before, so finding one would mean the failed wrap wrote it.
    EXPECT_FALSE(fs::exists(w.dir.Path() / "out.exe"));

    // The damaged icon has to go, or the second wrap would be refused for the same reason.
    w.config.icon.reset();
    w.config.bitmap = w.dir.Write("splash.bmp", fixtures::Bitmap(4, 4));
    w.config.splashBackground = Rgb{0, 0, 0};
    // With the splash on and a timeout set, the background is the only thing left to warn about.
    w.config.properties[4] = "true";
    w.config.properties[6] = "5";
    WrapResult result;
    w.Wrap(&result);
    EXPECT_EQ(result.warnings, (std::vector<std::string>{"splash.background is used only for a PNG splash image"}));
}

}  // namespace
