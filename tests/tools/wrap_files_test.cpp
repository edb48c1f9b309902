// Wrapping from files: the output is written whole or not at all, inputs are
// never overwritten, and every bad input is named with its problem.
#include "tool_fixtures.h"
#include "tools/base/file_io.h"
#include "tools/launcher_file.h"
#include "tools/pe/pe_image.h"
#include "tools/wrap.h"

#include <gtest/gtest.h>

namespace {

using namespace tovemira;
namespace fs = std::filesystem;

// Contents of the out.exe that exists before a wrap, short and easy to tell from a real output, so
// a refused wrap can be shown to leave it as it was.
const Bytes PREVIOUS = {'o', 'l', 'd'};

// A sound set of inputs by default. The member order matters: the bad-input cases fill it by
// position, and members they leave out keep their sound defaults.
struct Inputs {
    Bytes stub = fixtures::Stub();
    Bytes icon = fixtures::Icon();
    Bytes bitmap = fixtures::Bitmap(8, 8);
    Bytes jar = fixtures::Jar();
};

// Writes the inputs and an earlier out.exe into `dir`; returns the config.
WrapConfig WriteInputs(const fixtures::ScratchDirectory &dir, const Inputs &in) {
    WrapConfig config;
    config.path = dir.WriteText("app.toml", "jar = \"app.jar\"\n");
    // Set by hand because no config text is parsed here; the tests hand WrapLauncher a finished
    // config.
    config.directory = dir.Path();
    dir.Write("stub.exe", in.stub);
    config.icon = dir.Write("app.ico", in.icon);
    config.bitmap = dir.Write("splash.bmp", in.bitmap);
    config.jar = dir.Write("app.jar", in.jar);
    // Minimum version, splash on and splash timeout. The last two go with the bitmap, so the
    // default set wraps without warnings.
    config.properties = {{2, "1.4.2"}, {4, "true"}, {6, "10"}};
    dir.Write("out.exe", PREVIOUS);
    return config;
}

// Wraps twice with the same inputs, first over an existing file and then to a new name, because
// the permission bits are handled differently.
TEST(WrapFiles, WritesImageThenTheJarUnchanged) {
    fixtures::ScratchDirectory dir;
    Inputs in;
    WrapConfig config = WriteInputs(dir, in);
    fs::path out = dir.Path() / "out.exe";
    WrapResult result = WrapLauncher(config, dir.Path() / "stub.exe", out);

    Bytes written = ReadWholeFile(out);
    // The output is the image followed directly by the jar, with nothing between or after, so the
    // two sizes must add up exactly.
    EXPECT_EQ(written.size(), result.imageSize + in.jar.size());
    EXPECT_EQ(result.imageSize % 512, 0u);
    EXPECT_TRUE(std::equal(in.jar.begin(), in.jar.end(), written.begin() + long(result.imageSize)));
    // Comparing the full set of names also shows that no temporary file was left behind.
    EXPECT_EQ(dir.Names(), (std::set<std::string>{"app.toml", "stub.exe", "app.ico", "splash.bmp", "app.jar", "out.exe"}));
    EXPECT_EQ(fs::status(out).permissions() & fs::perms::owner_exec, fs::perms::none)
        << "an existing output keeps its permission bits";
    EXPECT_TRUE(result.warnings.empty()) << result.warnings.front();

    fs::path fresh = dir.Path() / "fresh.exe";
    WrapLauncher(config, dir.Path() / "stub.exe", fresh);
    EXPECT_NE(fs::status(fresh).permissions() & fs::perms::owner_exec, fs::perms::none) << "a new output is a program";
}

// From 4 MiB on, the archive starts on a 64 KiB boundary of the output (the
// image's resource section ends in zeros); a smaller one follows the image
// at its file alignment. Either way the archive is unchanged and check finds
// nothing wrong.
TEST(WrapFiles, ALargeArchiveStartsOnA64KiBBoundary) {
    // The content is a little smaller than the archive around it, since ZIP headers add to the
    // size. Taking 1024 bytes off 4 MiB leaves room for them, so the first archive stays below the
    // limit while the second is above it.
    struct Case {
        const char *what;
        size_t content;        // bytes of the one added entry
        bool aligned;
    } cases[] = {
        {"just under 4 MiB", (4u << 20) - 1024, false},
        {"4 MiB and more", 4u << 20, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        fixtures::ScratchDirectory dir;
        Inputs in;
        in.jar = fixtures::JarWith({{"data.bin", std::string(c.content, 'x')}});
        WrapConfig config = WriteInputs(dir, in);
        fs::path out = dir.Path() / "out.exe";
        WrapResult result = WrapLauncher(config, dir.Path() / "stub.exe", out);

        Bytes written = ReadWholeFile(out);
        ASSERT_EQ(written.size(), result.imageSize + in.jar.size());
        EXPECT_TRUE(std::equal(in.jar.begin(), in.jar.end(), written.begin() + long(result.imageSize)));
        // Expects alignment only for the large archive. The small image must also stay below 64
        // KiB, which shows that it got no padding.
        EXPECT_EQ(result.imageSize % 65536 == 0, c.aligned) << result.imageSize;
        EXPECT_EQ(result.imageSize < 65536, !c.aligned) << result.imageSize;

        LauncherFile l = ReadLauncherFile(written);
        const PeSection &rsrc = l.pe.sections.at(size_t(l.resourceSection));
        // The resource section comes last, so its raw data must end exactly where the archive
        // starts.
        EXPECT_EQ(uint64_t(rsrc.rawPointer) + rsrc.rawSize, result.imageSize);
        // In the padded case the virtual size grows to the raw size; otherwise it is just the size
        // of the resource data.
        EXPECT_EQ(rsrc.virtualSize, c.aligned ? rsrc.rawSize : l.pe.directories[PE_DIRECTORY_RESOURCE].size)
            << "the zeros are part of the section in memory too";
        // The image size in the header has to follow the section's virtual end, rounded up to the
        // section alignment, or it would not cover the added zeros.
        EXPECT_EQ(l.pe.sizeOfImage, AlignUp(uint64_t(rsrc.virtualAddress) + rsrc.virtualSize, l.pe.sectionAlignment));
        EXPECT_EQ(l.properties.at(2).text, "1.4.2");
        // Warnings are tolerated; only findings that count as problems fail.
        for (const Finding &f : CheckLauncherFile(l)) EXPECT_TRUE(f.warning) << f.text;
    }
}

TEST(WrapFiles, BadInputsAreNamedAndLeaveNothingBehind) {
    Bytes truncatedStub = fixtures::Stub();
    truncatedStub.resize(0x500);
    Bytes truncatedBitmap = fixtures::Bitmap(8, 8);
    truncatedBitmap.resize(80);
    fixtures::StubOptions middleResources;
    // Puts .data after the resource section, so that section is no longer the last one.
    middleResources.sections = {".text", ".rsrc", ".data"};

    // The inputs are given in the order stub, icon, bitmap, jar, so a case for a later input
    // spells out sound ones before it. In the cases about the output, the inputs are sound and the
    // output path names one of them.
    struct Case {
        const char *what;
        Inputs in;
        const char *file;      // the input the message names
        const char *message;
        const char *output = "out.exe";
    } cases[] = {
        {"stub is text", {Bytes{'h', 'i'}}, "stub.exe", "not a Windows executable"},
        {"stub has no PE header", {Bytes(64, 'M')}, "stub.exe", "not a Windows executable"},
        {"stub cut short", {truncatedStub}, "stub.exe", "truncated"},
        {"stub with a middle resource section", {fixtures::Stub(middleResources)}, "stub.exe",
         "the resource section (.rsrc) is not the image's last section"},
        {"icon is a bitmap", {fixtures::Stub(), fixtures::Bitmap(4, 4)}, "app.ico", "not an icon"},
        {"icon is empty", {fixtures::Stub(), Bytes{}}, "app.ico", "the icon file is empty"},
        {"bitmap is an icon", {fixtures::Stub(), fixtures::Icon(), fixtures::Icon()}, "splash.bmp", "not a BMP file"},
        {"bitmap cut short", {fixtures::Stub(), fixtures::Icon(), truncatedBitmap}, "splash.bmp", "truncated"},
        {"jar is not a ZIP", {fixtures::Stub(), fixtures::Icon(), fixtures::Bitmap(8, 8), Bytes(100, 'j')}, "app.jar",
         "not a sound ZIP archive"},
        {"jar without a manifest", {fixtures::Stub(), fixtures::Icon(), fixtures::Bitmap(8, 8), fixtures::Jar("")},
         "app.jar", "no manifest (META-INF/MANIFEST.MF): java -jar, and so the launcher, cannot start it"},
        {"jar without Main-Class",
         {fixtures::Stub(), fixtures::Icon(), fixtures::Bitmap(8, 8), fixtures::Jar("Manifest-Version: 1.0\r\n\r\n")},
         "app.jar", "the manifest has no Main-Class"},
        {"jar with offsets moved", {fixtures::Stub(), fixtures::Icon(), fixtures::Bitmap(8, 8), fixtures::JarWithShiftedOffsets(4096)},
         "app.jar", "not relative to the archive's first byte"},
        {"output is the jar", {}, "app.jar", "the output would overwrite the jar", "app.jar"},
        {"output is the stub", {}, "stub.exe", "the output would overwrite the stub", "stub.exe"},
        {"output is the config", {}, "app.toml", "the output would overwrite the config", "app.toml"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        fixtures::ScratchDirectory dir;
        WrapConfig config = WriteInputs(dir, c.in);
        // Taken before the wrap, so that both the list of names and the bytes at the output path
        // can be compared afterwards. In the overwrite cases those bytes are an input's own.
        std::set<std::string> before = dir.Names();
        Bytes outputBefore = ReadWholeFile(dir.Path() / c.output);
        try {
            WrapLauncher(config, dir.Path() / "stub.exe", dir.Path() / c.output);
            ADD_FAILURE() << "accepted";
        } catch (const std::runtime_error &e) {
            std::string message = e.what();
            // The message must open with the full path of the input at fault, then a colon.
            EXPECT_EQ(message.rfind(PathText(dir.Path() / c.file) + ": ", 0), 0u) << message;
            EXPECT_NE(message.find(c.message), std::string::npos) << message;
        }
        EXPECT_EQ(dir.Names(), before);
        EXPECT_EQ(ReadWholeFile(dir.Path() / c.output), outputBefore);
    }
}

TEST(WrapFiles, MissingInputIsNamed) {
    fixtures::ScratchDirectory dir;
    WrapConfig config = WriteInputs(dir, Inputs());
    // Replaces the path after the inputs are written, so everything but the jar exists.
    config.jar = dir.Path() / "missing.jar";
    try {
        WrapLauncher(config, dir.Path() / "stub.exe", dir.Path() / "new.exe");
        ADD_FAILURE() << "accepted";
    } catch (const FileError &e) {
        // Only the start is compared, as the message goes on after this sentence.
        EXPECT_EQ(std::string(e.what()).rfind(PathText(dir.Path() / "missing.jar") + ": the jar does not exist. ", 0),
                  0u) << e.what();
    }
    EXPECT_FALSE(fs::exists(dir.Path() / "new.exe"));
}

// Two outputs that cannot be written: a name already taken by a directory, and a file in a
// directory that does not exist. The final comparison shows that neither attempt left a file or
// created the missing directory.
TEST(WrapFiles, UnwritableOutputLeavesNoTemporaryFile) {
    fixtures::ScratchDirectory dir;
    WrapConfig config = WriteInputs(dir, Inputs());
    fs::create_directory(dir.Path() / "taken");
    std::set<std::string> before = dir.Names();
    EXPECT_THROW(WrapLauncher(config, dir.Path() / "stub.exe", dir.Path() / "taken"), FileError);
    EXPECT_THROW(WrapLauncher(config, dir.Path() / "stub.exe", dir.Path() / "no-dir" / "out.exe"), FileError);
    EXPECT_EQ(dir.Names(), before);
}

// The rules check applies: a problem refuses the wrap, naming the config; a
// warning is handed back for printing.
TEST(WrapFiles, SplashSettingsFollowTheRulesCheckApplies) {
    // A refused case looks for its message inside the error; an accepted one expects it to be the
    // whole text of the single warning.
    struct Case {
        std::map<uint16_t, std::string> properties;
        bool bitmap;
        bool refused;
        const char *message;
    } cases[] = {
        {{{2, "1.4"}, {4, "true"}, {6, "5"}}, false, true, "the splash is on but there is no bitmap 1"},
        {{{2, "1.4"}, {4, "true"}}, true, true, "the splash is on but no splash.timeout is stored"},
        {{{2, "1.4"}, {4, "true"}, {6, "0"}}, true, true, "\"0\" is read as 0, outside 1 to 900"},
        {{{2, "1.4"}, {6, "5"}}, true, false, "there is a splash image (bitmap 1) but splash.on is not true"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message);
        fixtures::ScratchDirectory dir;
        WrapConfig config = WriteInputs(dir, Inputs());
        config.properties = c.properties;
        // Only the config forgets the image; splash.bmp stays in the directory, so it must not be
        // picked up from there.
        if (!c.bitmap) config.bitmap.reset();
        std::set<std::string> before = dir.Names();
        try {
            WrapResult r = WrapLauncher(config, dir.Path() / "stub.exe", dir.Path() / "new.exe");
            EXPECT_FALSE(c.refused);
            // An ASSERT, because the next line reads the first warning.
            ASSERT_EQ(r.warnings.size(), 1u);
            EXPECT_EQ(r.warnings[0], c.message);
        } catch (const FormatError &e) {
            EXPECT_TRUE(c.refused) << e.what();
            // The settings are at fault rather than an input file, so the error names the config.
            EXPECT_EQ(std::string(e.what()).rfind(PathText(config.path) + ": ", 0), 0u) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
            EXPECT_EQ(dir.Names(), before);
        }
    }
}

// For both paths the command-line value wins over the config, and the config over the default. A
// command-line path is returned as given, not joined to the config's directory.
TEST(WrapFiles, StubAndOutputAreFoundWhereTheConfigSays) {
    fixtures::ScratchDirectory dir;
    // The only stub that exists beside the config. This is what separates the two bare names
    // below: this one is found here, the other falls back to the tool's directory.
    dir.Write("own-stub.exe", fixtures::Stub());
    const fs::path tools = "/opt/tovemira";
    WrapConfig config;
    config.directory = dir.Path();
    config.jar = dir.Path() / "lib" / "app.jar";

    EXPECT_EQ(ResolveStub(config, std::nullopt, tools), tools / "tovemira-launcher.exe");
    EXPECT_EQ(ResolveStub(config, std::string("x/flag.exe"), tools), fs::path("x/flag.exe"));
    config.stub = "own-stub.exe";   // beside the config
    EXPECT_EQ(ResolveStub(config, std::nullopt, tools), dir.Path() / "own-stub.exe");
    config.stub = "tovemira-launcher-x64.exe";   // a bare name not beside the config: beside the tool
    EXPECT_EQ(ResolveStub(config, std::nullopt, tools), tools / "tovemira-launcher-x64.exe");
    config.stub = "stubs/x.exe";   // a path: always relative to the config
    EXPECT_EQ(ResolveStub(config, std::nullopt, tools), dir.Path() / "stubs/x.exe");

    // Without an output setting, the jar's own path is used with its extension changed:
    // lib/app.jar gives lib/app.exe.
    EXPECT_EQ(ResolveOutput(config, std::nullopt), dir.Path() / "lib" / "app.exe");
    config.output = dir.Path() / "out" / "App.exe";
    EXPECT_EQ(ResolveOutput(config, std::nullopt), dir.Path() / "out" / "App.exe");
    EXPECT_EQ(ResolveOutput(config, std::string("flag.exe")), fs::path("flag.exe"));
}

}  // namespace
