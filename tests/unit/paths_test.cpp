// The launcher's own path (core/paths.cpp) read through the wide call: the path itself when
// the ANSI code page holds it, its short form when it does not, and a report
// when neither serves. The fake's code page is Latin-1.
#include "tests/unit/launch_fixture.h"

#include <functional>
#include <string>

namespace {

const std::u16string kPolish = u"C:\\Users\\Łukasz\\Aplikacja ĄĘ\\app.exe";
const std::string kPolishShort = "C:\\Users\\UKASZ~1\\APLIKA~1\\APP.EXE";
const std::string kShortDir = "C:\\Users\\UKASZ~1\\APLIKA~1";

class LauncherPathTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FakeReset();
        fake.moduleFileNameWide = kPolish;
        fake.shortPaths[kPolish] = FakeWiden(kPolishShort);
        FakeAddFile(kPolishShort, 24064);
        FakeSetProperty(PROP_RUNTIME_DIR, "jre");
        PlaceJavaw(kShortDir + "\\jre");
    }
};

TEST_F(LauncherPathTest, APathTheCodePageCannotHoldIsUsedInItsShortFormThroughout)
{
    FakeSetProperty(PROP_WORK_DIR, "data");
    FakeAddDir(kShortDir + "\\data");

    EXPECT_EQ(Launch("x"), 0);

    EXPECT_TRUE(fake.messageBoxes.empty());
    EXPECT_EQ(fake.loadedModules, std::vector<std::string>{kPolishShort});
    ASSERT_EQ(fake.spawns.size(), 1u);
    EXPECT_EQ(fake.spawns[0].program, kShortDir + "/jre\\bin\\javaw.exe");
    EXPECT_EQ(fake.spawns[0].argumentLine, "-jar \"" + kPolishShort + "\" x");
    EXPECT_EQ(fake.spawns[0].currentDirectory, FakeKeyOf(kShortDir + "\\data"));
}

TEST_F(LauncherPathTest, TheProcessAliasTakesTheShortFileName)
{
    FakeSetProperty(PROP_PROCESS_ALIAS, "true");
    EXPECT_EQ(Launch(), 0);
    ASSERT_EQ(fake.spawns.size(), 1u);
    EXPECT_EQ(fake.spawns[0].program, kShortDir + "/jre\\tovemira-tmp\\APP.EXE");
}

TEST_F(LauncherPathTest, APathTheCodePageHoldsIsUsedAsItIs)
{
    // Latin-1 holds every letter of this path: its short form is not used.
    const std::string path = "C:\\Aplica\xE7\xF5" "es\\Ferramenta\\app.exe";
    fake.moduleFileNameWide = FakeWiden(path);
    fake.shortPaths[FakeWiden(path)] = u"C:\\APLICA~1\\FERRAM~1\\APP.EXE";
    FakeAddFile(path, 24064);
    FakeSetProperty(PROP_RUNTIME_DIR, "jre");
    PlaceJavaw("C:\\Aplica\xE7\xF5" "es\\Ferramenta\\jre");

    EXPECT_EQ(Launch(), 0);

    EXPECT_EQ(fake.loadedModules, std::vector<std::string>{path});
    ASSERT_EQ(fake.spawns.size(), 1u);
    EXPECT_EQ(fake.spawns[0].argumentLine, "-jar \"" + path + "\"");
}

TEST_F(LauncherPathTest, WithoutALosslessFormNothingStartsAndTheReasonIsShown)
{
    struct Case {
        const char *what;
        std::function<void()> setUp;
    } cases[] = {
        {"no short names on the volume", [] { fake.shortPaths.clear(); }},
        {"the short-form query fails", [] { fake.shortPathFails = true; }},
        {"the short form holds such characters too",
         [] { fake.shortPaths[kPolish] = u"C:\\Users\\ŁUKASZ\\APLIKA~1\\APP.EXE"; }},
        {"the short form is too long for the buffer",
         [] { fake.shortPaths[kPolish] = u"C:\\" + std::u16string(300, u'A'); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        c.setUp();
        EXPECT_EQ(Launch(), 1);
        ExpectOnlyReport(MSG_PATH_NOT_ANSI, "Erro");
        EXPECT_TRUE(fake.loadedModules.empty());
    }

    // The report is overridable like any other.
    SetUp();
    fake.shortPaths.clear();
    FakeSetWideProperty(42, u"Ścieżka programu zawiera znaki, których system nie obsługuje.");
    EXPECT_EQ(Launch(), 1);
    ASSERT_EQ(fake.messageBoxes.size(), 1u);
    EXPECT_EQ(fake.messageBoxes[0].wideText, u"Ścieżka programu zawiera znaki, których system nie obsługuje.");
}

TEST_F(LauncherPathTest, ANameThatFillsTheWideBufferIsStillTooLong)
{
    fake.moduleFileNameWide = u"C:\\" + std::u16string(257, u'Ł');
    EXPECT_EQ(Launch(), 1);
    ExpectOnlyReport(TooLongText(MSG_ITEM_EXE_PATH), "Erro");

    // 259 units fit the buffer; the short form then decides.
    SetUp();
    fake.moduleFileNameWide = u"C:\\" + std::u16string(250, u'Ł') + u"\\a.exe";
    fake.shortPaths[fake.moduleFileNameWide] = FakeWiden(kPolishShort);
    EXPECT_EQ(Launch(), 0);
    EXPECT_EQ(fake.loadedModules, std::vector<std::string>{kPolishShort});
}

} // namespace
