// Property 17 on the fake machine: which encoding and which path forms the
// runtime gets (in-process or started), the runtime's own splitter for every
// in-process start and the launcher's own splitter without it, the UTF-8
// property texts in a process that is not a UTF-8 one, the reports in a
// UTF-8 process, and the ASCII form of a path.
#include "core/text.h"
#include "tests/unit/fake_window.h"
#include "tests/unit/launch_fixture.h"

#include <vector>

namespace {

using Words = std::vector<std::string>;

// The launcher in a folder of characters outside Windows-1252 (UTF-8 bytes
// here, as a UTF-8 process reads its path), its runtime beside it, and the
// 8.3 forms of both.
const std::string kDir = "C:\\Apps\\\xC5\x81ukasz \xE6\x97\xA5\xE6\x9C\xAC";   // Łukasz 日本
const std::string kApp = kDir + "\\app.exe";
// Joined with a slash, as the launcher joins its folder and the runtime property.
const std::string kHome = kDir + "/jre";
const std::string kShortApp = "C:\\Apps\\_UKA~KJT\\app.exe";
const std::string kShortHome = "C:\\Apps\\_UKA~KJT\\jre";
const std::string kArgument = "\xE6\x97\xA5\xE6\x9C\xAC \xC4\x83.txt";   // 日本 ă.txt
const char16_t kAppWide[] = u"C:\\Apps\\\u0141ukasz \u65E5\u672C\\app.exe";
// This is a key of shortPaths, so the slash before jre has to match the path the launcher asks
// about. With a backslash the listed 8.3 form would not be the one looked up.
const char16_t kHomeWide[] = u"C:\\Apps\\\u0141ukasz \u65E5\u672C/jre";

// SetUp builds the full case: a UTF-8 process, an in-process start asked for, and 8.3 forms for
// launcher and home. The tests then take away or change single parts of it. No release file is
// among them, so a test that needs a version calls Release.
class UnicodeTest : public LaunchTest {
protected:
    void SetUp() override
    {
        LaunchTest::SetUp();
        FakeWindowReset();
        fakeWindowScript.processEndsAtTick = 2;
        fake.ansiCodePage = PLATFORM_CP_UTF8;
        fake.moduleFileNameWide = kAppWide;
        FakeAddFile(kApp, 24064);
        FakeSetProperty(PROP_UNICODE, "true");
        FakeSetProperty(PROP_RUNTIME_DIR, "jre");
        FakeSetProperty(PROP_IN_PROCESS, "true");
        PlaceJavaw(kHome);
        FakeAddFile(kHome + "\\bin\\java.dll", 100000);
        FakeAddLibrary(kHome + "\\bin\\jli.dll");
        // On a real disk both forms name one folder, but the fake knows files by their path, so
        // what the start may look for is placed under each form.
        FakeAddFile(kShortHome + "\\bin\\java.dll", 100000);
        FakeAddLibrary(kShortHome + "\\bin\\jli.dll");
        fake.shortPaths[kAppWide] = FakeWiden(kShortApp);
        fake.shortPaths[kHomeWide] = FakeWiden(kShortHome);
    }

    void Release(const std::string &version)
    {
        // One file, whichever form of the home names it.
        for (const std::string &home : {kHome, kShortHome})
            FakeAddTextFile(home + "\\release", "JAVA_VERSION=\"" + version + "\"\n");
    }

    static std::string Quoted(const std::string &path) { return "\"" + path + "\""; }
};

// How the runtime gets the argument and the paths, row by row.
struct TextRow {
    const char *name;
    const char *release;        // nullptr: no release file
    // Matters only for a runtime that does not decode UTF-8. With 1252 the line can be converted
    // for it, while with the double-byte 932 the start is handed to a new process.
    uint32_t legacyCodePage;
    // When false, the launcher's path can't be written in ASCII at all, and the full path is what
    // gets passed.
    bool launcherShortForm;     // the launcher's folder has an 8.3 form
    bool inProcessAsked;
    bool expectInProcess;
    bool expectShortPaths;      // the launcher path (and in-process the home) in 8.3 form
    const char *expectArgument; // the argument as the runtime gets it
    bool spawnsFromShortHome = false; // in-process refused after the home took its 8.3 form
};

class UnicodeTextRows : public UnicodeTest, public ::testing::WithParamInterface<TextRow> {};

TEST_P(UnicodeTextRows, GivesTheRuntimeWhatItDecodes)
{
    const TextRow &row = GetParam();
    if (row.release != nullptr)
        Release(row.release);
    fake.legacyCodePage = row.legacyCodePage;
    // Rows only remove things, because SetUp has already put in the 8.3 forms and the in-process
    // property.
    if (!row.launcherShortForm)
        fake.shortPaths.erase(kAppWide);
    if (!row.inProcessAsked)
        fake.properties.erase(PROP_IN_PROCESS);
    // The argument has a blank in it, so without the quotes it would arrive as two words.
    Launch(("\"" + kArgument + "\"").c_str());

    std::string jar = row.expectShortPaths ? kShortApp : kApp;
    if (row.expectInProcess) {
        ASSERT_EQ(fake.jliCalls.size(), 1u);
        EXPECT_TRUE(fake.spawns.empty());
        // The runtime's splitter must be given one line, once. The line starts with the launcher
        // path as word 0, which the spawned argument line below does not have.
        ASSERT_EQ(fake.runtimeSplitLines.size(), 1u);
        EXPECT_EQ(fake.runtimeSplitLines[0], Quoted(jar) + " -jar " + Quoted(jar) + " \"" + row.expectArgument + "\"");
        EXPECT_EQ(fake.jliCalls[0].argv, (Words{jar, "-jar", jar, row.expectArgument}));
        std::string home = row.expectShortPaths ? kShortHome : kHome;
        // The home has to be in the same form as the jar: if the 8.3 form is used, the folder for
        // DLLs must be the 8.3 one too.
        EXPECT_EQ(fake.dllDirectories.front(), FakeFullPathOf(home + "\\bin"));
    } else {
        EXPECT_TRUE(fake.jliCalls.empty());
        ASSERT_EQ(fake.spawns.size(), 1u);
        // A refusal can come after the home was already changed to its 8.3 form, and javaw.exe is
        // then started through that form. The row says which one to expect.
        EXPECT_EQ(fake.spawns[0].program, (row.spawnsFromShortHome ? kShortHome : kHome) + "\\bin\\javaw.exe");
        EXPECT_EQ(fake.spawns[0].argumentLine, "-jar " + Quoted(jar) + " \"" + row.expectArgument + "\"");
        EXPECT_TRUE(fake.runtimeSplitLines.empty());
    }
}

// ă and the two CJK characters are not in Windows-1252: '?' each, no
// look-alike 'a'.
const char kLegacyArgument[] = "?? ?.txt";

INSTANTIATE_TEST_SUITE_P(
    Rows, UnicodeTextRows,
    ::testing::Values(
        TextRow{"Release21Utf8FullPaths", "21.0.1", 1252, true, true, true, false, kArgument.c_str()},
        TextRow{"Release17_0_5Utf8", "17.0.5", 1252, true, true, true, false, kArgument.c_str()},
        TextRow{"Release17_0_4LegacyAsciiPaths", "17.0.4", 1252, true, true, true, true, kLegacyArgument},
        TextRow{"NoReleaseIsStarted", nullptr, 1252, true, true, false, true, kArgument.c_str(), true},
        TextRow{"LegacyWithoutAsciiLauncherPathIsStarted", "17.0.4", 1252, false, true, false, false,
                kArgument.c_str()},
        TextRow{"LegacyDoubleByteCodePageIsStarted", "11.0.2", 932, true, true, false, true, kArgument.c_str()},
        TextRow{"StartedJavawGetsTheAsciiJarAndTheWholeArgument", "21.0.1", 1252, true, false, false, true,
                kArgument.c_str()}),
    [](const ::testing::TestParamInfo<TextRow> &info) { return std::string(info.param.name); });

TEST_F(UnicodeTest, LegacyRuntimeHomeWithoutAsciiFormIsStarted)
{
    Release("17.0.4");
    // Only the home loses its 8.3 form. The launcher still has one, so the jar is passed in ASCII
    // although the in-process start is refused.
    fake.shortPaths.erase(kHomeWide);
    Launch();
    EXPECT_TRUE(fake.jliCalls.empty());
    ASSERT_EQ(fake.spawns.size(), 1u);
    EXPECT_EQ(fake.spawns[0].argumentLine, "-jar " + Quoted(kShortApp));
}

TEST_F(UnicodeTest, LegacyLineConvertedForTheOwnSplitterToo)
{
    Release("17.0.4");
    // Set on the library under the 8.3 home, since a 17.0.4 runtime is loaded from there. The one
    // under the full path would not be asked.
    fake.libraries[FakeKeyOf(kShortHome + "\\bin\\jli.dll")].exportsCmdToArgs = false;
    Launch(("\"" + kArgument + "\"").c_str());
    ASSERT_EQ(fake.jliCalls.size(), 1u);
    EXPECT_TRUE(fake.runtimeSplitLines.empty());
    // The same words as with the runtime's own splitter: the conversion to the legacy code page
    // does not depend on who splits the line.
    EXPECT_EQ(fake.jliCalls[0].argv, (Words{kShortApp, "-jar", kShortApp, kLegacyArgument}));
}

// Windows before 10 1903 ignores the manifest's code page: the UTF-8 texts
// are read in the ANSI code page, and the launch is today's.
TEST_F(UnicodeTest, NoUtf8ProcessReadsTheTextsInTheAnsiCodePage)
{
    fake.ansiCodePage = 1252;
    // The wide path of the fixture must go, or the process would still be found in the folder
    // outside Windows-1252. The launcher, the runtime and its files are then placed again under
    // ASCII paths.
    fake.moduleFileNameWide.clear();
    PlaceLauncher();
    FakeSetProperty(PROP_RUNTIME_DIR, "jre");
    PlaceJavaw("C:\\Apps\\Tool\\jre");
    FakeAddFile("C:\\Apps\\Tool\\jre\\bin\\java.dll", 100000);
    FakeAddLibrary("C:\\Apps\\Tool\\jre\\bin\\jli.dll");
    FakeAddTextFile("C:\\Apps\\Tool\\jre\\release", "JAVA_VERSION=\"17.0.9\"\n");
    FakeSetProperty(PROP_APP_ARGS, "Relat\xC3\xB3rios \xE6\x97\xA5");
    Launch();
    ASSERT_EQ(fake.jliCalls.size(), 1u);
    // The property is stored as UTF-8 and comes out in 1252: ó shrinks from C3 B3 to the one byte
    // F3, and 日, which has no place there, becomes a question mark. The blank between them makes
    // two words.
    EXPECT_EQ(fake.jliCalls[0].argv, (Words{kLauncher, "-jar", kLauncher, "Relat\xF3rios", "?"}));
}

TEST_F(UnicodeTest, PropertyTextsStayUtf8InAUtf8ProcessAndAreCutBeforeAWholeCharacter)
{
    // No launch is run here, so the two flags that decide how a property is read are set by hand.
    launchState.unicode = 1;
    launchState.utf8Process = 1;
    char title[8];
    FakeSetProperty(PROP_ERROR_TITLE, "Relat\xC3\xB3rios");
    // Size 7 leaves six bytes before the NUL. "Relat" takes five and ó needs two, so the whole
    // letter is dropped. With size 8 there are seven bytes and it just fits.
    ASSERT_EQ(ReadPropertyCut(nullptr, PROP_ERROR_TITLE, title, 7), 1);
    EXPECT_STREQ(title, "Relat");   // not the first byte of ó alone
    ASSERT_EQ(ReadPropertyCut(nullptr, PROP_ERROR_TITLE, title, 8), 1);
    EXPECT_STREQ(title, "Relat\xC3\xB3");

    // The same stored bytes, now read by a process that is not UTF-8, are converted to its ANSI
    // code page.
    launchState.utf8Process = 0;
    fake.ansiCodePage = 1252;
    char whole[32];
    ASSERT_EQ(ReadProperty(nullptr, PROP_ERROR_TITLE, whole, sizeof whole), 1);
    EXPECT_STREQ(whole, "Relat\xF3rios");

    launchState.unicode = 0;
    ASSERT_EQ(ReadProperty(nullptr, PROP_ERROR_TITLE, whole, sizeof whole), 1);
    EXPECT_STREQ(whole, "Relat\xC3\xB3rios");   // without 17: the bytes as stored
}

// In a UTF-8 process the narrow box would read the catalogue's Windows-1252
// as UTF-8: the wide one shows it, and the UTF-8 title, right.
TEST_F(UnicodeTest, ReportsInAUtf8ProcessShowTheCatalogueAndTheTitleRight)
{
    std::strcpy(errorTitle, "Relat\xC3\xB3rios");
    ReportError(MSG_EXE_NOT_FOUND, kApp.c_str());
    ASSERT_EQ(fake.messageBoxes.size(), 1u);
    // Must hold before the wide fields are looked at, as the texts of a narrow box would not be in
    // them.
    ASSERT_TRUE(fake.messageBoxes[0].wide);
    // The catalogue text and the path reach the box in two encodings, Windows-1252 and UTF-8, so
    // each has to be widened from its own before they are joined.
    EXPECT_EQ(fake.messageBoxes[0].wideText, u"N\u00E3o foi poss\u00EDvel encontrar o arquivo: " +
                                                 std::u16string(kAppWide));
    EXPECT_EQ(fake.messageBoxes[0].wideCaption, u"Relat\u00F3rios");
}

TEST_F(UnicodeTest, WithoutTheFlagTheProcessIsTodays)
{
    fake.properties.erase(PROP_UNICODE);
    // A release that would get UTF-8 if the flag were set, so the unset code page below comes from
    // the missing flag and not from the version.
    Release("21.0.1");
    Launch(("\"" + kArgument + "\"").c_str());
    EXPECT_EQ(launchState.runtimeCodePage, 0u);
    ASSERT_EQ(fake.jliCalls.size(), 1u);
    // The full path and the argument go through byte for byte, with no 8.3 form and no conversion.
    EXPECT_EQ(fake.jliCalls[0].argv, (Words{kApp, "-jar", kApp, kArgument}));
}

// ---------------------------------------------------------------- the runtime's splitter, every in-process start

class RuntimeSplitTest : public LaunchTest {
protected:
    const std::string home = "C:\\Apps\\Tool\\jre";

    // An ASCII launcher and home, without PROP_UNICODE: these tests show that the runtime's
    // splitter is used for plain in-process starts too.
    void SetUp() override
    {
        LaunchTest::SetUp();
        FakeWindowReset();
        fakeWindowScript.processEndsAtTick = 2;
        FakeSetProperty(PROP_RUNTIME_DIR, "jre");
        FakeSetProperty(PROP_IN_PROCESS, "true");
        PlaceJavaw(home);
        FakeAddFile(home + "\\bin\\java.dll", 100000);
        FakeAddLibrary(home + "\\bin\\jli.dll");
        FakeAddTextFile(home + "\\release", "JAVA_VERSION=\"17.0.9\"\n");
    }
};

TEST_F(RuntimeSplitTest, ArgvIsTheRuntimesOwnWordsSplitOnce)
{
    FakeSetProperty(PROP_RUNTIME_OPTIONS, "-Xmx64m \"-Dtitle=My App\"");
    Launch("*.txt \"*.log\"");
    ASSERT_EQ(fake.runtimeSplitLines.size(), 1u);
    EXPECT_EQ(fake.runtimeSplitLines[0],
              "\"" + kLauncher + "\" -Xmx64m \"-Dtitle=My App\" -jar \"" + kLauncher + "\" *.txt \"*.log\"");
    // The seven words are the launcher, two options, -jar, the launcher again and two arguments.
    // The quoted title is one word in spite of its blank.
    ASSERT_EQ(launchState.launchArgc, 7);
    // Compares pointers, not texts: argv must hold the very strings the splitter made. Index 7
    // after them must be null, since argv has to be closed that way.
    for (int i = 0; i < launchState.launchArgc; i++)
        EXPECT_EQ(launchState.launchArgv[i], fake.runtimeSplitWords[i].arg) << "word " << i << " is a copy";
    EXPECT_EQ(launchState.launchArgv[7], nullptr);
    // The splitter only marks the unquoted pattern. Both patterns still reach the runtime
    // unexpanded, as the last check shows.
    EXPECT_EQ(fake.runtimeSplitWords[5].hasWildcard, 1);   // *.txt, unquoted
    EXPECT_EQ(fake.runtimeSplitWords[6].hasWildcard, 0);   // "*.log"
    ASSERT_EQ(fake.jliCalls.size(), 1u);
    EXPECT_EQ(fake.jliCalls[0].argv,
              (Words{kLauncher, "-Xmx64m", "-Dtitle=My App", "-jar", kLauncher, "*.txt", "*.log"}));
}

TEST_F(RuntimeSplitTest, JdkJavaOptionsAndArgumentFilesAsTheRuntimeMakesThem)
{
    fake.environment["JDK_JAVA_OPTIONS"] = "-Dx=\"a b\"";
    FakeAddTextFile("C:\\Apps\\Tool\\opts.txt", "-Dy=1 \"-Dz=c d\" # a comment\n");
    FakeSetProperty(PROP_RUNTIME_OPTIONS, "@C:\\Apps\\Tool\\opts.txt");
    // Comes after -jar and its file, where words belong to the application, so it stays "@kept".
    // The @ file among the options is replaced by its words, with the comment left out, and
    // JDK_JAVA_OPTIONS goes in right after word 0.
    Launch("@kept");
    ASSERT_EQ(fake.jliCalls.size(), 1u);
    EXPECT_EQ(fake.jliCalls[0].argv,
              (Words{kLauncher, "-Dx=a b", "-Dy=1", "-Dz=c d", "-jar", kLauncher, "@kept"}));
    EXPECT_TRUE(fake.runtimeSplitFailures.empty());
}

TEST_F(RuntimeSplitTest, WithoutTheExportTheLaunchersOwnSplitterRuns)
{
    fake.libraries[FakeKeyOf(home + "\\bin\\jli.dll")].exportsCmdToArgs = false;
    // Set so that its absence from argv can be seen: only the runtime's splitter takes this
    // variable in.
    fake.environment["JDK_JAVA_OPTIONS"] = "-Dignored=1";
    FakeSetProperty(PROP_RUNTIME_OPTIONS, "\"-Dtitle=My App\"");
    Launch("last");
    EXPECT_TRUE(fake.runtimeSplitLines.empty());
    ASSERT_EQ(fake.jliCalls.size(), 1u);
    EXPECT_EQ(fake.jliCalls[0].argv, (Words{kLauncher, "-Dtitle=My App", "-jar", kLauncher, "last"}));
    // The launcher's own splitter puts the stored path itself in place 0, not a copy and not a
    // word cut from the line.
    EXPECT_EQ(launchState.launchArgv[0], launchState.launcherPath);
}

TEST_F(RuntimeSplitTest, MoreWordsThanArgvHoldsIsReportedAndNothingStarts)
{
    std::string options;
    // As many words as the limit, to which the launcher path, -jar and the jar are still added, so
    // the total is surely too large. They come through the environment, which keeps the launcher's
    // own line short.
    for (int i = 0; i < LAUNCH_ARGV_MAX; i++)
        options += "-Da ";
    fake.environment["JDK_JAVA_OPTIONS"] = options;
    EXPECT_EQ(Launch(), 1);
    ExpectOnlyReport(TooLongText(MSG_ITEM_ARGUMENT_LINE), "Erro");
    EXPECT_TRUE(fake.jliCalls.empty());
    EXPECT_EQ(fake.threadsStarted, 0);
}

// ---------------------------------------------------------------- paths and conversions

TEST(AsciiPath, KeepsAsciiTakesAnAsciiShortFormElseRefuses)
{
    struct Case {
        const char *name;
        std::string path;
        std::u16string shortForm;   // empty: none listed
        int expect;
        // On refusal this equals the path given: the caller can go on with the full path, so it
        // must not be half changed.
        std::string after;
    } cases[] = {
        {"ascii kept", "C:\\Apps\\Tool\\tool.exe", u"", 1, "C:\\Apps\\Tool\\tool.exe"},
        {"short form", kApp, u"C:\\Apps\\_UKA~KJT\\app.exe", 1, kShortApp},
        {"no short form", kApp, u"", 0, kApp},
        {"short form not ascii", kApp, u"C:\\Apps\\\u0141UKASZ~1\\app.exe", 0, kApp},
    };
    for (const Case &c : cases) {
        // These tests have no fixture, and the "short form" row lists a form for the same path
        // that the next row expects to have none. Without the reset that row would succeed.
        FakeReset();
        fake.ansiCodePage = PLATFORM_CP_UTF8;
        if (!c.shortForm.empty())
            fake.shortPaths[kAppWide] = c.shortForm;
        // The short form is written back into this buffer, so it has the full PATH_SIZE and not
        // just the length of the text.
        char path[PATH_SIZE] = {0};
        std::strcpy(path, c.path.c_str());
        EXPECT_EQ(AsciiPath(path), c.expect) << c.name;
        EXPECT_EQ(std::string(path), c.after) << c.name;
    }
}

TEST(TextFromUtf8, ConvertsInPlaceWithoutLookalikesAndRefusesBrokenUtf8)
{
    FakeReset();
    char text[32] = "Relat\xC3\xB3rios \xC4\x83";
    ASSERT_EQ(TextFromUtf8(text, sizeof text, 1252), 1);
    // ó becomes the one byte F3, and ă becomes a question mark, not the similar letter a. The
    // result has 12 bytes where the input had 14, so it fits in place.
    EXPECT_STREQ(text, "Relat\xF3rios ?");
    // C3 announces a second byte between 80 and BF, but "(" is 28, so the text is not UTF-8. The
    // call returns 0 and leaves the buffer as it was.
    char broken[16] = "ab\xC3(";
    EXPECT_EQ(TextFromUtf8(broken, sizeof broken, 1252), 0);
    EXPECT_STREQ(broken, "ab\xC3(");
}

} // namespace
