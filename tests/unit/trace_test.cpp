// The launch trace (TOVEMIRA_TRACE): its lines for each decision of a
// start, their encoding, and that without the variable nothing is made.
#include "core/trace.h"
#include "tests/unit/fake_window.h"
#include "tests/unit/launch_fixture.h"

#include <functional>
#include <sstream>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

// The same text is put in the environment by SetUp and turned into the lookup key by Run, so both
// must use this constant or Run finds no file.
const std::string kTrace = "C:\\logs\\trace.txt";

// Besides the test framework's own call, the tests here call SetUp again before each row or start,
// so everything a start may change has to be put back from there.
class TraceTest : public LaunchTest {
protected:
    void SetUp() override
    {
        LaunchTest::SetUp();
        FakeWindowReset();
        // The command line is the quoted launcher alone, without user arguments, so the traced
        // arguments come from the properties and the launcher itself.
        fake.commandLine = "\"" + kLauncher + "\"";
        FakeAddDir("C:\\logs");
        fake.environment["TOVEMIRA_TRACE"] = kTrace;
    }

    // Runs the process entry; the trace's lines.
    Lines Run(int *code = nullptr)
    {
        // The file is looked up only after the entry has returned, when the whole start is over,
        // exit code line included.
        int result = ProcessEntry();
        if (code != nullptr)
            *code = result;
        Lines lines;
        // A trace that was never made counts as empty text and gives no lines. InOrder then fails
        // on its first expected line, while the tests that want no trace check writtenFiles
        // themselves.
        auto written = fake.writtenFiles.find(FakeKeyOf(kTrace));
        std::string text = written == fake.writtenFiles.end() ? "" : written->second;
        // Cuts the text at each CR LF. For "a\r\nb\r\n", the first end is 1 and `at` becomes 3,
        // the second end is 4 and `at` becomes 6, the size, which stops the loop.
        for (size_t at = 0; at < text.size();) {
            size_t end = text.find("\r\n", at);
            EXPECT_NE(end, std::string::npos) << "every line ends in CR LF";
            // Without this stop an unterminated last line would never let the loop end: npos + 2
            // wraps round to 1, and the text would be read again from there.
            if (end == std::string::npos)
                break;
            std::string line = text.substr(at, end - at);
            // A single CR or LF inside a line would pass the search for the pair, so it is looked
            // for here. System error texts and catalogue messages can bring such breaks with them.
            EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << line;
            lines.push_back(line);
            at = end + 2;
        }
        return lines;
    }
};

// `expected` appears in `lines` in this order (other lines between).
::testing::AssertionResult InOrder(const Lines &lines, const Lines &expected)
{
    // The position only moves forward, so a line that is present but comes too early counts as
    // missing. Lines are compared whole, not by their beginning.
    size_t at = 0;
    for (const std::string &want : expected) {
        while (at < lines.size() && lines[at] != want)
            at++;
        if (at == lines.size()) {
            std::ostringstream all;
            for (const std::string &line : lines)
                all << "\n  " << line;
            return ::testing::AssertionFailure() << "missing (in order): " << want << "\ntrace:" << all.str();
        }
        // A matched line is used up. The in-process row needs this: "argv: " with the launcher
        // path is expected twice, as the first word and after -jar, and one line must not serve
        // for both.
        at++;
    }
    return ::testing::AssertionSuccess();
}

// A catalogue text (Windows-1252, here Latin-1) as the trace writes it:
// UTF-8, its line breaks made blanks.
std::string Utf8(const std::string &text)
{
    std::string out;
    // The byte has to be unsigned: as a signed char, 0xE3 would be negative, pass the test for
    // ASCII and be copied unchanged. As it is, 0xE3 gives 0xC0 | 3 = 0xC3 and 0x80 | 0x23 = 0xA3,
    // the UTF-8 form of ã. CR LF becomes two blanks, one for each character.
    for (unsigned char c : text) {
        if (c == '\n' || c == '\r')
            out += ' ';
        else if (c < 0x80)
            out += (char)c;
        else
            out += {(char)(0xC0 | c >> 6), (char)(0x80 | (c & 0x3F))};
    }
    return out;
}

// The files are placed under this spelling, while the expected lines have "C:\\Apps\\Tool/jre":
// the launcher joins its folder and the property with a slash, and the trace shows the path as
// joined.
const std::string kJreHome = "C:\\Apps\\Tool\\jre";
const std::string kTemurin = "SOFTWARE\\Eclipse Adoptium\\JDK";
const std::string kMicrosoft = "SOFTWARE\\Microsoft\\JDK";

TEST_F(TraceTest, EachDecisionOfAStartHasItsLine)
{
    struct Case {
        const char *what;
        // Kept as a function because it may run only after SetUp, which would otherwise wipe what
        // the row has prepared.
        std::function<void()> setUp;
        Lines expected;
    } cases[] = {
        {"runtime beside, spawned",
         [] {
             FakeSetProperty(PROP_RUNTIME_DIR, "jre");
             FakeSetProperty(PROP_RUNTIME_OPTIONS, "-Xmx1g");
             // Only javaw.exe is placed, without a jli.dll beside it, which is the reason the
             // trace gives for the spawn.
             PlaceJavaw(kJreHome);
         },
         {"tovemira launcher: " TOVEMIRA_TEST_VERSION, "launcher: " + kLauncher, "property: 1 jre",
          "runtime dir: C:\\Apps\\Tool/jre", "spawn, no jli.dll: C:\\Apps\\Tool/jre", "property: 12 -Xmx1g",
          "program: C:\\Apps\\Tool/jre\\bin\\javaw.exe", "arguments: -Xmx1g -jar \"" + kLauncher + "\"",
          "exit code: 0"}},
        {"runtime dir without its program, legacy keys",
         [] {
             // The folder is named but nothing is placed in it, so the start goes on to the
             // registry keys.
             FakeSetProperty(PROP_RUNTIME_DIR, "jre");
             FakeSetProperty(PROP_VERSION_FLOOR, "1.6");
             FakeAddVersion(kJreKey, "1.5", "C:\\Java\\jre5");
             FakeAddVersion(kJreKey, "1.8", "C:\\Java\\jre8");
             // Listed after 1.8 on purpose: 1.7 is inside the window of 1.6 and up, so it can be
             // turned down only because a better key is already known.
             FakeAddVersion(kJreKey, "1.7", "C:\\Java\\jre7");
             PlaceJavaw("C:\\Java\\jre8");
         },
         {"runtime dir lacks program: C:\\Apps\\Tool/jre", "property: 2 1.6", "key outside window: 1.5",
          "key best: 1.8", "key not best: 1.7", "JavaHome: C:\\Java\\jre8",
          "program: C:\\Java\\jre8\\bin\\javaw.exe"}},
        {"wider search: below the floor, taken, broken; HKCU and JAVA_HOME",
         [] {
             FakeSetProperty(PROP_VERSION_FLOOR, "11");
             FakeSetProperty(PROP_RUNTIME_SEARCH, "true");
             auto &hklm = FakeHive(PLATFORM_MACHINE_ROOT, PLATFORM_VIEW_64);
             // This home has its program, so its version, 9 against a floor of 11, is the only
             // ground for skipping it.
             FakeAddHomeValue(hklm, "SOFTWARE\\JavaSoft\\JDK", "9", "", "JavaHome", "C:\\jdk9");
             PlaceJavaw("C:\\jdk9");
             FakeAddHomeValue(hklm, kTemurin, "17.0.9.9", "\\hotspot\\MSI", "Path", "C:\\temurin17");
             PlaceJavaw("C:\\temurin17");
             FakeAddHomeValue(hklm, kMicrosoft, "21.0.1", "\\hotspot\\MSI", "Path", "C:\\ms21");
             // A home without drive or root. It is refused before its version counts, so no
             // version stands in its skip line.
             FakeAddHomeValue(hklm, kMicrosoft, "22", "\\hotspot\\MSI", "Path", "jdk22");
             // No release file is placed there, so no version can be learnt for it and the line
             // names the path instead.
             fake.environment["JAVA_HOME"] = "C:\\old";
         },
         {"search HKLM, view: 64", "key: SOFTWARE\\JavaSoft\\JDK\\9", "home: C:\\jdk9", "skip outside window: 9",
          "key: " + kTemurin + "\\17.0.9.9\\hotspot\\MSI", "home: C:\\temurin17", "taken: 17.0.9.9",
          "key: " + kMicrosoft + "\\21.0.1\\hotspot\\MSI", "home: C:\\ms21", "skip no program: 21.0.1",
          "home: jdk22", "skip: home not absolute", "search HKCU, view: 64", "search HKLM, view: 32",
          "key: JAVA_HOME", "home: C:\\old", "skip no version: C:\\old",
          "program: C:\\temurin17\\bin\\javaw.exe"}},
        {"nothing fits: the message and the exit code",
         [] { FakeSetProperty(PROP_VERSION_FLOOR, "21"); },
         {"property: 2 21", "message: " + Utf8(MSG_VERSION_NOT_FOUND) + "21", "exit code: 1"}},
        {"in-process",
         [] {
             FakeSetProperty(PROP_RUNTIME_DIR, "jre");
             FakeSetProperty(PROP_IN_PROCESS, "true");
             // The quotes hold the two letters together, so the trace must show one argv line "a
             // b" without them, not two lines.
             FakeSetProperty(PROP_APP_ARGS, "\"a b\"");
             PlaceJavaw(kJreHome);
             FakeAddTextFile(kJreHome + "\\release", "JAVA_VERSION=\"17\"\n");
             FakeAddLibrary(kJreHome + "\\bin\\jli.dll");
             fakeWindowScript.processEndsAtTick = 1;
         },
         {"in-process: " + FakeFullPathOf(kJreHome + "\\bin\\jli.dll"), "argv: " + kLauncher, "argv: -jar",
          "argv: " + kLauncher, "argv: a b", "waiting for: application"}},
        {"in-process asked, jli.dll does not load",
         [] {
             FakeSetProperty(PROP_RUNTIME_DIR, "jre");
             FakeSetProperty(PROP_IN_PROCESS, "true");
             PlaceJavaw(kJreHome);
             FakeAddTextFile(kJreHome + "\\release", "JAVA_VERSION=\"17\"\n");
             // The false makes the library one that is present but fails to load, which sets this
             // row apart from the one with no jli.dll at all.
             FakeAddLibrary(kJreHome + "\\bin\\jli.dll", false);
             fake.lastError = 193;
             // The text ends in CR LF as Windows texts do. The expected line ends at the full
             // stop, so the break must be dropped, and %1 stays as it is because nothing is filled
             // in.
             fake.errorTexts[193] = u"%1 is not a valid Win32 application.\r\n";
         },
         {"spawn, LoadLibrary: error 193: %1 is not a valid Win32 application.", "program: C:\\Apps\\Tool/jre\\bin\\javaw.exe"}},
        {"in-process not asked",
         [] {
             FakeSetProperty(PROP_RUNTIME_DIR, "jre");
             PlaceJavaw(kJreHome);
             // The library could be loaded, but PROP_IN_PROCESS is not set, so the reason traced
             // is the setting and not a lacking file.
             FakeAddLibrary(kJreHome + "\\bin\\jli.dll");
         },
         {"spawn, in_process off: " + FakeFullPathOf(kJreHome + "\\bin\\jli.dll")}},
        {"the alias made",
         [] {
             FakeSetProperty(PROP_RUNTIME_DIR, "jre");
             FakeSetProperty(PROP_PROCESS_ALIAS, "true");
             PlaceJavaw(kJreHome);
         },
         {"alias: C:\\Apps\\Tool/jre\\tovemira-tmp\\tool.exe", "program: C:\\Apps\\Tool/jre\\tovemira-tmp\\tool.exe"}},
        {"the alias not made",
         [] {
             FakeSetProperty(PROP_RUNTIME_DIR, "jre");
             FakeSetProperty(PROP_PROCESS_ALIAS, "true");
             PlaceJavaw(kJreHome);
             // Failing to make the folder must not stop the start: after the "no alias" line the
             // program is the plain javaw.exe again.
             fake.mkdirFails = true;
         },
         {"no alias: C:\\Apps\\Tool/jre\\tovemira-tmp", "program: C:\\Apps\\Tool/jre\\bin\\javaw.exe"}},
        {"the spawn fails: the Windows error, then the message",
         [] {
             FakeSetProperty(PROP_RUNTIME_DIR, "jre");
             PlaceJavaw(kJreHome);
             fake.spawnFails = true;
             fake.lastError = 2;   // no text for it
             // The message takes this text, while the trace line before it has the bare number,
             // since errorTexts holds nothing for 2.
             fake.spawnErrorText = "No such file or directory";
         },
         {"start failed: error 2", "message: " + Utf8(MSG_SPAWN_FAILED) + "No such file or directory",
          "exit code: 1"}},
        {"options files",
         [] {
             FakeSetProperty(PROP_RUNTIME_DIR, "jre");
             PlaceJavaw(kJreHome);
             FakeSetProperty(PROP_OPTIONS_FILE, "true");
             // Two lines in the file give "options read: 2". The second place for such a file
             // depends on APPDATA, which is not set, so it is traced as skipped.
             FakeAddTextFile("C:\\Apps\\Tool\\tool.vmoptions", "-Da=1\n-Db=2\n");
         },
         {"options file: C:\\Apps\\Tool\\tool.vmoptions", "options read: 2", "options file skipped: no APPDATA"}},
        {"an options file missing",
         [] {
             FakeSetProperty(PROP_RUNTIME_DIR, "jre");
             PlaceJavaw(kJreHome);
             FakeSetProperty(PROP_OPTIONS_FILE, "true");
             fake.elevated = false;
         },
         {"options file: C:\\Apps\\Tool\\tool.vmoptions", "options missing, error: 2"}},
        {"the working directory",
         [] {
             FakeSetProperty(PROP_RUNTIME_DIR, "jre");
             PlaceJavaw(kJreHome);
             FakeSetProperty(PROP_WORK_DIR, "none");
             fake.lastError = 3;
         },
         {"property: 8 none", "working dir: C:\\Apps\\Tool/none", "working dir not set: error 3"}},
        {"a property without its NUL",
         [] { FakeSetRawProperty(PROP_RUNTIME_DIR, "jre"); FakeSetProperty(PROP_VERSION_FLOOR, "99"); },
         {"property: 1 (no NUL) jre"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // All rows share one test, so the framework's own SetUp ran only once. Without this call
        // the files, keys and failures set by one row would still be there for the next.
        SetUp();
        c.setUp();
        EXPECT_TRUE(InOrder(Run(), c.expected));
    }
}

TEST_F(TraceTest, TextsAreWrittenAsUtf8)
{
    FakeSetProperty(PROP_ERROR_TITLE, "Instala\xE7\xE3o");   // the code page's text
    // The message is picked by its index, so a change in the order of MESSAGE_DEFS changes what is
    // overridden here. U+0141 is not in Windows-1252, so the expected bytes C5 81 can't come out
    // of a conversion through that code page.
    FakeSetWideProperty(MESSAGE_DEFS[2].id, u"Kein Java f\u00FCr \u0141ukasz");   // no_runtime, overridden
    EXPECT_TRUE(InOrder(Run(), {"property: 10 Instala\xC3\xA7\xC3\xA3o",
                                "message: Kein Java f\xC3\xBCr \xC5\x81ukasz"}));
}

TEST_F(TraceTest, WithoutTheVariableNothingIsMade)
{
    // One start that succeeds, one that ends in a message and one whose spawn fails, so the
    // untraced run passes through error handling as well.
    const std::function<void()> starts[] = {
        [] { FakeSetProperty(PROP_RUNTIME_DIR, "jre"); PlaceJavaw(kJreHome); },
        [] { FakeSetProperty(PROP_VERSION_FLOOR, "21"); },
        [] { FakeSetProperty(PROP_RUNTIME_DIR, "jre"); PlaceJavaw(kJreHome); fake.spawnFails = true; },
    };
    for (const auto &start : starts) {
        SetUp();
        // Has to follow SetUp, which sets the variable again each time.
        fake.environment.erase("TOVEMIRA_TRACE");
        start();
        Run();
        // (A message box converts its own texts, traced or not.)
        EXPECT_EQ(fake.fileCreates, 0);
        // Asking for an error's text is work for the trace alone, so even the failing spawn must
        // not do it here.
        EXPECT_EQ(fake.errorTextCalls, 0);
        EXPECT_TRUE(fake.writtenFiles.empty());
        // One read for the whole start: the answer is kept, not asked for again at each line.
        EXPECT_EQ(std::count(fake.environmentReads.begin(), fake.environmentReads.end(), "TOVEMIRA_TRACE"), 1);
    }
}

TEST_F(TraceTest, AnElevatedLauncherOrAFileThatCannotBeMadeChangesNothing)
{
    const std::function<void()> cases[] = {
        [] { fake.elevated = true; },
        [] { fake.createFails = true; },
    };
    for (const auto &spoil : cases) {
        SetUp();
        // A floor that nothing meets makes the start report an error, so there is an exit code, a
        // message and an opened page to compare with an untraced start.
        FakeSetProperty(PROP_VERSION_FLOOR, "21");
        spoil();
        int code = 0;
        Run(&code);
        EXPECT_EQ(code, 1);
        EXPECT_TRUE(fake.writtenFiles.empty());
        // Elevated, the launcher does not even try to make the file. Otherwise it tries once and,
        // when that fails, does not try again for later lines.
        EXPECT_EQ(fake.fileCreates, fake.elevated ? 0 : 1);
        ASSERT_EQ(fake.messageBoxes.size(), 1u);
        EXPECT_EQ(fake.messageBoxes[0].text, std::string(MSG_VERSION_NOT_FOUND) + "21");
        EXPECT_EQ(fake.shellOpens.size(), 1u);
    }
}

} // namespace
