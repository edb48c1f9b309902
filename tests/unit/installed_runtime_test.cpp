// The search for an installed runtime inside the version window, and the
// reports of the installed-runtime branch.
#include "tests/unit/launch_fixture.h"

#include "runtime/installed_runtime.h"

#include <cstring>
#include <functional>
#include <optional>
#include <vector>

namespace {

// Runs the installed-runtime search against a fake registry and checks which version, source and
// home it settles on, then does the same through a whole launch to check the message box, the
// download page or the started program. Register writes rows of Version under the registry key
// that each row's root points to. Search tests next set the version window and call Find; launch
// tests set properties and call Launch. All of them share the global fake and launchState, so the
// table loops call FakeReset before setting up each row.
struct Version {
    const std::string *root;
    std::string name;
    std::string home;
};

void Register(const std::vector<Version> &versions)
{
    for (const Version &v : versions)
        FakeAddVersion(*v.root, v.name, v.home);
}

// Derives each home from its name, so a test can work out the expected home from the chosen
// version alone: "1.6" gives "C:\Java\1.6".
std::vector<Version> Jre(const std::vector<std::string> &names)
{
    std::vector<Version> versions;
    for (const std::string &name : names)
        versions.push_back({&kJreKey, name, "C:\\Java\\" + name});
    return versions;
}

class InstalledRuntimeTest : public ::testing::Test {
protected:
    void SetUp() override { FakeReset(); }

    // An empty ceiling leaves the window open at the top, whereas an empty floor merely admits
    // every name.
    void Window(const std::string &floor, const std::string &ceiling = "") { SetVersionWindow(floor, ceiling); }

    // Yields the search's result and the home it wrote. A failed search must leave the home alone,
    // which shows as "<unchanged>".
    std::pair<int, std::string> Find() { return RunSearch(FindInstalledRuntime); }
};

// In ascending byte order; a name that extends another sorts after it, so "1.6.0_01" lies above
// "1.6".
const std::vector<std::string> kSample = {"1.4.2_05", "1.5", "1.5.0_06", "1.6", "1.6.0_01"};

// Names are compared byte by byte, not as version numbers: "1.6.0_9" beats "1.6.0_10" because '9'
// is greater than '1' at the first difference. By the same rule a ceiling of "1.6" shuts out
// "1.6.0_01", and a floor of "1.5.0" shuts out "1.5". Byte 0xE9 must count as 233, above '9' (57);
// as a signed char it would be negative and sort below.
TEST_F(InstalledRuntimeTest, TakesTheGreatestNameInsideTheWindowAsAByteString)
{
    struct Case {
        const char *what;
        std::vector<Version> versions;
        std::string floor, ceiling;
        std::optional<std::string> chosen;   // nullopt: none found
    } cases[] = {
        {"no ceiling", Jre(kSample), "1.5.0", "", "1.6.0_01"},
        {"ceiling 1.6 excludes 1.6.0_01", Jre(kSample), "1.5.0", "1.6", "1.6"},
        {"1.5 lies below the floor 1.5.0", Jre({"1.4.2", "1.5"}), "1.5.0", "", std::nullopt},
        {"1.6.0_9 orders above 1.6.0_10", Jre({"1.6.0_9", "1.6.0_10"}), "1.6", "", "1.6.0_9"},
        {"listing order does not matter", Jre({"1.6.0_10", "1.6.0_9"}), "1.6", "", "1.6.0_9"},
        {"floor and ceiling equal to the name", Jre({"1.4", "1.5", "1.6"}), "1.5", "1.5", "1.5"},
        {"ceiling below floor", Jre(kSample), "1.6", "1.5", std::nullopt},
        {"empty floor admits every name", Jre({"0", "abc", "1.7"}), "", "", "abc"},
        {"bytes compare unsigned", Jre({"1.9", "1.\xE9"}), "1.9", "", "1.\xE9"},
        {"ceiling compares unsigned", Jre({"1.\xE9"}), "1", "1.9z", std::nullopt},
        {"no subkeys", {}, "1.4", "", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // SetUp runs once per test, not once per row; without this reset the versions of earlier
        // rows would still be registered and could win.
        FakeReset();
        Register(c.versions);
        Window(c.floor, c.ceiling);

        auto [found, home] = Find();
        if (c.chosen) {
            EXPECT_EQ(found, 1);
            EXPECT_STREQ(launchState.bestVersion, c.chosen->c_str());
            EXPECT_EQ(launchState.runtimeSource, 1);
            EXPECT_EQ(home, "C:\\Java\\" + *c.chosen);
        } else {
            EXPECT_EQ(found, 0);
            EXPECT_STREQ(launchState.bestVersion, "");
            EXPECT_EQ(launchState.runtimeSource, 0);
            EXPECT_EQ(home, "<unchanged>");
        }
    }
}

// Source 1 is the runtime-environment key and 2 the development-kit key; a tie stays with 1. A
// kit's home gets "\jre" appended as it stands, so a trailing backslash ends up doubled and an
// empty home becomes "\jre".
TEST_F(InstalledRuntimeTest, TheDevelopmentKitWinsOnlyWithAStrictlyGreaterName)
{
    struct Case {
        const char *what;
        std::vector<Version> versions;
        int source;
        std::string home;
    } cases[] = {
        {"same name under both keys",
         {{&kJreKey, "1.6.0_01", "C:\\jre6"}, {&kJdkKey, "1.6.0_01", "C:\\jdk6"}}, 1, "C:\\jre6"},
        {"greater name under the development kit",
         {{&kJreKey, "1.6.0_01", "C:\\jre6"}, {&kJdkKey, "1.6.0_02", "C:\\jdk6"}}, 2, "C:\\jdk6\\jre"},
        {"lesser name under the development kit",
         {{&kJreKey, "1.6.0_02", "C:\\jre6"}, {&kJdkKey, "1.6.0_01", "C:\\jdk6"}}, 1, "C:\\jre6"},
        {"development kit alone, home with a trailing backslash",
         {{&kJdkKey, "1.5.0", "C:\\jdk5\\"}}, 2, "C:\\jdk5\\\\jre"},
        {"development kit alone, empty home", {{&kJdkKey, "1.5.0", ""}}, 2, "\\jre"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        FakeReset();
        Register(c.versions);
        Window("1.5");

        auto [found, home] = Find();
        EXPECT_EQ(found, 1);
        EXPECT_EQ(launchState.runtimeSource, c.source);
        EXPECT_EQ(home, c.home);
    }
}

// Pins the order of registry access: both parent keys are listed before a winner is known, and
// only the winner's version key is opened for its home. In Windows access rights, 9 is querying
// values (1) plus enumerating subkeys (8).
TEST_F(InstalledRuntimeTest, OpensBothKeysToEnumerateAndTheChosenOneToQuery)
{
    Register({{&kJreKey, "1.6", "C:\\jre6"}, {&kJdkKey, "1.7", "C:\\jdk7"}});
    Window("1.5");

    EXPECT_EQ(Find().first, 1);
    // Has to be an ASSERT, since the lines below index three entries.
    ASSERT_EQ(fake.registryOpens.size(), 3u);
    EXPECT_EQ(fake.registryOpens[0].path, kJreKey);
    EXPECT_EQ(fake.registryOpens[0].access, 9u);
    EXPECT_EQ(fake.registryOpens[1].path, kJdkKey);
    EXPECT_EQ(fake.registryOpens[1].access, 9u);
    EXPECT_EQ(fake.registryOpens[2].path, kJdkKey + "\\1.7");
    EXPECT_EQ(fake.registryOpens[2].access, 1u);
}

// The greatest name is settled before its home is read, so a bad home fails the whole search. The
// data must contain a zero byte, which the rows append explicitly, and the home before it may have
// at most 243 characters.
TEST_F(InstalledRuntimeTest, AnUnreadableHomeOfTheChosenVersionFailsTheSearch)
{
    const std::string key16 = kJreKey + "\\1.6";
    struct Case {
        const char *what;
        std::function<void()> spoil;
        std::optional<std::string> home;   // nullopt: the search fails
    } cases[] = {
        {"no JavaHome value", [&] { FakeRegKey(key16).values.clear(); }, std::nullopt},
        {"version key does not open", [&] { FakeRegKey(key16).openFails = true; }, std::nullopt},
        {"subkey listed without a key", [&] { fake.registry.erase(FakeKeyOf(key16)); }, std::nullopt},
        {"data without a zero byte", [&] { FakeRegKey(key16).values["JavaHome"] = "C:\\jre6"; },
         std::nullopt},
        {"no data at all", [&] { FakeRegKey(key16).values["JavaHome"] = ""; }, std::nullopt},
        {"data longer than 1024 bytes",
         [&] { FakeRegKey(key16).values["JavaHome"] = std::string(1100, 'x') + '\0'; }, std::nullopt},
        {"home of 244 characters",
         [&] { FakeRegKey(key16).values["JavaHome"] = std::string(244, 'h') + '\0'; }, std::nullopt},
        {"home of 243 characters",
         [&] { FakeRegKey(key16).values["JavaHome"] = std::string(243, 'h') + '\0'; },
         std::string(243, 'h')},
        {"bytes after the zero byte are ignored",
         [&] { FakeRegKey(key16).values["JavaHome"] = std::string("C:\\jre6\0junk", 12); }, "C:\\jre6"},
        {"runtime-environment key does not open", [&] { FakeRegKey(kJreKey).openFails = true; },
         std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        FakeReset();
        // 1.6 is chosen; the lesser 1.5 has a good home but is no second choice.
        Register({{&kJreKey, "1.5", "C:\\jre5"}, {&kJreKey, "1.6", "C:\\jre6"}});
        Window("1.4");
        // Must follow Register, because it damages keys that Register has just created.
        c.spoil();

        auto [found, home] = Find();
        EXPECT_EQ(found, c.home ? 1 : 0);
        EXPECT_EQ(home, c.home.value_or("<unchanged>"));
    }
}

// The limit of 243 characters applies after "\jre" is added: 239 + 4 = 243 still fits, 240 + 4 =
// 244 does not.
TEST_F(InstalledRuntimeTest, AHomeUnderTheDevelopmentKitMustLeaveRoomForJre)
{
    struct Case {
        size_t length;
        int found;
    } cases[] = {{239, 1}, {240, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.length);
        FakeReset();
        Register({{&kJdkKey, "1.6", std::string(c.length, 'k')}});
        Window("1.4");
        EXPECT_EQ(Find().first, c.found);
    }
}

TEST_F(InstalledRuntimeTest, SubkeyNamesLongerThanAVersionCanHoldArePassedOver)
{
    // Each of these names sorts above "1.6", so "1.6" can win only if the longer name was skipped.
    // The limit lies between them: 127 characters are accepted, 128 are not.
    std::string longest(127, '1'), tooLong = "2" + std::string(127, '0');
    struct Case {
        std::vector<std::string> names;
        std::string chosen;
    } cases[] = {
        {{"1.6", tooLong}, "1.6"},
        {{"1.6", longest}, longest},
        {{"1.6", std::string(600, '9')}, "1.6"},
    };
    for (const Case &c : cases) {
        FakeReset();
        Register(Jre(c.names));
        Window("1");
        EXPECT_EQ(Find().first, 1);
        EXPECT_EQ(std::string(launchState.bestVersion), c.chosen);
    }
}

// Unlike the 600-character name above, which is skipped, this one stops the enumeration. It is
// added ahead of "1.6", so that version is never reached although it lies inside the window.
TEST_F(InstalledRuntimeTest, ASubkeyNameThatDoesNotFitTheNameBufferEndsTheScan)
{
    FakeAddSubkeyName(kJreKey, std::string(1024, '9'));
    Register(Jre({"1.6"}));
    Window("1");

    EXPECT_EQ(Find().first, 0);
}

// The installed-runtime branch as the launch sees it: the version message,
// then the download page; or the message that javaw.exe is missing.
TEST_F(InstalledRuntimeTest, TheVersionMessageNamesTheWindowAndOpensTheDownloadPage)
{
    // No version is registered, so every window fails. A missing and an empty ceiling both print
    // the floor alone, and a reversed window is printed as given. Each row needs a floor, since it
    // is dereferenced unchecked; an empty one still counts as set.
    struct Case {
        std::optional<std::string> floor, ceiling;
        std::string text;
    } cases[] = {
        {"1.4.2", std::nullopt, "1.4.2"},
        {"1.4.2", "", "1.4.2"},
        {"1.5.0", "1.6", "1.5.0 - 1.6"},
        {"1.6", "1.5", "1.6 - 1.5"},
        {"", std::nullopt, ""},
        {"", "1.3", " - 1.3"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        FakeReset();
        PlaceLauncher();
        FakeSetProperty(PROP_VERSION_FLOOR, *c.floor);
        if (c.ceiling)
            FakeSetProperty(PROP_VERSION_CEILING, *c.ceiling);

        EXPECT_EQ(Launch(), 1);
        ExpectOnlyReport(std::string(MSG_VERSION_NOT_FOUND) + c.text, "Erro");
        EXPECT_EQ(fake.shellOpens, std::vector<std::string>{JAVA_DOWNLOAD_PAGE});
        // One box had been shown when the page was opened, so the message comes first.
        EXPECT_EQ(fake.boxesBeforeShellOpen, std::vector<size_t>{1});
    }
}

// A version inside the window was found here, so the report is about the missing program and no
// download is offered.
TEST_F(InstalledRuntimeTest, AFoundHomeWithoutJavawIsReportedWithoutTheDownloadPage)
{
    struct Case {
        const char *what;
        std::vector<Version> versions;
    } cases[] = {
        {"runtime environment, no bin", {{&kJreKey, "1.6", "C:\\jre6"}}},
        {"runtime environment, empty home", {{&kJreKey, "1.6", ""}}},
        {"development kit without jre", {{&kJdkKey, "1.6", "C:\\jdk6"}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        FakeReset();
        PlaceLauncher();
        FakeAddDir("C:\\jre6");
        PlaceJavaw("C:\\jdk6");   // the kit's own bin does not count: its runtime is in jre
        // An empty home is no home, although "\bin\javaw.exe" names a file on
        // the current drive.
        PlaceJavaw("C:");
        FakeSetProperty(PROP_VERSION_FLOOR, "1.5");
        Register(c.versions);

        EXPECT_EQ(Launch(), 1);
        ExpectOnlyReport(MSG_JAVAW_MISSING, "Erro");
        EXPECT_TRUE(fake.shellOpens.empty());
    }
}

// Both homes have a javaw.exe, so the started path shows that the kit's greater name decided.
TEST_F(InstalledRuntimeTest, ADevelopmentKitRuntimeStartsFromItsJreDirectory)
{
    PlaceLauncher();
    FakeSetProperty(PROP_VERSION_FLOOR, "1.5");
    Register({{&kJreKey, "1.5.0_06", "C:\\jre5"}, {&kJdkKey, "1.6.0_01", "C:\\jdk6"}});
    PlaceJavaw("C:\\jre5");
    PlaceJavaw("C:\\jdk6\\jre");

    EXPECT_EQ(Launch(), 0);
    ASSERT_EQ(fake.spawns.size(), 1u);
    EXPECT_EQ(fake.spawns[0].program, "C:\\jdk6\\jre\\bin\\javaw.exe");
}

// Version 1.5 is registered, has its javaw.exe and lies below the ceiling, so only the absent
// floor property can stop the launch. An empty floor behaves differently: it leads to a search and
// the version message.
TEST_F(InstalledRuntimeTest, AMissingFloorReportsNoRuntimeWithoutReadingTheRegistry)
{
    PlaceLauncher();
    FakeSetProperty(PROP_VERSION_CEILING, "1.6");
    Register(Jre({"1.5"}));
    PlaceJavaw("C:\\Java\\1.5");

    EXPECT_EQ(Launch(), 1);
    ExpectOnlyReport(MSG_NO_RUNTIME, "Erro");
    EXPECT_TRUE(fake.registryOpens.empty());
    EXPECT_TRUE(fake.shellOpens.empty());
    // The ceiling property is set, yet it must not have been copied into the state when the floor
    // is missing.
    EXPECT_STREQ(launchState.versionCeiling, "");
}

} // namespace
