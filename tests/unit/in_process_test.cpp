// The application in the launcher's own process (property 15) on the fake
// machine: the choice between
// jli.dll and the spawned javaw.exe, the hand-off to the launch thread and
// the watchdog on it, and the app user model id (property 16).
#include "tests/unit/fake_window.h"
#include "tests/unit/launch_fixture.h"

#include <functional>
#include <vector>

namespace {

using Words = std::vector<std::string>;

const std::string kHome = "C:\\Apps\\Tool\\jre";
const std::string kJli = kHome + "\\bin\\jli.dll";

class InProcessTest : public LaunchTest {
protected:
    void SetUp() override
    {
        LaunchTest::SetUp();
        FakeWindowReset();
        FakeSetProperty(PROP_RUNTIME_DIR, "jre");
        FakeSetProperty(PROP_IN_PROCESS, "true");
        PlaceJavaw(kHome);
        FakeAddFile(kHome + "\\bin\\java.dll", 100000);
        FakeAddLibrary(kJli);
        PlaceRelease(kHome, "17.0.9");
        fakeWindowScript.processEndsAtTick = 2;
    }

    // The runtime home as the directory above the launcher's (C:\\Apps),
    // reached as runtime_dir, its release naming `version` ("": none).
    static void PlaceRuntimeAbove(const char *runtimeDir, const std::string &version)
    {
        FakeSetProperty(PROP_RUNTIME_DIR, runtimeDir);
        PlaceJavaw("C:\\Apps");
        FakeAddFile("C:\\Apps\\bin\\java.dll", 1);
        FakeAddLibrary("C:\\Apps\\bin\\jli.dll");
        if (!version.empty())
            PlaceRelease("C:\\Apps", version);
    }

    // The runtime's release file, naming `version`.
    static void PlaceRelease(const std::string &home, const std::string &version)
    {
        FakeAddTextFile(home + "\\release", "IMPLEMENTOR=\"x\"\nJAVA_VERSION=\"" + version + "\"\n");
    }

    // The launch ran in-process: one JLI_Launch call, no spawn, and the
    // DLL directory is the home's bin.
    void ExpectInProcess(const std::string &bin)
    {
        EXPECT_TRUE(fake.spawns.empty());
        ASSERT_EQ(fake.jliCalls.size(), 1u);
        ASSERT_EQ(fake.dllDirectories.size(), 1u);
        EXPECT_EQ(FakeKeyOf(fake.dllDirectories[0]), FakeKeyOf(bin));
    }

    // The launch started javaw.exe exactly as without property 15.
    void ExpectSpawned()
    {
        EXPECT_TRUE(fake.jliCalls.empty());
        ASSERT_EQ(fake.spawns.size(), 1u);
        EXPECT_EQ(fake.spawns[0].program, "C:\\Apps\\Tool/jre\\bin\\javaw.exe");
        EXPECT_EQ(fake.spawns[0].argumentLine, "-jar \"" + kLauncher + "\"");
        EXPECT_TRUE(fake.dllDirectories.empty() || fake.dllDirectories.back().empty())
            << "the DLL search is left changed";
        EXPECT_EQ(fake.threadsStarted, 0);
    }
};

TEST_F(InProcessTest, CallsJliLaunchWithTheWordsOfTheSpawnedLineAndJavawsFlags)
{
    FakeSetProperty(PROP_RUNTIME_OPTIONS, "-Xmx64m \"-Dtitle=My App\" -Dq=\\\"x\\\"");
    FakeSetProperty(PROP_APP_ARGS, "--mode \"a b\"");
    fake.jliResult = 7;
    EXPECT_EQ(Launch("\"two words\"  C:\\dir\\ last"), 7);
    ExpectInProcess(kHome + "\\bin");
    const FakeJliCall &call = fake.jliCalls[0];
    EXPECT_EQ(call.argv, (Words{kLauncher, "-Xmx64m", "-Dtitle=My App", "-Dq=\"x\"", "-jar", kLauncher, "--mode",
                                "a b", "two words", "C:\\dir\\", "last"}));
    EXPECT_TRUE(call.argvNullEnded);
    EXPECT_EQ(call.jargc, 0);
    EXPECT_TRUE(call.jargvNull);
    EXPECT_EQ(call.appclassc, 0);
    EXPECT_TRUE(call.appclassvNull);
    EXPECT_EQ(call.fullversion, "");
    EXPECT_EQ(call.dotversion, "");
    EXPECT_EQ(call.pname, "java");
    EXPECT_EQ(call.lname, "java");
    EXPECT_EQ(call.javaargs, 0);
    EXPECT_EQ(call.cpwildcard, 1);
    EXPECT_EQ(call.javaw, 1);
    EXPECT_EQ(call.ergo, 0);
    EXPECT_EQ(FakeKeyOf(fake.loadedModules.back()), FakeKeyOf(kJli));
}

TEST_F(InProcessTest, TakesAnInstalledRuntimeToo)
{
    fake.properties.erase(PROP_RUNTIME_DIR);
    FakeSetProperty(PROP_VERSION_FLOOR, "11");
    FakeAddVersion(kJreKey, "11.0.21", "C:\\Java\\jre11");
    PlaceJavaw("C:\\Java\\jre11");
    FakeAddLibrary("C:\\Java\\jre11\\bin\\jli.dll");
    PlaceRelease("C:\\Java\\jre11", "11.0.21");
    EXPECT_EQ(Launch(), 0);
    ExpectInProcess("C:\\Java\\jre11\\bin");
}

// Before Java 9 jli.dll takes its runtime only from the launcher's place
// (the directory above the launcher's) or from the registry's public
// runtime of the version it is asked for (none); it never looks beside
// itself and ends the process when it finds nothing. Such a runtime runs
// in-process only when it is the one above the launcher's directory.
TEST_F(InProcessTest, BeforeJava9OnlyTheRuntimeAboveTheLauncherRunsInProcess)
{
    struct Case {
        const char *what;
        std::function<void()> setUp;
        bool inProcess;
    } cases[] = {
        {"Java 8 beside the launcher", [] { PlaceRelease(kHome, "1.8.0_392"); }, false},
        {"Java 7 beside the launcher", [] { PlaceRelease(kHome, "1.7.0_80"); }, false},
        {"no release file", [] { fake.files.erase(FakeKeyOf(kHome + "\\release")); }, false},
        {"a release without JAVA_VERSION",
         [] { FakeAddTextFile(kHome + "\\release", "IMPLEMENTOR=\"x\"\n"); }, false},
        {"Java 9", [] { PlaceRelease(kHome, "9"); }, true},
        {"Java 9.0.4", [] { PlaceRelease(kHome, "9.0.4"); }, true},
        {"Java 21", [] { PlaceRelease(kHome, "21.0.1"); }, true},
        {"installed Java 8",
         [] {
             fake.properties.erase(PROP_RUNTIME_DIR);
             FakeSetProperty(PROP_VERSION_FLOOR, "1.8");
             FakeAddVersion(kJreKey, "1.8.0_381", "C:\\Java\\jre8");
             PlaceJavaw("C:\\Java\\jre8");
             FakeAddLibrary("C:\\Java\\jre8\\bin\\jli.dll");
             PlaceRelease("C:\\Java\\jre8", "1.8.0_381");
         },
         false},
        {"Java 8 above the launcher, the resolved one",
         [] { PlaceRuntimeAbove("..", "1.8.0_392"); },
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        c.setUp();
        EXPECT_EQ(Launch(), 0);
        EXPECT_EQ(fake.jliCalls.size(), c.inProcess ? 1u : 0u);
        EXPECT_EQ(fake.spawns.size(), c.inProcess ? 0u : 1u);
        EXPECT_TRUE(fake.messageBoxes.empty());
    }
}

TEST_F(InProcessTest, StartsJavawWhenJliDllCannotServe)
{
    struct Case {
        const char *what;
        std::function<void()> setUp;
    } cases[] = {
        {"no jli.dll (a runtime before Java 7)", [] { fake.files.erase(FakeKeyOf(kJli)); }},
        {"jli.dll that does not load", [] { fake.libraries.clear(); }},
        {"jli.dll of another bitness", [] { fake.libraries[FakeKeyOf(kJli)].loads = false; }},
        {"jli.dll without JLI_Launch", [] { fake.libraries[FakeKeyOf(kJli)].exportsLaunch = false; }},
        {"another runtime in the directory above the launcher's",
         [] { FakeAddFile("C:\\Apps\\bin\\java.dll", 1); }},
        {"another runtime in jre below the directory above",
         [] { FakeAddFile("C:\\Apps\\jre\\bin\\java.dll", 1); }},
        {"the flag is not exactly true", [] { FakeSetProperty(PROP_IN_PROCESS, "True"); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        c.setUp();
        EXPECT_EQ(Launch(), 0);   // spawned, neither splash nor wait: returns at once
        ExpectSpawned();
    }
}

// The runtime that jli.dll finds above the launcher's directory is the
// resolved one: no mix. The first bin found there counts (a jre\bin beside
// it is never looked at), and paths are compared as Windows compares them,
// whatever their letter case.
TEST_F(InProcessTest, TheRuntimeAboveTheLauncherMayBeTheResolvedOne)
{
    struct Case {
        const char *what;
        const char *runtimeDir;
        std::function<void()> setUp;
    } cases[] = {
        {"reached as ..", "..", [] {}},
        {"reached in another letter case", "..\\..\\APPS", [] {}},
        {"with another jre\\bin\\java.dll beside it", "..",
         [] { FakeAddFile("C:\\Apps\\jre\\bin\\java.dll", 1); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        PlaceRuntimeAbove(c.runtimeDir, "");
        c.setUp();
        EXPECT_EQ(Launch(), 0);
        ExpectInProcess("C:\\Apps\\bin");
    }
}

// In-process the launcher's process is the application's: per-monitor
// DPI-aware from Java 9 on, as the runtime's javaw.exe declares itself; a
// Java 8 application stays unaware (it does not scale), and so does the
// launcher of a spawned start.
TEST_F(InProcessTest, DpiAwareFromJava9OnAndOnlyInProcess)
{
    struct Case {
        const char *what;
        std::function<void()> setUp;
        int dpiAwareCalls;
    } cases[] = {
        {"Java 17 in-process", [] {}, 1},
        {"Java 8 above the launcher, in-process",
         [] { PlaceRuntimeAbove("..", "1.8.0_392"); },
         0},
        {"Java 17 whose jli.dll does not load: spawned", [] { fake.libraries[FakeKeyOf(kJli)].loads = false; }, 0},
        {"Java 17 without the flag: spawned", [] { fake.properties.erase(PROP_IN_PROCESS); }, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        c.setUp();
        EXPECT_EQ(Launch(), 0);
        EXPECT_EQ(fake.dpiAwareCalls, c.dpiAwareCalls);
    }
}

TEST_F(InProcessTest, WinsOverTheProcessAlias)
{
    FakeSetProperty(PROP_PROCESS_ALIAS, "true");
    EXPECT_EQ(Launch(), 0);
    ExpectInProcess(kHome + "\\bin");
    EXPECT_TRUE(fake.copies.empty());
    EXPECT_TRUE(fake.madeDirs.empty());
}

// The launcher's thread keeps the splash and the watchdog; JLI_Launch runs
// on a thread started after the timer is armed, and the watchdog reads that
// thread's status until it ends. No wait flag is needed.
TEST_F(InProcessTest, HandsTheLaunchToAThreadAndWatchesIt)
{
    FakeSetProperty(PROP_SPLASH_ON, "true");
    FakeSetProperty(PROP_SPLASH_SECONDS, "30");
    fake.jliResult = 300;
    fakeWindowScript.processEndsAtTick = 3;
    EXPECT_EQ(Launch(), 300);
    EXPECT_EQ(fake.threadsStarted, 1);
    EXPECT_EQ(FakeWindowEvents(), "create load bitmap rect move 362 284 show 10 update timer 1 1000 thread "
                                  "tick 1 tick 2 tick 3 kill 1 quit");
    ASSERT_FALSE(fakeWindowRecord.processesQueried.empty());
    EXPECT_EQ(fakeWindowRecord.processesQueried.back(), (PlatformProcess)0x7001);
}

// Without the splash the launcher's thread owns no window: it waits for
// the launch thread and takes its status, with no wait flag set.
TEST_F(InProcessTest, WithoutTheSplashWaitsForTheThreadWithoutAWindow)
{
    fake.jliResult = 300;
    fakeWindowScript.processEndsAtTick = 3;
    EXPECT_EQ(Launch(), 300);
    EXPECT_EQ(FakeWindowEvents(), "thread wait");
    EXPECT_EQ(fakeWindowRecord.processesQueried, std::vector<PlatformProcess>{(PlatformProcess)0x7001});
}

TEST_F(InProcessTest, NoThreadWhenTheWatchdogCannotStart)
{
    FakeSetProperty(PROP_SPLASH_ON, "true");
    FakeSetProperty(PROP_SPLASH_SECONDS, "30");
    fakeWindowScript.setTimerFails = true;
    EXPECT_EQ(Launch(), 1);
    EXPECT_EQ(fake.threadsStarted, 0);
    EXPECT_TRUE(fake.jliCalls.empty());
}

TEST_F(InProcessTest, AThreadThatCannotStartIsReported)
{
    fake.threadFails = true;
    EXPECT_EQ(Launch(), 1);
    ASSERT_EQ(fake.messageBoxes.size(), 1u);
    EXPECT_EQ(fake.messageBoxes[0].text.rfind(MSG_SPAWN_FAILED, 0), 0u);
    EXPECT_TRUE(fake.spawns.empty());
}

// The application is this process: after the time-out message the launcher
// waits on for it instead of ending it, and returns its status.
TEST_F(InProcessTest, ASplashTimeOutErrorLeavesTheApplicationRunning)
{
    FakeSetProperty(PROP_SPLASH_ON, "true");
    FakeSetProperty(PROP_SPLASH_SECONDS, "1");
    FakeSetProperty(PROP_SPLASH_CLOSE_TITLE, "Never");
    FakeSetProperty(PROP_SPLASH_TIMEOUT_FAILS, "true");
    fake.jliResult = 4;
    fakeWindowScript.processEndsAtTick = 5;
    EXPECT_EQ(Launch(), 4);
    ASSERT_EQ(fake.messageBoxes.size(), 1u);
    EXPECT_EQ(fake.messageBoxes[0].text, MSG_START_TIMEOUT);
    EXPECT_EQ(fakeWindowRecord.quitTicks, std::vector<int>{5});
}

TEST_F(InProcessTest, TheSplashClosesOnTheApplicationsWindow)
{
    FakeSetProperty(PROP_SPLASH_ON, "true");
    FakeSetProperty(PROP_SPLASH_SECONDS, "30");
    FakeSetProperty(PROP_SPLASH_CLOSE_TITLE, "Main Window");
    fakeWindowScript.windows = {{"Tool - Main Window", 2}};
    fakeWindowScript.processEndsAtTick = 6;
    fake.jliResult = 0;
    EXPECT_EQ(Launch(), 0);
    EXPECT_FALSE(FakeSplashVisible());
    EXPECT_EQ(fakeWindowRecord.quitTicks, std::vector<int>{6});
}

// Property 16: set in-process before any window exists, as stored; not set
// for a spawned start, nor when over-long; its absence stops nothing.
TEST_F(InProcessTest, SetsTheAppUserModelIdBeforeTheFirstWindow)
{
    FakeSetProperty(PROP_APP_USER_MODEL_ID, "Example.Tool.Main");
    FakeSetProperty(PROP_SPLASH_ON, "true");
    FakeSetProperty(PROP_SPLASH_SECONDS, "30");
    EXPECT_EQ(Launch(), 0);
    EXPECT_EQ(fake.appUserModelIds, std::vector<std::u16string>{u"Example.Tool.Main"});
    EXPECT_EQ(FakeWindowEvents().rfind("aumid create ", 0), 0u) << FakeWindowEvents();
}

TEST_F(InProcessTest, TheAppUserModelIdOnlyInProcessAndWhole)
{
    struct Case {
        const char *what;
        std::function<void()> setUp;
        bool jliCalled;
    } cases[] = {
        {"spawned start", [] { fake.libraries.clear(); }, false},
        {"129 characters", [] { FakeSetProperty(PROP_APP_USER_MODEL_ID, std::string(129, 'a')); }, true},
        {"the call is absent (before Windows 7)", [] { fake.appUserModelIdAbsent = true; }, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        FakeSetProperty(PROP_APP_USER_MODEL_ID, "Example.Tool");
        c.setUp();
        Launch();
        EXPECT_TRUE(fake.appUserModelIds.empty());
        EXPECT_EQ(fake.jliCalls.size(), c.jliCalled ? 1u : 0u);
    }
}

// The longest id Windows takes, 128 characters, is set whole.
TEST_F(InProcessTest, AnAppUserModelIdOf128CharactersIsSet)
{
    FakeSetProperty(PROP_APP_USER_MODEL_ID, std::string(128, 'a'));
    EXPECT_EQ(Launch(), 0);
    EXPECT_EQ(fake.appUserModelIds, std::vector<std::u16string>{std::u16string(128, u'a')});
}

} // namespace
