// The launch sequence on the fake machine: the failure reports and exit
// codes, the joins to the launcher's directory, the working directory, the
// order and source of the property reads, the start of the runtime, and the
// show state and arguments tail taken at process start-up.
#include "tests/unit/launch_fixture.h"

#include <functional>
#include <vector>

namespace {

// Runs the whole launcher on the fake machine and judges it by what the fake recorded: message
// boxes, started processes, property reads and opened pages. Each table row starts with FakeReset
// and PlaceLauncher, so that records of the row before do not count, then adds its own properties
// and files and calls Launch. The runtime constants are spelled with a slash after the launcher's
// directory because the launcher joins the two that way, and the started program is compared as
// exact text.
const std::string kTitle = "Minha Aplica\xE7\xE3o";
const std::string kJre = "C:\\Apps\\Tool/jre";
const std::string kJavaw = kJre + "\\bin\\javaw.exe";

TEST_F(LaunchTest, EveryFailureIsReportedOnceUnderItsCaptionAndEndsWithOne)
{
    // The first four rows fail before the launcher's own file is open as a module. The stored
    // title is read through that module, so these reports carry the default caption Erro although
    // every row stores kTitle.
    struct Case {
        const char *what;
        std::function<void()> setUp;
        std::string text;
        std::string caption;
        bool opensDownloadPage;
    } cases[] = {
        {"no handle for the running image", [] { fake.imageHandleFails = true; },
         MSG_NO_EXE_PATH, "Erro", false},
        {"no file name for the running image", [] { fake.moduleFileName.clear(); },
         MSG_NO_EXE_PATH, "Erro", false},
        {"file name without a backslash", [] { fake.moduleFileName = "tool.exe"; },
         MSG_NO_EXE_PATH, "Erro", false},
        {"launcher file cannot be opened as a module", [] { fake.loadModuleFails = true; },
         std::string(MSG_EXE_NOT_FOUND) + kLauncher, "Erro", false},
        {"no runtime directory and no floor", [] {}, MSG_NO_RUNTIME, kTitle, false},
        {"runtime directory without javaw.exe and no floor",
         [] { FakeSetProperty(PROP_RUNTIME_DIR, "jre"); FakeAddDir(kJre + "\\bin"); },
         MSG_NO_RUNTIME, kTitle, false},
        {"no installed runtime in the window", [] { FakeSetProperty(PROP_VERSION_FLOOR, "1.4.2"); },
         std::string(MSG_VERSION_NOT_FOUND) + "1.4.2", kTitle, true},
        {"installed runtime without javaw.exe",
         [] {
             // The registry names a home whose bin directory exists but holds no javaw.exe. The
             // search therefore succeeds and the later file check fails, which gives a different
             // report from finding no version at all, and no download page.
             FakeSetProperty(PROP_VERSION_FLOOR, "1.4.2");
             FakeAddVersion(kJreKey, "1.6.0_01", "C:\\Java\\jre6");
             FakeAddDir("C:\\Java\\jre6\\bin");
         },
         MSG_JAVAW_MISSING, kTitle, false},
        {"installed runtime with an empty home",
         [] {
             FakeSetProperty(PROP_VERSION_FLOOR, "1.4.2");
             FakeAddVersion(kJreKey, "1.6.0_01", "");
         },
         MSG_JAVAW_MISSING, kTitle, false},
        {"the runtime cannot be started",
         [] {
             FakeSetProperty(PROP_RUNTIME_DIR, "jre");
             PlaceJavaw(kJre);
             fake.spawnFails = true;
             fake.spawnErrorText = "Exec format error";
         },
         std::string(MSG_SPAWN_FAILED) + "Exec format error", kTitle, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        FakeReset();
        PlaceLauncher();
        FakeSetProperty(PROP_ERROR_TITLE, kTitle);
        // The row's own step comes last because some rows undo the common setup, such as clearing
        // the file name that PlaceLauncher has just set.
        c.setUp();

        EXPECT_EQ(Launch("arg"), 1);
        ASSERT_EQ(fake.messageBoxes.size(), 1u);
        EXPECT_EQ(fake.messageBoxes[0].text, c.text);
        EXPECT_EQ(fake.messageBoxes[0].caption, c.caption);
        if (c.opensDownloadPage) {
            EXPECT_EQ(fake.shellOpens, std::vector<std::string>{JAVA_DOWNLOAD_PAGE});
            // The one recorded opening must have seen one message box already, which fixes the
            // order of report first and page second.
            EXPECT_EQ(fake.boxesBeforeShellOpen, std::vector<size_t>{1});   // after the box closed
        } else {
            EXPECT_TRUE(fake.shellOpens.empty());
        }
        // The flags are read only once preparation has succeeded.
        bool prepared = c.text.rfind(MSG_SPAWN_FAILED, 0) == 0;
        // Only the row whose report begins with MSG_SPAWN_FAILED got as far as starting the
        // runtime. It must show one read each of the splash and wait flags, 2 in all; the other
        // rows stop earlier and must show 0.
        size_t flagReads = 0;
        for (const auto &read : fake.propertyReads)
            flagReads += read.second == PROP_SPLASH_ON || read.second == PROP_WAIT_FOR_APP;
        EXPECT_EQ(flagReads, prepared ? 2u : 0u);
    }
}

TEST_F(LaunchTest, StartsTheRuntimeBesideTheLauncherAsTheWorkedExampleSays)
{
    FakeSetProperty(PROP_RUNTIME_DIR, "jre");
    FakeSetProperty(PROP_RUNTIME_OPTIONS, "-Xmx256m");
    // Placed with a backslash, yet started below as Tool/jre: the fake treats both spellings as
    // the same file, while the launcher's text keeps its slash.
    PlaceJavaw("C:\\Apps\\Tool\\jre");

    EXPECT_EQ(Launch("report.txt"), 0);

    EXPECT_TRUE(fake.messageBoxes.empty());
    ASSERT_EQ(fake.spawns.size(), 1u);
    EXPECT_EQ(fake.spawns[0].program, kJavaw);
    EXPECT_EQ(fake.spawns[0].quotedProgram, "\"" + kJavaw + "\"");
    // The order is runtime options, -jar with the launcher's own file, then the caller's
    // arguments. The launcher's path is in quotes so that a space in it would not split the
    // argument.
    EXPECT_EQ(fake.spawns[0].argumentLine, "-Xmx256m -jar \"C:\\Apps\\Tool\\tool.exe\" report.txt");
    EXPECT_EQ(launchState.childProcess, (PlatformProcess)0x5001);
    // The launcher's file is opened as a module once, and the stored properties are read through
    // it.
    EXPECT_EQ(fake.loadedModules, std::vector<std::string>{kLauncher});
    // The version window is not read and no registry key is opened.
    EXPECT_TRUE(fake.registryOpens.empty());
    EXPECT_STREQ(launchState.versionFloor, "");
    EXPECT_STREQ(launchState.versionCeiling, "");
    // The source stays 0 for a runtime beside the launcher; the fallback test below expects 1 for
    // one found through the registry.
    EXPECT_EQ(launchState.runtimeSource, 0);
}

TEST_F(LaunchTest, ReadsThePropertiesInOrderThroughTheRightModule)
{
    struct Case {
        const char *what;
        bool runtimeBeside;
        std::vector<uint16_t> launcherModuleReads;
    } cases[] = {
        {"runtime beside the launcher", true,
         {PROP_UNICODE, PROP_ERROR_TITLE, PROP_OPTIONS_FILE, PROP_EXPAND_VARIABLES, PROP_WORK_DIR,
          PROP_PROCESS_ALIAS, PROP_RUNTIME_DIR, PROP_APP_ARGS, PROP_RUNTIME_OPTIONS, PROP_STARTUP_CACHE}},
        {"installed runtime", false,
         {PROP_UNICODE, PROP_ERROR_TITLE, PROP_OPTIONS_FILE, PROP_EXPAND_VARIABLES, PROP_WORK_DIR,
          PROP_PROCESS_ALIAS, PROP_RUNTIME_DIR, PROP_VERSION_FLOOR, PROP_VERSION_CEILING, PROP_RUNTIME_SEARCH,
          PROP_APP_ARGS, PROP_RUNTIME_OPTIONS, PROP_STARTUP_CACHE}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        FakeReset();
        PlaceLauncher();
        if (c.runtimeBeside) {
            FakeSetProperty(PROP_RUNTIME_DIR, "jre");
            PlaceJavaw(kJre);
        } else {
            FakeSetProperty(PROP_VERSION_FLOOR, "1.5");
            FakeAddVersion(kJreKey, "1.6", "C:\\Java\\jre6");
            PlaceJavaw("C:\\Java\\jre6");
        }
        ASSERT_EQ(Launch(), 0);

        std::vector<uint16_t> launcherReads, imageReads;
        for (const auto &[module, id] : fake.propertyReads) {
            if (module == FakeLauncherModule())
                launcherReads.push_back(id);
            else if (module == nullptr)
                imageReads.push_back(id);
            else
                ADD_FAILURE() << "read through an unknown module";
        }
        EXPECT_EQ(launcherReads, c.launcherModuleReads);
        EXPECT_EQ(imageReads, (std::vector<uint16_t>{PROP_SPLASH_ON, PROP_WAIT_FOR_APP}));
    }
}

TEST_F(LaunchTest, JoinsTheRuntimeDirectoryToTheLauncherDirectoryWithASlash)
{
    // The join is plain text: launcher directory, slash, value. Nothing is tidied, so a trailing
    // backslash is doubled, an absolute D:\jre is still appended to the launcher's directory, and
    // a stored empty value counts as configured and yields Tool/\bin\javaw.exe.
    struct Case {
        std::string launcher;
        std::string runtimeDir;
        std::string program;
    } cases[] = {
        {kLauncher, "jre", "C:\\Apps\\Tool/jre\\bin\\javaw.exe"},
        {"D:\\apps\\x.exe", "jre", "D:\\apps/jre\\bin\\javaw.exe"},
        {"C:\\tool.exe", "jre", "C:/jre\\bin\\javaw.exe"},
        {kLauncher, "", "C:\\Apps\\Tool/\\bin\\javaw.exe"},
        {kLauncher, "..\\shared jre\\", "C:\\Apps\\Tool/..\\shared jre\\\\bin\\javaw.exe"},
        {kLauncher, "D:\\jre", "C:\\Apps\\Tool/D:\\jre\\bin\\javaw.exe"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.runtimeDir);
        FakeReset();
        PlaceLauncher(c.launcher);
        FakeSetProperty(PROP_RUNTIME_DIR, c.runtimeDir);
        FakeAddFile(c.program, 1000);

        EXPECT_EQ(Launch(), 0);
        ASSERT_EQ(fake.spawns.size(), 1u);
        EXPECT_EQ(fake.spawns[0].program, c.program);
        // The first file query must use this exact spelling. Finding the file alone would not show
        // that, as the fake accepts either kind of slash.
        EXPECT_EQ(fake.statQueries.front(), c.program);
    }
}

TEST_F(LaunchTest, AConfiguredRuntimeWithoutJavawFallsBackToTheInstalledOne)
{
    // The runtime directory is set but no file is placed in it, so the floor decides and the
    // registry's 1.6.0_01, which is above 1.5, is used.
    FakeSetProperty(PROP_RUNTIME_DIR, "jre");
    FakeSetProperty(PROP_VERSION_FLOOR, "1.5");
    FakeAddVersion(kJreKey, "1.6.0_01", "C:\\Java\\jre6");
    PlaceJavaw("C:\\Java\\jre6");

    EXPECT_EQ(Launch(), 0);
    ASSERT_EQ(fake.spawns.size(), 1u);
    EXPECT_EQ(fake.spawns[0].program, "C:\\Java\\jre6\\bin\\javaw.exe");
    EXPECT_EQ(launchState.runtimeSource, 1);
}

TEST_F(LaunchTest, ChangesTheWorkingDirectoryWhenAskedAndGoesOnWhenItCannot)
{
    // The joined path is kept in launchState.workDir even when the change of directory fails: for
    // nowhere it holds Tool/nowhere while the runtime still runs in the start directory. A stored
    // empty value differs from an absent one, as it moves to the launcher's own directory.
    struct Case {
        const char *what;
        bool stored;
        std::string workDir;
        std::string expectedWorkDir;
        std::string runtimeRunsIn;   // normalised
    } cases[] = {
        {"absent", false, "", "", "c:\\users\\start"},
        {"parent of the launcher", true, "..", "C:\\Apps\\Tool/..", "c:\\apps"},
        {"below the launcher", true, "data", "C:\\Apps\\Tool/data", "c:\\apps\\tool\\data"},
        {"does not exist", true, "nowhere", "C:\\Apps\\Tool/nowhere", "c:\\users\\start"},
        {"empty", true, "", "C:\\Apps\\Tool/", "c:\\apps\\tool"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        FakeReset();
        PlaceLauncher();
        FakeAddDir("C:\\Apps\\Tool\\data");
        if (c.stored)
            FakeSetProperty(PROP_WORK_DIR, c.workDir);
        FakeSetProperty(PROP_RUNTIME_DIR, "jre");
        PlaceJavaw(kJre);

        EXPECT_EQ(Launch(), 0);
        // A working directory that cannot be entered is not an error: no box is shown and the
        // launch goes on.
        EXPECT_TRUE(fake.messageBoxes.empty());
        EXPECT_STREQ(launchState.workDir, c.expectedWorkDir.c_str());
        ASSERT_EQ(fake.spawns.size(), 1u);
        EXPECT_EQ(fake.spawns[0].currentDirectory, c.runtimeRunsIn);
    }
}

TEST_F(LaunchTest, TheErrorTitleIsTakenAsStoredAndCutWhenTooLong)
{
    struct Case {
        const char *what;
        bool stored;
        std::string bytes;
        std::string caption;
    } cases[] = {
        {"absent", false, "", "Erro"},
        {"empty", true, std::string(1, '\0'), ""},
        {"127 characters", true, std::string(127, 'T') + '\0', std::string(127, 'T')},
        {"longer", true, std::string(300, 'L') + '\0', std::string(127, 'L')},
        {"without a NUL: malformed, as missing", true, "Tool", "Erro"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        FakeReset();
        PlaceLauncher();
        if (c.stored)
            FakeSetRawProperty(PROP_ERROR_TITLE, c.bytes);

        EXPECT_EQ(Launch(), 1);
        ExpectOnlyReport(MSG_NO_RUNTIME, c.caption);
    }
}

TEST_F(LaunchTest, TheProcessAliasIsOnOnlyForExactlyTrue)
{
    // With the alias on, the started program is no longer javaw.exe but a file named like the
    // launcher in tovemira-tmp below the runtime home. Other capitals, a trailing space or 1 leave
    // it off.
    struct Case {
        std::string flag;
        std::string program;
    } cases[] = {
        {"true", kJre + "\\tovemira-tmp\\tool.exe"},
        {"True", kJavaw},
        {"TRUE", kJavaw},
        {"true ", kJavaw},
        {"1", kJavaw},
        {"", kJavaw},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.flag);
        FakeReset();
        PlaceLauncher();
        FakeSetProperty(PROP_RUNTIME_DIR, "jre");
        FakeSetProperty(PROP_PROCESS_ALIAS, c.flag);
        PlaceJavaw(kJre);

        EXPECT_EQ(Launch(), 0);
        ASSERT_EQ(fake.spawns.size(), 1u);
        EXPECT_EQ(fake.spawns[0].program, c.program);
        // The extra directory may be made only when the alias is on.
        EXPECT_EQ(fake.madeDirs.empty(), c.program == kJavaw);
    }
}

TEST_F(LaunchTest, ARuntimeThatCannotBeStartedIsReportedWithTheSystemTextOnASecondLine)
{
    FakeSetProperty(PROP_RUNTIME_DIR, "jre");
    PlaceJavaw(kJre);
    fake.spawnFails = true;

    EXPECT_EQ(Launch(), 1);
    // The message ends its first line itself and the system's text follows the line break. No
    // title is stored here, so the caption is the default.
    ExpectOnlyReport("Um erro ocorreu ao abrir a aplica\xE7\xE3o...\nNo such file or directory", "Erro");
    EXPECT_EQ(launchState.childProcess, PLATFORM_SPAWN_FAILED);
}

TEST(StartupShowState, UsesTheShowWindowValueOnlyWithItsFlag)
{
    struct Case {
        uint32_t flags, showWindow;
        int expected;
    } cases[] = {
        {0, 0, 10}, {0, 7, 10}, {1, 0, 0}, {1, 7, 7}, {1, 2, 2}, {0x101, 3, 3}, {0x100, 3, 10},
    };
    for (const Case &c : cases)
        EXPECT_EQ(StartupShowState(c.flags, c.showWindow), c.expected) << c.flags << " " << c.showWindow;
}

TEST_F(LaunchTest, ProcessEntryPassesTheTailOnToTheRuntime)
{
    fake.commandLine = "\"" + kLauncher + "\"  one \"two three\" ";
    FakeSetProperty(PROP_RUNTIME_DIR, "jre");
    PlaceJavaw("C:\\Apps\\Tool\\jre");

    EXPECT_EQ(ProcessEntry(), 0);
    ASSERT_EQ(fake.spawns.size(), 1u);
    EXPECT_EQ(fake.spawns[0].argumentLine, "-jar \"" + kLauncher + "\" one \"two three\" ");
}

} // namespace
