// Options files (property 18): the line rules of AppendOptionsText, the
// quoting of an option as one word, and the two files of a launch, their
// order and when each is read.
#include "launcher/options_files.h"
#include "tests/unit/launch_fixture.h"

#include <functional>
#include <vector>

namespace {

const std::string kPath = "C:\\Apps\\Tool\\tool.vmoptions";
const std::string kUserFile = "C:\\Users\\Tester\\AppData\\Roaming\\tool\\tool.vmoptions";

class OptionsTextTest : public ::testing::Test {
protected:
    void SetUp() override { FakeReset(); }

    // The options of `text` appended to a line holding `start`; the count
    // or -1, and the line.
    std::pair<int, std::string> Append(const std::string &text, const std::string &start = "-Xmx1g")
    {
        char line[PROP_OPTIONS_SIZE];
        std::strcpy(line, start.c_str());
        int got = AppendOptionsText(text.data(), (uint32_t)text.size(), kPath.c_str(), line, sizeof line);
        return {got, line};
    }
};

TEST_F(OptionsTextTest, AppendsEachOptionLineAsOneWord)
{
    struct Case {
        const char *what;
        std::string text;
        int count;
        std::string line;
    } cases[] = {
        {"LF lines", "-Da=1\n-Db=2\n", 2, "-Xmx1g -Da=1 -Db=2"},
        {"CRLF lines, no final line break", "-Da=1\r\n-Db=2", 2, "-Xmx1g -Da=1 -Db=2"},
        {"byte-order mark", "\xEF\xBB\xBF-Da=1\n", 1, "-Xmx1g -Da=1"},
        {"blanks, tabs and CR trimmed", "  \t-Da=1 \t\r\n", 1, "-Xmx1g -Da=1"},
        {"comments and blank lines", "# heap\n\n   \n\t# more\n-Da=1\n", 1, "-Xmx1g -Da=1"},
        {"a blank inside is quoted", "-Dt=My App\n", 1, "-Xmx1g \"-Dt=My App\""},
        {"quotes inside are escaped", "-Dq=\"x y\"\n", 1, "-Xmx1g \"-Dq=\\\"x y\\\"\""},
        {"a trailing backslash is doubled in quotes", "-Dp=C:\\my dir\\\n", 1, "-Xmx1g \"-Dp=C:\\my dir\\\\\""},
        {"a tab inside is quoted", "-Dt=a\tb\n", 1, "-Xmx1g \"-Dt=a\tb\""},
        {"backslashes without a quote stay", "-Dp=C:\\a\\b\n", 1, "-Xmx1g -Dp=C:\\a\\b"},
        {"UTF-8 into the code page", "-Dn=Jos\xC3\xA9\n", 1, "-Xmx1g -Dn=Jos\xE9"},
        {"a character the code page lacks is ?", "-Dn=\xC5\x81ukasz\n", 1, "-Xmx1g -Dn=?ukasz"},
        {"empty file", "", 0, "-Xmx1g"},
        {"comments only", "# nothing\n#\n", 0, "-Xmx1g"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        FakeReset();
        EXPECT_EQ(Append(c.text), std::make_pair(c.count, c.line));
        EXPECT_TRUE(fake.messageBoxes.empty());
    }
    // An empty line gets no blank first.
    EXPECT_EQ(Append("-Da=1\n", ""), std::make_pair(1, std::string("-Da=1")));
}

TEST_F(OptionsTextTest, VariablesOfALineAreExpandedBeforeQuoting)
{
    fake.environment["A"] = "a b";
    EXPECT_EQ(Append("-Dx=%A%\n-Dy=100%%\n-Dz=%UNSET%\n"),
              std::make_pair(3, std::string("-Xmx1g \"-Dx=a b\" -Dy=100% -Dz=%UNSET%")));
}

TEST_F(OptionsTextTest, AFaultyLineIsReportedWithTheFileAndItsNumber)
{
    struct Case {
        const char *what;
        std::string text;
        std::string box;
    } cases[] = {
        {"no option", "-Da=1\n# ok\nXmx1g\n",
         std::string(MSG_OPTIONS_BAD_LINE) + kPath + MSG_ITEM_LINE + "3: Xmx1g"},
        {"no option, converted for the box", "Jos\xC3\xA9\n",
         std::string(MSG_OPTIONS_BAD_LINE) + kPath + MSG_ITEM_LINE + "1: Jos\xE9"},
        {"not UTF-8", "-Da=1\n-Dn=Jos\xE9\n", std::string(MSG_OPTIONS_NOT_UTF8) + kPath + MSG_ITEM_LINE + "2"},
        {"a NUL inside", std::string("-Da=1\n-\0X\n", 10), std::string(MSG_OPTIONS_NOT_UTF8) + kPath + MSG_ITEM_LINE + "2"},
        {"UTF-16", std::string("\xFF\xFE-\0X\0\n\0", 8), std::string(MSG_OPTIONS_NOT_UTF8) + kPath + MSG_ITEM_LINE + "1"},
        {"a line longer than an argument line", "-D" + std::string(2100, 'x') + "\n",
         TooLongText((std::string(MSG_ITEM_OPTIONS_FILE) + kPath).c_str())},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        FakeReset();
        EXPECT_EQ(Append(c.text).first, -1);
        ASSERT_EQ(fake.messageBoxes.size(), 1u);
        EXPECT_EQ(fake.messageBoxes[0].text, c.box);
    }
}

TEST_F(OptionsTextTest, OptionsThatDoNotFitTheLineAreRefusedNotCut)
{
    std::string start(PROP_OPTIONS_SIZE - 7, 'x');
    EXPECT_EQ(Append("-Da=1\n", start).first, 1);   // 6 more bytes and the NUL just fit
    FakeReset();
    EXPECT_EQ(Append("-Da=12\n", start).first, -1);
    ASSERT_EQ(fake.messageBoxes.size(), 1u);
    EXPECT_EQ(fake.messageBoxes[0].text, TooLongText((std::string(MSG_ITEM_OPTIONS_FILE) + kPath).c_str()));
}

TEST(QuotedArgumentTest, EveryArgumentComesBackWholeFromTheSplit)
{
    const std::vector<std::string> words = {
        "-Da=1", "-Dt=My App", "-Dq=\"x\"", "-Dq=\"x y\"", "-Dp=C:\\my dir\\", "-Dp=C:\\dir\\\\",
        "-Ds=a\\\"b", "-D\\\\\"", "-Dt=a\tb", "\"", "-Dx=\\", "-Dy= ",
    };
    FakeReset();
    launchState.argumentLine[0] = '\0';
    for (const std::string &word : words)
        ASSERT_EQ(AppendQuotedArgument(launchState.argumentLine, sizeof launchState.argumentLine, word.c_str()), 1);
    SplitArgumentLine();
    ASSERT_EQ(launchState.launchArgc, (int)words.size() + 1);
    for (size_t i = 0; i < words.size(); i++)
        EXPECT_EQ(launchState.launchArgv[i + 1], words[i]) << launchState.argumentLine;
}

class OptionsFilesLaunchTest : public LaunchTest {
protected:
    void SetUp() override
    {
        LaunchTest::SetUp();
        FakeSetProperty(PROP_RUNTIME_DIR, "jre");
        PlaceJavaw("C:\\Apps\\Tool\\jre");
        FakeSetProperty(PROP_OPTIONS_FILE, "true");
        FakeSetProperty(PROP_RUNTIME_OPTIONS, "-Xmx64m");
        FakeAddDir("C:\\Users\\Tester\\AppData\\Roaming\\tool");
        fake.environment["APPDATA"] = "C:\\Users\\Tester\\AppData\\Roaming";
    }

    std::string Line()
    {
        EXPECT_EQ(fake.spawns.size(), 1u);
        return fake.spawns.empty() ? "" : fake.spawns[0].argumentLine;
    }

    std::vector<std::string> Reads()
    {
        std::vector<std::string> reads;
        for (const auto &path : fake.wideReads)
            reads.push_back(FakeNarrow(path));
        return reads;
    }
};

TEST_F(OptionsFilesLaunchTest, BesideThenPerUserAfterTheBuiltInOptionsAndBeforeJar)
{
    FakeAddTextFile(kPath, "\xEF\xBB\xBF# tuned here\n-Da=1\n-Dtitle=My App\n");
    FakeAddTextFile(kUserFile, "-Db=2\n");
    FakeSetProperty(PROP_APP_ARGS, "--x");
    EXPECT_EQ(Launch("tail"), 0);
    EXPECT_EQ(Line(), "-Xmx64m -Da=1 \"-Dtitle=My App\" -Db=2 -jar \"" + kLauncher + "\" --x tail");
    EXPECT_EQ(Reads(), (std::vector<std::string>{kPath, kUserFile}));
}

TEST_F(OptionsFilesLaunchTest, WhichFilesAreRead)
{
    struct Case {
        const char *what;
        std::function<void()> setUp;
        std::vector<std::string> reads;
        std::string line;   // the options before -jar
    } cases[] = {
        {"elevated: the user's file is not read", [] { fake.elevated = true; }, {kPath}, "-Xmx64m -Da=1"},
        {"APPDATA not set", [] { fake.environment.erase("APPDATA"); }, {kPath}, "-Xmx64m -Da=1"},
        {"beside missing (error 2)", [] { fake.files.erase(FakeKeyOf(kPath)); }, {kPath, kUserFile}, "-Xmx64m -Db=2"},
        {"user's directory missing (error 3)",
         [] { fake.files.erase(FakeKeyOf(kUserFile)); fake.files.erase(FakeKeyOf("C:\\Users\\Tester\\AppData\\Roaming\\tool")); },
         {kPath, kUserFile}, "-Xmx64m -Da=1"},
        {"a file of exactly 16 KiB",
         [] { FakeAddTextFile(kPath, "-Da=1\n" + std::string(OPTIONS_FILE_MAX - 6, '#')); },
         {kPath, kUserFile}, "-Xmx64m -Da=1 -Db=2"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        FakeAddTextFile(kPath, "-Da=1\n");
        FakeAddTextFile(kUserFile, "-Db=2\n");
        c.setUp();
        EXPECT_EQ(Launch(), 0);
        EXPECT_TRUE(fake.messageBoxes.empty());
        EXPECT_EQ(Reads(), c.reads);
        EXPECT_EQ(Line(), c.line + " -jar \"" + kLauncher + "\"");
    }
}

TEST_F(OptionsFilesLaunchTest, AFileThatCannotBeReadStopsTheStart)
{
    struct Case {
        const char *what;
        std::function<void()> setUp;
    } cases[] = {
        {"access denied (error 5)", [] { fake.readErrors[FakeKeyOf(kPath)] = 5; }},
        {"a directory of that name", [] { fake.files.erase(FakeKeyOf(kPath)); FakeAddDir(kPath); }},
        {"longer than 16 KiB", [] { FakeAddTextFile(kPath, std::string(OPTIONS_FILE_MAX + 1, '#')); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        FakeAddTextFile(kPath, "-Da=1\n");
        c.setUp();
        EXPECT_EQ(Launch(), 1);
        ExpectOnlyReport(std::string(MSG_OPTIONS_UNREADABLE) + kPath, "Erro");
    }
}

TEST_F(OptionsFilesLaunchTest, ABadLineStopsTheStart)
{
    FakeAddTextFile(kUserFile, "-Da=1\nXmx1g\n");
    EXPECT_EQ(Launch(), 1);
    ExpectOnlyReport(std::string(MSG_OPTIONS_BAD_LINE) + kUserFile + MSG_ITEM_LINE + "2: Xmx1g", "Erro");
}

TEST_F(OptionsFilesLaunchTest, TheNameLosesItsExeInAnyCase)
{
    FakeReset();
    PlaceLauncher("C:\\Apps\\Tool\\MyApp.EXE");
    FakeSetProperty(PROP_RUNTIME_DIR, "jre");
    PlaceJavaw("C:\\Apps\\Tool\\jre");
    FakeSetProperty(PROP_OPTIONS_FILE, "true");
    fake.environment["APPDATA"] = "C:\\Users\\Tester\\AppData\\Roaming";
    EXPECT_EQ(Launch(), 0);
    EXPECT_EQ(Reads(), (std::vector<std::string>{"C:\\Apps\\Tool\\MyApp.vmoptions",
                                                 "C:\\Users\\Tester\\AppData\\Roaming\\MyApp\\MyApp.vmoptions"}));
}

TEST_F(OptionsFilesLaunchTest, WithoutTheFlagNothingIsReadOrSet)
{
    FakeSetProperty(PROP_OPTIONS_FILE, "false");
    FakeAddTextFile(kPath, "-Da=1\n");
    EXPECT_EQ(Launch(), 0);
    EXPECT_TRUE(fake.wideReads.empty());
    EXPECT_TRUE(fake.environmentSets.empty());
    EXPECT_EQ(Line(), "-Xmx64m -jar \"" + kLauncher + "\"");
}

} // namespace
