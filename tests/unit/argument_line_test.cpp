// The argument words (launcher/argument_line.cpp): the arguments tail cut
// from the command line, the runtime's argument line and program path, and
// the argv split against the runtime's rules for the in-process launch.
#include "tests/unit/launch_fixture.h"

#include <optional>
#include <vector>

namespace {

using Words = std::vector<std::string>;

// The middle of every expected line: the launcher is itself the JAR handed to the runtime. It is
// 28 characters long, which the length tests below build on.
const std::string kJar = "-jar \"C:\\Apps\\Tool\\tool.exe\"";

class ArgumentLineTest : public LaunchTest {
protected:
    // The tests also call this by hand before each case of a table, to start again from a fresh
    // machine.
    void SetUp() override
    {
        LaunchTest::SetUp();
        FakeSetProperty(PROP_RUNTIME_DIR, "jre");
        PlaceJavaw("C:\\Apps\\Tool\\jre");
    }

    // The argument line the runtime was started with.
    std::string Started()
    {
        // EXPECT_EQ doesn't leave the function, so the next line still has to guard against an
        // empty list.
        EXPECT_EQ(fake.spawns.size(), 1u);
        return fake.spawns.empty() ? std::string("<not started>") : fake.spawns[0].argumentLine;
    }
};

TEST_F(ArgumentLineTest, JoinsOptionsJarArgumentsAndTailWithOneBlankEach)
{
    struct Case {
        // An optional keeps a property that is absent apart from one that is present but empty;
        // both must give the same line.
        std::optional<std::string> options;
        std::optional<std::string> appArgs;
        const char *tail;
        std::string line;
    } cases[] = {
        {std::nullopt, std::nullopt, "", kJar},
        {"", "", "", kJar},                                        // present but empty
        {" ", std::nullopt, "", "  " + kJar},                      // one-blank options
        {"-Xmx256m", std::nullopt, "", "-Xmx256m " + kJar},
        {std::nullopt, "--a \"b c\"", "", kJar + " --a \"b c\""},
        {std::nullopt, " ", "", kJar + "  "},                      // a blank is not empty
        {std::nullopt, std::nullopt, "x  y ", kJar + " x  y "},
        {"-Da=1 -Db=2", "one", "two", "-Da=1 -Db=2 " + kJar + " one two"},
        {"-cp \"x y\"", "\"q\\\"", "\"r s\"", "-cp \"x y\" " + kJar + " \"q\\\" \"r s\""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        // Without this, starts and properties of the case before would remain, and Started()
        // expects exactly one start.
        SetUp();
        if (c.options)
            FakeSetProperty(PROP_RUNTIME_OPTIONS, *c.options);
        if (c.appArgs)
            FakeSetProperty(PROP_APP_ARGS, *c.appArgs);

        EXPECT_EQ(Launch(c.tail), 0);
        EXPECT_EQ(Started(), c.line);
    }
}

TEST_F(ArgumentLineTest, ALauncherPathWithBlanksStandsQuotedAndUnchanged)
{
    // This drops the launcher, properties and runtime placed by SetUp, so everything the launch
    // needs is placed again below.
    FakeReset();
    PlaceLauncher("C:\\Program Files\\My Tool\\my tool.exe");
    FakeSetProperty(PROP_RUNTIME_DIR, "jre");
    PlaceJavaw("C:\\Program Files\\My Tool\\jre");

    EXPECT_EQ(Launch("a"), 0);
    EXPECT_EQ(Started(), "-jar \"C:\\Program Files\\My Tool\\my tool.exe\" a");
    // The runtime directory is joined to the launcher's with a forward slash, so the expected path
    // mixes both kinds.
    EXPECT_EQ(fake.spawns[0].quotedProgram, "\"C:\\Program Files\\My Tool/jre\\bin\\javaw.exe\"");
}

TEST_F(ArgumentLineTest, TheJarPathIsTheLauncherAlsoWhenTheAliasRuns)
{
    FakeSetProperty(PROP_PROCESS_ALIAS, "true");

    EXPECT_EQ(Launch(), 0);
    // The program is the copy named after the launcher, yet the JAR path below remains the
    // launcher's own.
    EXPECT_EQ(fake.spawns[0].program, "C:\\Apps\\Tool/jre\\tovemira-tmp\\tool.exe");
    EXPECT_EQ(Started(), kJar);
}

// Lengths at the very edge of the line's 2048 bytes: the whole line fits
// with 2047 characters and is refused, not cut, with one more.
TEST_F(ArgumentLineTest, ALineOfExactlyItsCapacityFitsAndOneMoreIsRefused)
{
    // With the 28 characters of kJar and one blank, 2018 are left. Options of 100 characters and
    // their blank take 101 more, leaving 1917 for the tail: 100 + 1 + 28 + 1 + 1917 = 2047.
    const size_t room = 2047 - kJar.size() - 1;   // for the tail after its blank
    struct Case {
        std::string options;
        std::string tail;
        // The report names the part that no longer fits: the tail when it overflows the line, the
        // argument line when options and JAR path already do.
        const char *refusedItem;   // null: started
    } cases[] = {
        {"", std::string(room, 't'), nullptr},
        {"", std::string(room + 1, 't'), MSG_ITEM_COMMAND_TAIL},
        {std::string(2047 - kJar.size() - 1, 'o'), "", nullptr},
        {std::string(2047 - kJar.size(), 'o'), "", MSG_ITEM_ARGUMENT_LINE},
        {std::string(100, 'o'), std::string(room - 101, 't'), nullptr},
        {std::string(100, 'o'), std::string(room - 100, 't'), MSG_ITEM_COMMAND_TAIL},
    };
    for (const Case &c : cases) {
        // The lengths identify the case; the texts themselves would fill the output with thousands
        // of letters.
        SCOPED_TRACE(c.options.size());
        SCOPED_TRACE(c.tail.size());
        SetUp();
        if (!c.options.empty())
            FakeSetProperty(PROP_RUNTIME_OPTIONS, c.options);

        if (c.refusedItem == nullptr) {
            EXPECT_EQ(Launch(c.tail.c_str()), 0);
            EXPECT_EQ(Started().size(), 2047u);
        } else {
            EXPECT_EQ(Launch(c.tail.c_str()), 1);
            ExpectOnlyReport(TooLongText(c.refusedItem), "Erro");
        }
    }
}

TEST(CommandLineTail, SkipsTheProgramNameAndTheBlanksAroundIt)
{
    struct Case {
        const char *line;
        const char *tail;
    } cases[] = {
        {"\"C:\\Apps\\Tool\\tool.exe\" a b", "a b"},
        {"tool.exe", ""},
        {"tool.exe   x  ", "x  "},
        {"\"C:\\Apps\\Tool\\tool.exe", ""},                 // quote never closed
        {"\"tool.exe\"-x", "-x"},                            // tail right after the quote
        {"tool.exe\tx", "x"},                                // a tab is a blank
        {"  \t tool.exe \t y", "y"},                         // blanks before the name
        {"too\"l x\".exe z", "x\".exe z"},                   // a quote inside an unquoted name
        {"\"C:\\My Apps\\tool.exe\" \"a b\" c\\\"d", "\"a b\" c\\\"d"},   // passed on unchanged
        {"", ""},
        {"\"\"", ""},
    };
    for (const Case &c : cases)
        EXPECT_STREQ(CommandLineTail(c.line), c.tail) << c.line;
}

TEST(CommandLineTail, TailPointsIntoTheGivenLine)
{
    const char *line = "tool.exe rest";
    EXPECT_EQ(CommandLineTail(line), line + 9);
}

// Splits `line` as the in-process launch does; the words after argv[0].
Words Split(const std::string &line)
{
    std::strcpy(launchState.launcherPath, kLauncher.c_str());
    std::strcpy(launchState.argumentLine, line.c_str());
    SplitArgumentLine();
    EXPECT_EQ(launchState.launchArgv[0], launchState.launcherPath);
    EXPECT_EQ(launchState.launchArgv[launchState.launchArgc], nullptr);
    return Words(launchState.launchArgv + 1, launchState.launchArgv + launchState.launchArgc);
}

// The rules of the runtime's own launcher (its JLI_CmdToArgs, which
// javaw.exe applies to the same line): the C runtime's, but for a quote
// that follows a quote.
TEST(SplitArgumentLine, SplitsAsTheRuntimesLauncherDoes)
{
    struct Row {
        const char *name;
        std::string line;
        Words words;
    } rows[] = {
        {"plain words", "-Xmx64m -jar \"C:\\Apps\\Tool\\tool.exe\"", {"-Xmx64m", "-jar", "C:\\Apps\\Tool\\tool.exe"}},
        {"runs of blanks and tabs", " a \t  b\t", {"a", "b"}},
        {"a quoted part inside a word", "-Dtitle=\"My App\"x y", {"-Dtitle=My Appx", "y"}},
        {"an empty quoted word", "\"\" x \"\"", {"", "x", ""}},
        {"backslashes without a quote stay", "C:\\dir\\\\x\\ y\\", {"C:\\dir\\\\x\\", "y\\"}},
        {"one backslash before a quote: a literal quote", "a\\\"b", {"a\"b"}},
        {"two backslashes before a quote: one, and the quote opens", "a\\\\\"b c\"", {"a\\b c"}},
        {"three backslashes before a quote: one and a literal quote", "a\\\\\\\"b c", {"a\\\"b", "c"}},
        {"a quoted path ending in a backslash", "\"C:\\my dir\\\\\" next", {"C:\\my dir\\", "next"}},
        {"two quotes inside quotes: one literal quote", "\"a\"\"b c\"", {"a\"b c"}},
        {"an unclosed quote runs to the end", "x \"a b ", {"x", "a b "}},
        {"nothing but blanks", " \t ", {}},
        {"an escaped quote, then a quote: both kept, quotes open", "\\\"\"hello world\"\\\"",
         {"\"\"hello world\""}},
        {"three backslashes, two quotes", "a\\\\\\\"\" b\" c", {"a\\\"\" b", "c"}},
        {"three quotes open, keep one", "\"\"\"a b\"", {"\"a b"}},
        {"a run of six quotes", "x\"\"\"\"\"\"y z", {"x\"\"y", "z"}},
        {"an escaped quote then blanks", "\\\"\" a\" b", {"\"\" a", "b"}},
        {"two backslashes and a quote after blanks", "a  \\\\\"b\"", {"a", "\\b"}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Split(row.line), row.words);
    }
}

TEST(SplitArgumentLine, KeepsTheSecondByteOfATwoByteCharacter)
{
    FakeReset();
    // Code page 932: 0x83 0x5C is one character whose second byte is "\".
    fake.leadBytes = {0x83};
    EXPECT_EQ(Split("\x83\x5C\"a b\""), (Words{"\x83\x5C" "a b"}));
    fake.leadBytes.clear();
    EXPECT_EQ(Split("\x83\x5C\"a b\""), (Words{"\x83\"a", "b"}));
}

TEST(SplitArgumentLine, HoldsTheFullestLine)
{
    std::string line;
    while (line.size() + 2 < sizeof launchState.argumentLine)
        line += "a ";
    line += "b";
    ASSERT_EQ(line.size() + 1, sizeof launchState.argumentLine);
    Words words = Split(line);
    EXPECT_EQ(words.size(), sizeof launchState.argumentLine / 2);
    EXPECT_EQ(words.back(), "b");
}

} // namespace
