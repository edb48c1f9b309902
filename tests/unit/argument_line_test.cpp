// The runtime's argument line and program path.
#include "tests/unit/launch_fixture.h"

#include <optional>

namespace {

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

} // namespace
