// The console launcher's logic on the fake machine (the same sources as the
// GUI launcher's, compiled as the console variant): the runtime's program is
// bin\java.exe wherever the launcher looks for one; every failure is one
// line on standard error, with no message box and no page opened; the
// launcher survives Ctrl+C, always waits and returns the application's
// exit code.
#include "tests/unit/fake_window.h"
#include "tests/unit/launch_fixture.h"
#include "tests/unit/pe_fixture.h"

#include "core/paths.h"
#include "core/variant.h"

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// The bytes above 0x7F matter: 0xE7 must arrive on standard error as U+00E7, so a title widened by
// sign extension or as UTF-8 fails the comparison.
const std::string kTitle = "Minha Aplica\xE7\xE3o";
// Mixed separators are deliberate in the expected values, because the program path is compared as
// text and keeps the slash it was joined with; the fake's file look-up treats both separators
// alike.
const std::string kJre = "C:\\Apps\\Tool/jre";

// FakeAddFile also creates the missing parent directories, so a home needs no other set-up. The
// file gets a size but no content here, so a case that needs the program's bytes must write them
// itself.
void PlaceJava(const std::string &home)
{
    FakeAddFile(home + "\\bin\\java.exe", 160000);
}

// A narrow Windows-1252 text as the fake's ANSI conversion widens it.
std::u16string Widened(const std::string &text)
{
    // The loop variable is unsigned so that 0xE7 widens to U+00E7 and not to 0xFFE7.
    std::u16string wide;
    for (unsigned char c : text)
        wide += char16_t(c);
    return wide;
}

// Adds the scripted window and process to the launch fixture. Tables call SetUp again for each
// row, so it has to build a complete fresh machine and not rely on being run once.
class ConsoleLaunchTest : public LaunchTest {
protected:
    void SetUp() override
    {
        LaunchTest::SetUp();
        FakeWindowReset();
        // A console launch waits for the application, so the script must let the process end;
        // tests that need a longer run overwrite this tick after SetUp.
        fakeWindowScript.processEndsAtTick = 1;
    }
};

// Guards the build of this suite: the other tests expect java.exe and a report line, which hold
// only when the sources were compiled as the console variant.
TEST_F(ConsoleLaunchTest, TheVariantIsTheConsoleLauncher)
{
    EXPECT_EQ(CONSOLE_LAUNCHER, 1);
    EXPECT_STREQ(RUNTIME_EXE_SUFFIX, "\\bin\\java.exe");
}

// Runs one launch per place a runtime can come from. A row either names the program started or the
// text reported, and the empty string in the other field tells the loop which checks apply.
TEST_F(ConsoleLaunchTest, StartsJavaExeWhereverTheLauncherLooksForARuntime)
{
    struct Case {
        const char *what;
        std::function<void()> setUp;
        std::string program;   // the program started; "" when none
        std::string report;    // the text of the report line; "" when none
    } cases[] = {
        {"runtime directory beside the launcher",
         [] { FakeSetProperty(PROP_RUNTIME_DIR, "jre"); PlaceJava(kJre); },
         kJre + "\\bin\\java.exe", ""},
        {"runtime directory holding javaw.exe alone",
         [] { FakeSetProperty(PROP_RUNTIME_DIR, "jre"); PlaceJavaw(kJre); },
         "", MSG_NO_RUNTIME},
        {"installed runtime, the two version keys",
         [] {
             FakeSetProperty(PROP_VERSION_FLOOR, "1.4.2");
             FakeAddVersion(kJreKey, "1.6.0_01", "C:\\Java\\jre6");
             PlaceJava("C:\\Java\\jre6");
         },
         "C:\\Java\\jre6\\bin\\java.exe", ""},
        {"installed runtime holding javaw.exe alone",
         [] {
             // The version is registered and above the floor, so the search itself succeeds; the
             // report must therefore name the missing program and not a missing version.
             FakeSetProperty(PROP_VERSION_FLOOR, "1.4.2");
             FakeAddVersion(kJreKey, "1.6.0_01", "C:\\Java\\jre6");
             PlaceJavaw("C:\\Java\\jre6");
         },
         "", MSG_JAVAW_MISSING},
        {"a development kit's jre below its home",
         [] {
             // The registered home is jdk6 itself while java.exe lies only in its jre directory,
             // so the launch works only if the launcher also looks one level down.
             FakeSetProperty(PROP_VERSION_FLOOR, "1.4.2");
             FakeAddVersion(kJdkKey, "1.6.0_10", "C:\\Java\\jdk6");
             PlaceJava("C:\\Java\\jdk6\\jre");
         },
         "C:\\Java\\jdk6\\jre\\bin\\java.exe", ""},
        {"the wider search, JAVA_HOME",
         [] {
             FakeSetProperty(PROP_VERSION_FLOOR, "11");
             FakeSetProperty(PROP_RUNTIME_SEARCH, "true");
             // No registry version is added here, which leaves JAVA_HOME as the only source; the
             // release file supplies the version compared with the floor of 11.
             fake.environment["JAVA_HOME"] = "C:\\jdk17";
             FakeAddTextFile("C:\\jdk17\\release", "JAVA_VERSION=\"17.0.2\"\n");
             PlaceJava("C:\\jdk17");
         },
         "C:\\jdk17\\bin\\java.exe", ""},
        {"the wider search passes over a home holding javaw.exe alone",
         [] {
             FakeSetProperty(PROP_VERSION_FLOOR, "11");
             FakeSetProperty(PROP_RUNTIME_SEARCH, "true");
             fake.environment["JAVA_HOME"] = "C:\\jdk17";
             FakeAddTextFile("C:\\jdk17\\release", "JAVA_VERSION=\"17.0.2\"\n");
             PlaceJavaw("C:\\jdk17");
         },
         "", MSG_JAVAW_MISSING},
        {"the process alias copies java.exe",
         [] {
             // This row writes a PE image with an import list instead of calling PlaceJava, whose
             // file has no content to examine.
             FakeSetProperty(PROP_RUNTIME_DIR, "jre");
             FakeSetProperty(PROP_PROCESS_ALIAS, "true");
             FakeAddTextFile(kJre + "\\bin\\java.exe", PeImage(false, {"KERNEL32.dll", "MSVCRT.dll"}));
         },
         kJre + "\\tovemira-tmp\\tool.exe", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh machine for each row keeps properties, files and recorded calls of the row
        // before from satisfying or breaking this one.
        SetUp();
        // Set after SetUp, which clears the properties, and before the row's own set-up, so a row
        // could still replace the title.
        FakeSetProperty(PROP_ERROR_TITLE, kTitle);
        c.setUp();

        int code = Launch("in.txt \"two words\"");
        EXPECT_TRUE(fake.messageBoxes.empty());
        EXPECT_TRUE(fake.shellOpens.empty());
        // An empty program means a failing row: exit code 1, no process, and exactly one write
        // made of title, colon, blank, message and CR LF.
        if (c.program.empty()) {
            EXPECT_EQ(code, 1);
            EXPECT_TRUE(fake.spawns.empty());
            EXPECT_EQ(fake.errorWrites, std::vector<std::u16string>{Widened(kTitle + ": " + c.report + "\r\n")});
            continue;
        }
        // The scripted process leaves its exit code at the default, so 0 here is the application's
        // code handed back after the wait.
        EXPECT_EQ(code, 0);
        EXPECT_TRUE(fake.errorWrites.empty());
        ASSERT_EQ(fake.spawns.size(), 1u);
        EXPECT_EQ(fake.spawns[0].program, c.program);
        EXPECT_EQ(fake.spawns[0].argumentLine, "-jar \"" + kLauncher + "\" in.txt \"two words\"");
    }
    // The alias is a copy of java.exe.
    ASSERT_EQ(fake.copies.size(), 1u);
    // The fake still holds the state of the last row, since SetUp runs only at the start of a row.
    // The alias row must therefore stay last in the table.
    EXPECT_EQ(fake.copies[0].first, kJre + "\\bin\\java.exe");
}

// Compares the complete line for each kind of failure, so an extra write, a missing line end or a
// second report fails as well as a wrong text.
TEST_F(ConsoleLaunchTest, EveryFailureIsOneLineOnStandardErrorWithNoBoxAndNoPage)
{
    const std::string page = JAVA_DOWNLOAD_PAGE;
    struct Case {
        const char *what;
        std::function<void()> setUp;
        std::u16string line;
    } cases[] = {
        {"no runtime, under the default caption", [] {},
         Widened(std::string("Erro: ") + MSG_NO_RUNTIME + "\r\n")},
        {"no installed runtime in the window: the line says where Java is",
         [] {
             FakeSetProperty(PROP_ERROR_TITLE, kTitle);
             FakeSetProperty(PROP_VERSION_FLOOR, "1.8");
         },
         Widened(kTitle + ": " + MSG_VERSION_NOT_FOUND + "1.8 (" + page + ")\r\n")},
        {"the same with a ceiling",
         [] {
             // With a ceiling the line shows both ends of the window, \"1.8 - 1.9\", where the
             // floor alone shows just \"1.8\".
             FakeSetProperty(PROP_ERROR_TITLE, kTitle);
             FakeSetProperty(PROP_VERSION_FLOOR, "1.8");
             FakeSetProperty(PROP_VERSION_CEILING, "1.9");
         },
         Widened(kTitle + ": " + MSG_VERSION_NOT_FOUND + "1.8 - 1.9 (" + page + ")\r\n")},
        {"a start that fails: the system's text joins the line",
         [] {
             // The runtime is really there, so the launch gets as far as starting the process and
             // fails only at that call.
             FakeSetProperty(PROP_RUNTIME_DIR, "jre");
             PlaceJava(kJre);
             fake.spawnFails = true;
             fake.spawnErrorText = "Exec format error";
         },
         // The text's own line break becomes a blank.
         Widened("Erro: " + std::string(MSG_SPAWN_FAILED, strlen(MSG_SPAWN_FAILED) - 1) + " Exec format error\r\n")},
        {"a message of the launcher file's own, in any script",
         [] {
             FakeSetProperty(PROP_ERROR_TITLE, "Tool");
             // Cyrillic and Japanese letters have no place in code page 1252. They reach the line
             // unchanged only if the override stays UTF-16 all the way; a detour through narrow
             // text would turn them into question marks. The line feed inside it becomes a blank.
             FakeSetWideProperty(MSG_OVERRIDE_FIRST + 2, u"\u0421\u0440\u0435\u0434\u0430 Java \u304c\n!");
         },
         u"Tool: \u0421\u0440\u0435\u0434\u0430 Java \u304c !\r\n"},
        {"a value too long",
         [] { FakeSetProperty(PROP_RUNTIME_DIR, std::string(300, 'j')); },
         Widened("Erro: " + TooLongText(MSG_ITEM_RUNTIME_DIR) + "\r\n")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        c.setUp();

        EXPECT_EQ(Launch(), 1);
        EXPECT_EQ(fake.errorWrites, std::vector<std::u16string>{c.line});
        EXPECT_TRUE(fake.messageBoxes.empty());
        EXPECT_TRUE(fake.shellOpens.empty());
        // The fake records only starts that succeed, so this holds for the row with the failing
        // start too.
        EXPECT_TRUE(fake.spawns.empty());
    }
}

TEST_F(ConsoleLaunchTest, SurvivesInterruptsWaitsAndReturnsTheApplicationsExitCode)
{
    // 300 does not fit in eight bits, and a cut would return 44. 0xC000013A has its top bit set
    // and is negative as an int, which is why the result is compared as uint32_t.
    const uint32_t codes[] = {0, 3, 300, 0xC000013A};
    for (uint32_t exitCode : codes) {
        SCOPED_TRACE(exitCode);
        SetUp();
        FakeSetProperty(PROP_RUNTIME_DIR, "jre");
        PlaceJava(kJre);
        // Neither flag changes a console launch: no splash, always a wait.
        FakeSetProperty(PROP_SPLASH_ON, "true");
        FakeSetProperty(PROP_SPLASH_SECONDS, "5");
        // The process ends well after the first tick, so a launcher that returned without waiting
        // could not report the code.
        fakeWindowScript.processEndsAtTick = 40;
        fakeWindowScript.processExitCode = exitCode;

        EXPECT_EQ((uint32_t)Launch(), exitCode);
        // The handler is in place before the application can get a Ctrl+C.
        EXPECT_EQ(fake.spawnsBeforeInterruptHandler, std::vector<size_t>{0});
        ASSERT_EQ(fake.spawns.size(), 1u);
        // The whole event record is the single wait, so any window or timer event would show up
        // here.
        EXPECT_EQ(FakeWindowEvents(), "wait");
        EXPECT_TRUE(fakeWindowRecord.createdWithImage.empty());
        EXPECT_FALSE(fakeWindowRecord.hung);
        EXPECT_TRUE(fake.errorWrites.empty());
    }
}

TEST_F(ConsoleLaunchTest, AnExitCodeThatCannotBeReadEndsWithOne)
{
    FakeSetProperty(PROP_RUNTIME_DIR, "jre");
    PlaceJava(kJre);
    // A code other than 1 is scripted so that the test can tell the fallback value from the
    // application's own.
    fakeWindowScript.processExitCode = 7;
    fakeWindowScript.exitCodeQueryFails = true;

    EXPECT_EQ(Launch(), 1);
    EXPECT_EQ(FakeWindowEvents(), "wait");
}

// In-process the console launcher's runtime reports its errors on the
// console (JLI_Launch's javaw argument 0, as java.exe), runs on a thread of
// its own and its status is the exit code.
TEST_F(ConsoleLaunchTest, InProcessRunsJliLaunchAsJavaExeDoes)
{
    FakeSetProperty(PROP_RUNTIME_DIR, "jre");
    FakeSetProperty(PROP_IN_PROCESS, "true");
    PlaceJava(kJre);
    // The library is placed below bin of the same home as java.exe, and registering it also
    // creates its file, without which the fake refuses to load it.
    FakeAddLibrary(kJre + "\\bin\\jli.dll");
    FakeAddTextFile(kJre + "\\release", "JAVA_VERSION=\"17.0.9\"\n");
    fake.jliResult = 5;
    EXPECT_EQ(Launch(), 5);
    // The status 5 must come from the JLI_Launch call, so no child process may have been started
    // on the way.
    EXPECT_TRUE(fake.spawns.empty());
    ASSERT_EQ(fake.jliCalls.size(), 1u);
    EXPECT_EQ(fake.jliCalls[0].javaw, 0);
    EXPECT_EQ(fake.threadsStarted, 1);
    EXPECT_TRUE(fake.errorWrites.empty());
}

// Line breaks of an override become blanks; the longest title with two
// overrides of the most units fills the line to its last unit.
TEST_F(ConsoleLaunchTest, TheReportLineHoldsOverridesWhole)
{
    struct Case {
        const char *what;
        std::string title;
        std::u16string tooLong, item, line;
    } cases[] = {
        {"a carriage return and a line feed", "T", u"a\rb\n", u"dir", u"T: a b dir.\r\n"},
        {"line breaks in the title too", "T\r\nU", u"a", u"b", u"T  U: ab.\r\n"},
        {"a 127-character title, two overrides of 511 units", std::string(127, 't'), std::u16string(511, u'a'),
         std::u16string(511, u'b'),
         Widened(std::string(127, 't')) + u": " + std::u16string(511, u'a') + std::u16string(511, u'b') + u".\r\n"},
    };
    // The report is put together from two overrides, the sentence and the item's name.
    // \"a\\rb\\n\" and \"dir\" give \"a b dir.\", and a CR LF pair in the title gives two blanks
    // because each character is replaced by itself.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        FakeSetProperty(PROP_ERROR_TITLE, c.title);
        // 300 characters are too long for the runtime directory, which forces the message that
        // uses both overrides.
        FakeSetProperty(PROP_RUNTIME_DIR, std::string(300, 'j'));
        FakeSetWideProperty(MSG_OVERRIDE_FIRST + 12, c.tooLong);   // too_long
        FakeSetWideProperty(MSG_OVERRIDE_FIRST + 15, c.item);      // item_runtime_dir
        EXPECT_EQ(Launch(), 1);
        EXPECT_EQ(fake.errorWrites, std::vector<std::u16string>{c.line});
    }
}

} // namespace
