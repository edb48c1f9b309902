// The console launcher in the packager: the `console` key and the stub it
// chooses, the rules for a console launcher (no splash), and `check` and
// `inspect` of a launcher made from the console stub.
#include "tool_fixtures.h"
#include "tools/base/file_io.h"
#include "tools/config/launch_rules.h"
#include "tools/config/wrap_config.h"
#include "tools/launcher_file.h"
#include "tools/launcher_report.h"
#include "tools/wrap.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace tovemira;
namespace fs = std::filesystem;

// Follows the console choice from the config flag, through the stub that ResolveStub picks, to the
// rules that CheckLaunchSettings, WrapLauncher and CheckLauncherFile apply. The early tests work
// on settings alone, with this path as a base for relative names. The later ones use Wrapped to
// make real files in a scratch directory: wrap first, then read app.exe back and look at its
// findings.
const fs::path CONFIG = "/work/app/tovemira.toml";

// Matches only findings whose warning flag equals the argument. With the default, a false result
// means that no problem has the text; a warning might still have it.
bool Mentions(const std::vector<Finding> &findings, const std::string &text, bool warning = false) {
    return std::any_of(findings.begin(), findings.end(), [&](const Finding &f) {
        return f.warning == warning && f.text.find(text) != std::string::npos;
    });
}

// A setting beats the file in both directions: it turns the flag on where the file is silent and
// off where the file says true.
TEST(ConsoleStub, TheConsoleKeyIsAFlagGivenInTheConfigOrWithSet) {
    EXPECT_FALSE(ParseWrapConfig("jar = \"app.jar\"\n", CONFIG).console);
    EXPECT_TRUE(ParseWrapConfig("jar = \"app.jar\"\nconsole = true\n", CONFIG).console);
    EXPECT_TRUE(ParseWrapConfig("jar = \"app.jar\"\n", CONFIG, {"console=true"}).console);
    EXPECT_FALSE(ParseWrapConfig("jar = \"app.jar\"\nconsole = true\n", CONFIG, {"console=false"}).console);
    // A quoted \"yes\" is a string, not a boolean. The whole message is compared, so the line
    // number and the lack of any path before it are part of what is expected.
    try {
        ParseWrapConfig("jar = \"app.jar\"\nconsole = \"yes\"\n", CONFIG);
        ADD_FAILURE() << "accepted";
    } catch (const FormatError &e) {
        EXPECT_STREQ(e.what(), "line 2: console: must be true or false");
    }
}

// A bare stub name is looked up in the tools directory and one with a directory part relative to
// the config. In both cases the console name is formed by putting -console after
// tovemira-launcher, so an -x64 ending stays last. A name outside that pattern, own-stub.exe, is
// left alone, and a --stub value wins and is used exactly as given, even with console on.
TEST(ConsoleStub, TheConsoleKeyTakesTheConsoleTwinOfTheStubNamed) {
    const fs::path tools = "/opt/tovemira";
    struct Case {
        std::optional<std::string> stub;   // the config's stub
        std::optional<std::string> flag;   // --stub
        fs::path expected;
    } cases[] = {
        {std::nullopt, std::nullopt, tools / "tovemira-launcher-console.exe"},
        {"tovemira-launcher.exe", std::nullopt, tools / "tovemira-launcher-console.exe"},
        {"tovemira-launcher-x64.exe", std::nullopt, tools / "tovemira-launcher-console-x64.exe"},
        {"stubs/tovemira-launcher-x64.exe", std::nullopt, "/work/app/stubs/tovemira-launcher-console-x64.exe"},
        {"own-stub.exe", std::nullopt, tools / "own-stub.exe"},
        {"tovemira-launcher-x64.exe", std::string("x/tovemira-launcher.exe"), "x/tovemira-launcher.exe"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stub.value_or("no stub") + ", " + c.flag.value_or("no --stub"));
        WrapConfig config;
        config.directory = CONFIG.parent_path();
        config.stub = c.stub;
        config.console = true;
        EXPECT_EQ(ResolveStub(config, c.flag, tools), c.expected);
        config.console = false;
        // The same inputs with the flag off must give no console stub, which shows that the flag
        // alone causes the renaming.
        EXPECT_EQ(ResolveStub(config, c.flag, tools).filename().string().find("console"), std::string::npos);
    }
}

// A splash setting is refused even when splash.on is absent: property 6 alone is enough, and so is
// a bitmap with no splash property at all.
TEST(ConsoleStub, AConsoleLauncherRefusesEverySplashSetting) {
    struct Case {
        std::map<uint16_t, std::string> properties;
        bool bitmap;
        const char *named;
    } cases[] = {
        {{{2, "11"}, {4, "true"}, {6, "5"}}, true, "splash.on (4)"},
        {{{2, "11"}, {6, "5"}}, false, "splash.timeout (6)"},
        {{{2, "11"}, {5, "My App"}}, false, "splash.close_title (5)"},
        {{{2, "11"}, {7, "true"}}, false, "splash.timeout_fails (7)"},
        {{{2, "11"}}, true, "splash.image (bitmap 1)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.named);
        LaunchSettings settings;
        settings.properties = c.properties;
        settings.bitmap = c.bitmap;
        settings.console = true;
        EXPECT_TRUE(Mentions(CheckLaunchSettings(settings), std::string(c.named) + ": a console launcher shows no splash"));
        // The same settings without the flag must raise no such problem, so the refusal comes from
        // the flag and not from the values.
        settings.console = false;
        EXPECT_FALSE(Mentions(CheckLaunchSettings(settings), "console"));
    }
    // Without splash settings a console launcher gives no findings at all, warnings included.
    LaunchSettings plain;
    plain.properties = {{2, "11"}, {11, "true"}};
    plain.console = true;
    EXPECT_TRUE(CheckLaunchSettings(plain).empty());
}

// Sets up a scratch directory with a stub of the given subsystem and a jar, plus a config that is
// filled field by field and not parsed. Tests change config before calling Wrap, and Read needs
// the app.exe that Wrap writes. The files live in dir, so the object has to stay alive while they
// are used.
struct Wrapped {
    fixtures::ScratchDirectory dir;
    WrapConfig config;

    explicit Wrapped(uint16_t subsystem) {
        fixtures::StubOptions options;
        options.subsystem = subsystem;
        dir.Write("stub.exe", fixtures::Stub(options));
        config.path = dir.WriteText("app.toml", "jar = \"app.jar\"\n");
        config.directory = dir.Path();
        config.jar = dir.Write("app.jar", fixtures::Jar());
        config.properties = {{2, "11"}};
    }
    // The stub is passed by path, so ResolveStub's choice of name plays no part and a test can
    // pair any subsystem with any console value.
    WrapResult Wrap() { return WrapLauncher(config, dir.Path() / "stub.exe", dir.Path() / "app.exe"); }
    LauncherFile Read() { return ReadLauncherFile(FileContent(dir.Path() / "app.exe").View()); }
};

TEST(ConsoleStub, ALauncherFromTheConsoleStubPassesCheckAndShowsItsSubsystem) {
    Wrapped w(PE_SUBSYSTEM_CONSOLE);
    w.config.console = true;
    w.Wrap();
    LauncherFile launcher = w.Read();
    std::vector<Finding> findings = CheckLauncherFile(launcher);
    EXPECT_FALSE(Mentions(findings, "subsystem", true)) << FindingsText(findings, "app.exe");
    EXPECT_TRUE(std::none_of(findings.begin(), findings.end(), [](const Finding &f) { return !f.warning; }))
        << FindingsText(findings, "app.exe");
    EXPECT_NE(LauncherText(launcher, "app.exe").find("subsystem:    Windows console\n"), std::string::npos);
}

TEST(ConsoleStub, WrapRefusesASplashForAConsoleStubAndAGuiStubForConsoleTrue) {
    {
        SCOPED_TRACE("a splash, the console stub given without the key");
        Wrapped w(PE_SUBSYSTEM_CONSOLE);
        w.config.properties[4] = "true";
        w.config.properties[6] = "5";
        w.config.bitmap = w.dir.Write("splash.bmp", fixtures::Bitmap(8, 8));
        try {
            w.Wrap();
            ADD_FAILURE() << "accepted";
        } catch (const FormatError &e) {
            EXPECT_NE(std::string(e.what()).find("splash.on (4): a console launcher shows no splash"), std::string::npos)
                << e.what();
        }
        EXPECT_FALSE(fs::exists(w.dir.Path() / "app.exe"));
    }
    {
        SCOPED_TRACE("console = true, a GUI stub");
        Wrapped w(PE_SUBSYSTEM_GUI);
        w.config.console = true;
        try {
            w.Wrap();
            ADD_FAILURE() << "accepted";
        } catch (const FormatError &e) {
            EXPECT_NE(std::string(e.what()).find("console = true, but the stub " + PathText(w.dir.Path() / "stub.exe") +
                                                 " is no console program; take tovemira-launcher-console.exe"),
                      std::string::npos)
                << e.what();
        }
        EXPECT_FALSE(fs::exists(w.dir.Path() / "app.exe"));
    }
}

TEST(ConsoleStub, CheckFindsASplashInAConsoleLauncher) {
    // Made as a GUI launcher with a splash, then turned into a console one.
    Wrapped w(PE_SUBSYSTEM_GUI);
    w.config.properties[4] = "true";
    w.config.properties[6] = "5";
    w.config.bitmap = w.dir.Write("splash.bmp", fixtures::Bitmap(8, 8));
    w.Wrap();
    EXPECT_FALSE(Mentions(CheckLauncherFile(w.Read()), "console"));
    Bytes file = ReadWholeFile(w.dir.Path() / "app.exe");
    size_t subsystem = w.Read().pe.optionalHeaderOffset + 68;
    file[subsystem] = PE_SUBSYSTEM_CONSOLE;
    w.dir.Write("app.exe", file);
    std::vector<Finding> findings = CheckLauncherFile(w.Read());
    EXPECT_TRUE(Mentions(findings, "splash.on (4): a console launcher shows no splash")) << FindingsText(findings, "x");
    EXPECT_TRUE(Mentions(findings, "splash.image (bitmap 1): a console launcher shows no splash"));
}

}  // namespace
