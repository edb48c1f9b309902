// The arguments tail and the show state taken at process start-up.
#include "tests/unit/launch_fixture.h"

namespace {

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
