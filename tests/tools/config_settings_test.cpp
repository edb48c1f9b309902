// --set over a config file (or instead of one) and the starter config that
// `tovemira init` writes.
#include "tools/config/starter_config.h"
#include "tools/config/wrap_config.h"

#include "tools/base/bytes.h"

#include <gtest/gtest.h>

namespace {

using namespace tovemira;
namespace fs = std::filesystem;

// Feeds config text, --set strings and a separate jar path to ParseWrapConfig and compares the
// resulting properties, keyed by numeric id, and paths. The config path serves as the base for
// relative paths in the text, while paths from settings stay as given. The starter config tests
// close the circle: the text StarterConfig writes has to be accepted by the same parser, first as
// written and then with its commented keys switched on.
const fs::path CONFIG = "/projects/app/tovemira.toml";

// Shared by the override, jar and mistake tests, so an edit here changes the expected maps and
// paths of those tests.
const char *const FILE_TEXT = R"(
jar = "app.jar"
icon = "app.ico"
min_version = "1.8"
error_title = "From the file"
wait = true
[splash]
on = true
timeout = 30
)";

// Each setting is split at its first equals sign, so jvm_options=-Dx=a=b stores -Dx=a=b. Of the
// two error_title settings the later one is kept, and splash.timeout=45 replaces the 30 inside the
// file's table.
TEST(ConfigSettings, SettingsOverrideTheFileInOrderAndReachIntoTables) {
    WrapConfig c = ParseWrapConfig(FILE_TEXT, CONFIG,
                                   {"min_version=11", "error_title=My App", "error_title=Later wins",
                                    "wait=false", "splash.timeout=45", "splash.close_title=Main window",
                                    "max_version=", "jvm_options=-Dx=a=b"});
    // The whole map is compared, so an extra property fails too. Property 14 is \"true\" though
    // neither the file nor a setting names it: it is on by default.
    std::map<uint16_t, std::string> expected = {{2, "11"},  {3, ""},           {4, "true"}, {5, "Main window"},
                                                {6, "45"},  {10, "Later wins"}, {12, "-Dx=a=b"}, {14, "true"}};
    EXPECT_EQ(c.properties, expected) << "wait=false leaves the flag out, max_version= stores an empty text";
    EXPECT_EQ(c.icon.value(), fs::path("/projects/app/app.ico")) << "a path in the file stays relative to it";
}

// The empty path leaves no directory to resolve against, so art/app.ico stays as typed. The quotes
// around true make it a string; a bare true is a boolean, which error_title refuses. The single
// quotes of app_args are TOML's literal form, which keeps the inner double quotes.
TEST(ConfigSettings, WithoutAFileSettingsAndTheJarSayItAll) {
    WrapConfig c = ParseWrapConfig("", fs::path(), {"min_version=11", "icon=art/app.ico", "splash.on=true",
                                                    "error_title=\"true\"", "app_args='--mode \"x\"'"},
                                   fs::path("build/app.jar"));
    EXPECT_EQ(c.jar, fs::path("build/app.jar"));
    EXPECT_EQ(c.icon.value(), fs::path("art/app.ico")) << "relative to the current directory";
    std::map<uint16_t, std::string> expected = {{2, "11"}, {4, "true"}, {10, "true"}, {13, "--mode \"x\""}, {14, "true"}};
    EXPECT_EQ(c.properties, expected) << "a quoted value is a TOML string";
}

// The jar replaces the file's app.jar whether it comes as the fourth argument or as a setting, and
// neither is put under /projects/app as the file's own value would be.
TEST(ConfigSettings, TheJarGivenAloneOverridesTheFile) {
    EXPECT_EQ(ParseWrapConfig(FILE_TEXT, CONFIG, {}, fs::path("other.jar")).jar, fs::path("other.jar"));
    EXPECT_EQ(ParseWrapConfig(FILE_TEXT, CONFIG, {"jar=cwd.jar"}).jar, fs::path("cwd.jar"));
}

TEST(ConfigSettings, MistakesNameTheSetting) {
    // Each message starts with the key as typed, so a user with several settings can tell which
    // one failed. The text is searched for, not compared whole, so words may surround it.
    struct Case {
        std::vector<std::string> settings;
        const char *message;
    } cases[] = {
        {{"bogus=1"}, "--set bogus: unknown key"},
        {{"splash.bogus=1"}, "--set splash.bogus: unknown key"},
        {{"min_version"}, "--set min_version: must be key=value"},
        {{"=11"}, "--set =11: must be key=value"},
        {{"min_version.x=1"}, "--set min_version.x: min_version is not a table"},
        {{"splash=1"}, "--set splash: must be a table"},
        {{"splash.=1"}, "--set splash.: the key ends in a dot"},
        {{"error_title=true"}, "--set error_title: must be a string"},
        {{"error_title=\"open"}, "--set error_title: not a TOML value"},
        {{"error_title=" + std::string(128, 'x')}, "--set error_title: too long"},
        {{"jar="}, "--set jar: must not be empty"},
    };
    // Every case starts from the valid FILE_TEXT, so the setting is the only thing that can be
    // refused.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.settings.front());
        try {
            ParseWrapConfig(FILE_TEXT, CONFIG, c.settings);
            ADD_FAILURE() << "accepted";
        } catch (const FormatError &e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
    // With no jar from the text, a setting or the argument, the refusal must mention the option
    // that supplies one.
    try {
        ParseWrapConfig("", fs::path(), {"min_version=11"});
        ADD_FAILURE() << "accepted without a jar";
    } catch (const FormatError &e) {
        EXPECT_NE(std::string(e.what()).find("--jar app.jar"), std::string::npos) << e.what();
    }
}

TEST(StarterConfig, NamesComeFromTheMainClassElseTheJarsName) {
    struct Case {
        std::optional<std::string> mainClass;
        const char *stem, *name;
    } cases[] = {
        {"org.tovemira.sample.Main", "x", "Sample"},
        {"com.acme.PhotoViewer", "x", "PhotoViewer"},
        {"com.acme.EditorMain", "x", "Editor"},
        {"Main", "photo-viewer-2.1", "Photo-viewer"},
        {std::nullopt, "tool", "Tool"},
        {"com.acme.\xC3\xA9l\xC3\xA8ve.Main", "app", "App"},
        {std::nullopt, "my app", "App"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SuggestedName(c.mainClass, c.stem), c.name);
    }
}

TEST(StarterConfig, TheStarterConfigParsesAndStoresTheSuggestions) {
    // The quotes in the jar's name would end a TOML string early, so this also proves that the
    // path is escaped. The parsed path keeps its \"..\" because it is joined to the config's
    // directory without being normalised.
    std::string text = StarterConfig("../build/my \"app\".jar", std::string("org.acme.Editor"), "Editor");
    EXPECT_NE(text.find("# Main-Class: org.acme.Editor"), std::string::npos);
    WrapConfig c = ParseWrapConfig(text, CONFIG);
    EXPECT_EQ(c.jar, fs::path("/projects/app/../build/my \"app\".jar"));
    EXPECT_EQ(c.output.value(), fs::path("/projects/app/Editor.exe"));
    std::map<uint16_t, std::string> expected = {{2, "1.8"}, {10, "Editor"}, {14, "true"}};
    EXPECT_EQ(c.properties, expected);
    // Every commented key is a key the config takes.
    std::string uncommented;
    // Walks from newline to newline and stops when the position reaches the text's size, so it
    // counts on the starter text ending with a newline.
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find('\n', at);
        std::string line = text.substr(at, end - at);
        at = end + 1;
        // Only comments holding \" = \" or opening a table are uncommented; prose such as the
        // Main-Class line stays a comment. A prose comment in the starter text must therefore not
        // contain \" = \", or it would be parsed as a key.
        if (line.rfind("# ", 0) == 0 && line.find(" = ") != std::string::npos) line = line.substr(2);
        else if (line.rfind("# [", 0) == 0) line = line.substr(2);
        uncommented += line + "\n";
    }
    // An unknown key or a value of the wrong type in a commented example would throw here and fail
    // the test.
    WrapConfig all = ParseWrapConfig(uncommented, CONFIG);
    EXPECT_TRUE(all.icon.has_value());
    EXPECT_TRUE(all.bitmap.has_value());
    // A flag set to false is not stored, so it does not count; a new property shown in the starter
    // text changes this number.
    EXPECT_EQ(all.properties.size(), 13u) << "every property but the three flags shown as false";
}

}  // namespace
