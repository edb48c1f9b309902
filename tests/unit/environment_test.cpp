// %NAME% in the launcher's texts (property 19) and the two variables the
// launcher sets for itself and the application.
#include "core/environment.h"
#include "tests/unit/launch_fixture.h"

#include <functional>

namespace {

// B holds the text %A% to show whether a value is scanned a second time. WIDE holds U+0141, which
// Latin-1 lacks, followed by U+00E9, which it has, so that one value shows both outcomes.
class ExpandTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FakeReset();
        fake.environment["A"] = "alpha";
        fake.environment["B"] = "%A%";
        fake.environmentWide["WIDE"] = u"\u0141\u00E9";
    }
};

// Pins down the syntax: the expected text of an unset or malformed name is the input itself, so a
// configuration with stray percent signs is passed on unharmed.
TEST_F(ExpandTest, ReplacesSetNamesAndKeepsEverythingElse)
{
    // With 256 characters the name is one too many to be taken as a name, and the text must come
    // back whole, both percent signs included.
    const std::string longName(256, 'N');
    struct Case {
        const char *what;
        std::string text, result;
    } cases[] = {
        {"a set name", "-Dx=%A%", "-Dx=alpha"},
        {"names in any case", "%a%", "alpha"},
        {"%% is one %", "%%A%%", "%A%"},
        {"a lone %", "100% of %A%", "100% of alpha"},
        {"unset stays whole", "%UNSET%", "%UNSET%"},
        {"unset, then a name-like rest", "%UNSET%A%", "%UNSET%A%"},
        {"several in a text", "x%A%y%A%z", "xalphayalphaz"},
        {"a blank ends no name", "% A %", "% A %"},
        {"no closing %", "%A", "%A"},
        {"a value is not scanned again", "%B%", "%A%"},
        {"a character the code page lacks is ?", "%WIDE%", "?\xE9"},
        {"a name of 256 characters is none", "%" + longName + "%", "%" + longName + "%"},
        {"nothing to expand", "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Holds the longest expected result, the 258 characters of the overlong name between its
        // percent signs, plus the NUL.
        char out[64 + 260];
        ASSERT_EQ(ExpandVariables(c.text.c_str(), out, sizeof out), 1);
        EXPECT_EQ(std::string(out), c.result);
    }
}

TEST_F(ExpandTest, AResultThatDoesNotFitIsRefusedNeverCut)
{
    // Shows the limit from both sides: \"-Dx=alph\" is 8 characters and fits with its NUL, the
    // expanded text of 9 does not, and 9 plain characters without any variable are refused by the
    // same rule.
    char out[9];   // "-Dx=alpha" needs 10 with its NUL
    EXPECT_EQ(ExpandVariables("-Dx=alph", out, sizeof out), 1);
    EXPECT_EQ(ExpandVariables("-Dx=%A%", out, sizeof out), 0);
    EXPECT_EQ(ExpandVariables("123456789", out, sizeof out), 0);
    fake.environment["HUGE"] = std::string(1100, 'h');   // longer than a value the launcher reads
    char big[PROP_OPTIONS_SIZE];
    EXPECT_EQ(ExpandVariables("%HUGE%", big, sizeof big), 0);
}

// Prepares a launch that would succeed, with variables in the options, the arguments and the
// working directory. The flag that turns expansion on is left unset, so each test chooses it.
class VariablesLaunchTest : public LaunchTest {
protected:
    void SetUp() override
    {
        LaunchTest::SetUp();
        FakeSetProperty(PROP_RUNTIME_DIR, "jre");
        PlaceJavaw("C:\\Apps\\Tool\\jre");
        FakeSetProperty(PROP_RUNTIME_OPTIONS, "-Dhome=%TOVEMIRA_EXE_DIR% -Dlog=%LOCALAPPDATA%\\App");
        FakeSetProperty(PROP_APP_ARGS, "--exe %TOVEMIRA_EXE% %%");
        FakeSetProperty(PROP_WORK_DIR, "%SUB%");
        fake.environment["LOCALAPPDATA"] = "C:\\Users\\me\\Local";
        fake.environment["SUB"] = "data";
        FakeAddDir("C:\\Apps\\Tool\\data");
    }
};

TEST_F(VariablesLaunchTest, WithoutTheFlagEveryTextStaysAsWritten)
{
    // Without expansion the working directory is literally named %SUB%, so a directory of that
    // name must exist.
    FakeAddDir("C:\\Apps\\Tool\\%SUB%");
    EXPECT_EQ(Launch(), 0);
    ASSERT_EQ(fake.spawns.size(), 1u);
    EXPECT_EQ(fake.spawns[0].argumentLine, "-Dhome=%TOVEMIRA_EXE_DIR% -Dlog=%LOCALAPPDATA%\\App -jar \"" + kLauncher
                                               + "\" --exe %TOVEMIRA_EXE% %%");
    EXPECT_EQ(std::string(launchState.workDir), "C:\\Apps\\Tool/%SUB%");
    // With neither flag set the launcher must leave the environment the application inherits
    // untouched.
    EXPECT_TRUE(fake.environmentSets.empty());
}

TEST_F(VariablesLaunchTest, WithTheFlagOptionsArgumentsAndWorkingDirectoryAreExpanded)
{
    // The same texts now expand: %SUB% becomes data, which SetUp created, and the doubled percent
    // sign at the end of the arguments becomes a single one.
    FakeSetProperty(PROP_EXPAND_VARIABLES, "true");
    EXPECT_EQ(Launch(), 0);
    ASSERT_EQ(fake.spawns.size(), 1u);
    EXPECT_EQ(fake.spawns[0].argumentLine, "-Dhome=C:\\Apps\\Tool -Dlog=C:\\Users\\me\\Local\\App -jar \"" + kLauncher
                                               + "\" --exe " + kLauncher + " %");
    EXPECT_EQ(std::string(launchState.workDir), "C:\\Apps\\Tool/data");
    // The fake keeps the current directory as a lower-case key, so the expected path has to go
    // through FakeKeyOf.
    EXPECT_EQ(fake.spawns[0].currentDirectory, FakeKeyOf("C:\\Apps\\Tool\\data"));
}

TEST_F(VariablesLaunchTest, AnExpandedAbsoluteWorkingDirectoryIsTakenAsItIs)
{
    FakeSetProperty(PROP_EXPAND_VARIABLES, "true");
    // The expanded value begins with a drive, so it must not be joined to the launcher's directory
    // as \"data\" is.
    FakeSetProperty(PROP_WORK_DIR, "%LOCALAPPDATA%\\App");
    FakeAddDir("C:\\Users\\me\\Local\\App");
    EXPECT_EQ(Launch(), 0);
    EXPECT_EQ(std::string(launchState.workDir), "C:\\Users\\me\\Local\\App");
}

TEST_F(VariablesLaunchTest, AnExpansionThatDoesNotFitIsRefusedWithItsItem)
{
    struct Case {
        uint16_t id;
        const char *item;
    } cases[] = {
        {PROP_RUNTIME_OPTIONS, MSG_ITEM_RUNTIME_OPTIONS},
        {PROP_APP_ARGS, MSG_ITEM_APP_ARGS},
        {PROP_WORK_DIR, MSG_ITEM_WORK_DIR},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.item);
        SetUp();
        FakeSetProperty(PROP_EXPAND_VARIABLES, "true");
        fake.environment["BIG"] = std::string(1000, 'b');
        // Replaces one of the three texts by 3000 expanded characters while the other two stay
        // valid, so the report has to name the right item.
        FakeSetProperty(c.id, "%BIG%%BIG%%BIG%");
        EXPECT_EQ(Launch(), 1);
        ExpectOnlyReport(TooLongText(c.item), "Erro");
    }
}

TEST_F(VariablesLaunchTest, TheLauncherSetsItsPathAndDirectoryWithEitherFlag)
{
    struct Case {
        const char *what;
        uint16_t flag;
        std::string launcher, dir;
    } cases[] = {
        {"variables", PROP_EXPAND_VARIABLES, kLauncher, "C:\\Apps\\Tool"},
        {"options files", PROP_OPTIONS_FILE, kLauncher, "C:\\Apps\\Tool"},
        {"at a drive's root", PROP_EXPAND_VARIABLES, "C:\\tool.exe", "C:"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Not SetUp, because each row places its launcher at its own path. No runtime is set up,
        // so the launch result is ignored; only the variables set along the way count.
        FakeReset();
        PlaceLauncher(c.launcher);
        FakeSetProperty(c.flag, "true");
        Launch();
        using Set = std::pair<std::u16string, std::u16string>;
        // Checks names, values, order and number of the settings at once. At a drive's root the
        // directory is \"C:\", without a closing backslash.
        EXPECT_EQ(fake.environmentSets,
                  (std::vector<Set>{{u"TOVEMIRA_EXE", FakeWiden(c.launcher)}, {u"TOVEMIRA_EXE_DIR", FakeWiden(c.dir)}}));
    }
}

} // namespace
