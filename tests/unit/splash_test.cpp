// The splash (splash/watchdog.cpp): its set-up and placing, the show state,
// the time-out text, the close title and the window titles it watches.
#include "tests/unit/watchdog_fixture.h"

#include <ostream>
#include <string>
#include <vector>

namespace {

// The whole splash path in order: set-up before the start, then one tick a
// second until the application's window opens.
TEST_F(WatchdogTest, SplashShowsBeforeTheStartAndHidesOnTheWindow)
{
    Configure({true, false, "5", "Tool", false});
    fakeWindowScript.windows = {Window("Other", 0), Window(kApp, 2)};

    EXPECT_EQ(Run(), 259);
    EXPECT_EQ(FakeWindowEvents(),
              "create load bitmap rect move 362 284 show 10 update timer 1 1000 "
              "tick 1 enum tick 2 enum show 0 kill 1 quit");
    EXPECT_EQ(fakeWindowRecord.bitmapLoadedFrom, std::vector<PlatformModule>{FakeImageHandle()});
    EXPECT_EQ(fakeWindowRecord.bitmapsSet, std::vector<PlatformBitmap>{FakeSplashBitmapHandle()});
    ASSERT_EQ(fakeWindowRecord.timersSet.size(), 1u);
    EXPECT_EQ(fakeWindowRecord.timersSet[0].window, FakeSplashWindowHandle());
    EXPECT_EQ(fakeWindowRecord.timersSet[0].callback, &WatchdogTick);
    EXPECT_EQ(launchState.splashOn, 0);
    EXPECT_FALSE(FakeSplashVisible());
    ExpectCleanEnd();
}

TEST_F(WatchdogTest, TimeOutErrorStopsTheTimerBeforeTheMessage)
{
    Configure({true, false, "1", "Tool", true});
    EXPECT_EQ(Run(), 259);
    // No tick may run inside the message box's own loop; the rest of the tick
    // still reads the status and, without the wait flag, ends watching again.
    EXPECT_EQ(FakeWindowEvents(),
              "create load bitmap rect move 362 284 show 10 update timer 1 1000 "
              "tick 1 enum tick 2 show 0 kill 1 box quit kill 1 quit");
    EXPECT_EQ(fake.messageBoxes[0].caption, "Erro");
    ExpectCleanEnd();
}

// ---------------------------------------------------------------- window titles

struct TitleCase {
    const char *name;
    const char *closeTitle;
    std::string windowTitle;
    bool hides;
};
void PrintTo(const TitleCase &row, std::ostream *out) { PrintRowName(row, out); }

using WatchdogTitleTest = WatchdogTable<TitleCase>;

// Time-out 2: a match hides the splash on tick 1, else the time-out on tick 3.
TEST_P(WatchdogTitleTest, HidesTheSplashOnlyOnAMatch)
{
    const TitleCase &c = GetParam();
    Configure({true, false, "2", c.closeTitle, false});
    fakeWindowScript.windows = {Window("Untitled - Notepad"), Window(c.windowTitle), Window("")};

    EXPECT_EQ(Run(), 259);
    EXPECT_EQ(HideTick(), c.hides ? 1 : 3) << FakeWindowEvents();
}

const std::string k124(124, 'x');

INSTANTIATE_TEST_SUITE_P(
    Table, WatchdogTitleTest,
    ::testing::Values(
        TitleCase{"Whole", "Tool - main window", kApp, true},
        TitleCase{"Inside", "main", kApp, true},
        TitleCase{"OtherCase", "tool", kApp, false},
        TitleCase{"NotThere", "Editor", kApp, false},
        TitleCase{"LongerThanTitle", "Tool - main window!", kApp, false},
        TitleCase{"JvmErrorWindow", "Editor", std::string("x ") + kJvmErrorTitle, true},
        TitleCase{"JvmErrorWindowOtherCase", "Editor", "java virtual machine launcher", false},
        // without a close title no titles are read, not even the runtime's error window
        TitleCase{"JvmErrorWindowWithoutTitle", nullptr, kJvmErrorTitle, false},
        // only the first 127 characters of a title are searched
        TitleCase{"EndsAtCharacter127", "END", k124 + "END", true},
        TitleCase{"CutAtCharacter127", "END", k124 + "xEND", false},
        TitleCase{"JvmTitleCut", "Editor", std::string(100, 'x') + kJvmErrorTitle, false},
        TitleCase{"Accented", "Aplica\xE7\xE3o", "Minha Aplica\xE7\xE3o", true},
        TitleCase{"Accented other case", "APLICA\xC7\xC3O", "Minha Aplica\xE7\xE3o", false}),
    RowName);

TEST_F(WatchdogTest, EmptyCloseTitleReadsNoTitles)
{
    Configure({true, false, "3", nullptr, false});
    fakeWindowScript.windows = {Window(kJvmErrorTitle)};
    EXPECT_EQ(Run(), 259);
    EXPECT_TRUE(fakeWindowRecord.enumerationTicks.empty());
    EXPECT_EQ(HideTick(), 4);
}

TEST_F(WatchdogTest, EveryCountingTickLooksAtTheTitles)
{
    Configure({true, false, "4", "Tool", false});
    EXPECT_EQ(Run(), 259);
    EXPECT_EQ(fakeWindowRecord.enumerationTicks, (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(HideTick(), 5);
}

TEST_F(WatchdogTest, CloseTitleOf127IsTakenAndOf128Refused)
{
    std::string title127(127, 'T');
    Configure({true, false, "2", title127.c_str(), false});
    fakeWindowScript.windows = {Window(title127)};
    EXPECT_EQ(Run(), 259);
    EXPECT_EQ(HideTick(), 1);
    EXPECT_STREQ(launchState.splashCloseTitle, title127.c_str());

    SetUp();
    std::string title128(128, 'T');
    Configure({true, false, "2", title128.c_str(), false});
    fakeWindowScript.windows = {Window(title128.substr(0, 127))};
    EXPECT_EQ(Run(), 1);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{MSG_SPLASH_CLOSE_TITLE_TOO_LONG});
    EXPECT_TRUE(fake.spawns.empty());
    EXPECT_FALSE(HasEvent("show 10"));
}

// ---------------------------------------------------------------- the time-out text

struct SecondsCase {
    const char *name;
    const char *text;          // null: the property is missing
    int seconds;               // 0: refused
    const char *message;
};
void PrintTo(const SecondsCase &row, std::ostream *out) { PrintRowName(row, out); }

using WatchdogSecondsTest = WatchdogTable<SecondsCase>;

TEST_P(WatchdogSecondsTest, CountsByTheLeadingNumberOrRefuses)
{
    const SecondsCase &c = GetParam();
    Configure({true, false, c.text, "Tool", false});

    int exitCode = Run();

    if (c.seconds == 0) {
        EXPECT_EQ(exitCode, 1);
        EXPECT_EQ(BoxTexts(), std::vector<std::string>{c.message});
        EXPECT_TRUE(fake.spawns.empty());
        EXPECT_FALSE(FakeSplashVisible());
        EXPECT_TRUE(fakeWindowRecord.timersSet.empty());
        return;
    }
    EXPECT_EQ(exitCode, 259);
    EXPECT_TRUE(fake.messageBoxes.empty());
    // N counting ticks, then the time-out on tick N+1.
    EXPECT_EQ(HideTick(), c.seconds + 1);
}

INSTANTIATE_TEST_SUITE_P(
    Table, WatchdogSecondsTest,
    ::testing::Values(
        SecondsCase{"One", "1", 1, nullptr},
        SecondsCase{"Max", "900", 900, nullptr},
        SecondsCase{"LeadingBlanks", "  \t30", 30, nullptr},
        SecondsCase{"LeadingPlus", "+30", 30, nullptr},
        SecondsCase{"TrailingLetters", "30s", 30, nullptr},
        SecondsCase{"LeadingZeros", "000000007", 7, nullptr},
        SecondsCase{"Missing", nullptr, 0, MSG_SPLASH_TIMEOUT_MISSING},
        SecondsCase{"Empty", "", 0, MSG_SPLASH_TIMEOUT_INVALID},
        SecondsCase{"Zero", "0", 0, MSG_SPLASH_TIMEOUT_INVALID},
        SecondsCase{"AboveMax", "901", 0, MSG_SPLASH_TIMEOUT_INVALID},
        SecondsCase{"Negative", "-5", 0, MSG_SPLASH_TIMEOUT_INVALID},
        SecondsCase{"NoDigits", "ten", 0, MSG_SPLASH_TIMEOUT_INVALID},
        SecondsCase{"BlankBeforeSign", "- 5", 0, MSG_SPLASH_TIMEOUT_INVALID},
        // ten characters do not fit: refused, not cut to a number that would pass
        SecondsCase{"TenCharacters", "5 seconds!", 0, MSG_SPLASH_TIMEOUT_INVALID}),
    RowName);

// ---------------------------------------------------------------- placing the window

struct PlaceCase {
    const char *name;
    int32_t screenWidth, screenHeight;
    int32_t bitmapWidth, bitmapHeight;
    int32_t windowLeft, windowTop;
    int32_t x, y;
};
void PrintTo(const PlaceCase &row, std::ostream *out) { PrintRowName(row, out); }

using WatchdogPlaceTest = WatchdogTable<PlaceCase>;

TEST_P(WatchdogPlaceTest, CentresWithDivisionTowardZero)
{
    const PlaceCase &c = GetParam();
    Configure({true, false, "5", nullptr, false});
    fakeWindowScript.screenWidth = c.screenWidth;
    fakeWindowScript.screenHeight = c.screenHeight;
    fakeWindowScript.bitmapWidth = c.bitmapWidth;
    fakeWindowScript.bitmapHeight = c.bitmapHeight;
    fakeWindowScript.windowLeft = c.windowLeft;
    fakeWindowScript.windowTop = c.windowTop;
    fakeWindowScript.processEndsAtTick = 1;

    Run();
    EXPECT_EQ(fakeWindowRecord.moves, (std::vector<std::pair<int32_t, int32_t>>{{c.x, c.y}}));
}

INSTANTIATE_TEST_SUITE_P(
    Table, WatchdogPlaceTest,
    ::testing::Values(
        PlaceCase{"Even", 1024, 768, 300, 200, 0, 0, 362, 284},
        PlaceCase{"OddDifferences", 1024, 768, 301, 199, 0, 0, 361, 284},
        // -7 / 2 is -3 and -5 / 2 is -2: toward zero, not down
        PlaceCase{"LargerThanScreen", 800, 600, 807, 605, 0, 0, -3, -2},
        PlaceCase{"SameSize", 640, 480, 640, 480, 0, 0, 0, 0},
        // only width and height of the rectangle count, not where it starts
        PlaceCase{"RectangleElsewhere", 1024, 768, 300, 200, -40, 75, 362, 284}),
    RowName);

TEST_F(WatchdogTest, TheStartUpShowStateIsHandedToTheWindow)
{
    for (int showState : {PLATFORM_SW_HIDE, 2 /* minimised */, 3, PLATFORM_SW_SHOWDEFAULT}) {
        SetUp();
        Configure({true, false, "2", "Tool", false});
        fakeWindowScript.windows = {Window(kApp, 2)};
        EXPECT_EQ(Run(showState), 259);
        // Hidden or not, the countdown and the watch run.
        EXPECT_EQ(fakeWindowRecord.showStates, (std::vector<int>{showState, PLATFORM_SW_HIDE})) << showState;
        EXPECT_EQ(fakeWindowRecord.enumerationTicks, (std::vector<int>{1, 2})) << showState;
        EXPECT_EQ(HideTick(), 2) << showState;
    }
}

// The process entry, not the caller, decides the show state: the start-up
// information's value with its flag, else the default.
TEST_F(WatchdogTest, TheProcessEntryHandsTheStartUpShowStateToTheSplash)
{
    struct Case {
        uint32_t flags, showWindow;
        int shown;
    } cases[] = {
        {PLATFORM_STARTF_USESHOWWINDOW, 7 /* minimised, not activated */, 7},
        {PLATFORM_STARTF_USESHOWWINDOW, PLATFORM_SW_HIDE, PLATFORM_SW_HIDE},
        {0, 7, PLATFORM_SW_SHOWDEFAULT},
    };
    for (const Case &c : cases) {
        SetUp();
        Configure({true, false, "2", "Tool", false});
        fakeWindowScript.windows = {Window(kApp, 2)};
        fake.commandLine = std::string("\"") + kLauncherPath + "\"";
        fake.startupFlags = c.flags;
        fake.startupShowWindow = c.showWindow;

        EXPECT_EQ(ProcessEntry(), 259);
        EXPECT_EQ(fakeWindowRecord.showStates, (std::vector<int>{c.shown, PLATFORM_SW_HIDE}))
            << c.flags << " " << c.showWindow;
    }
}

// The title watch visits every window, also after a match: two matching
// windows hide the splash twice in the same tick.
TEST_F(WatchdogTest, TheTitleWatchGoesOnAfterAMatch)
{
    Configure({true, false, "5", "Tool", false});
    fakeWindowScript.windows = {Window(kApp, 2), Window("Tool - second window", 2)};

    EXPECT_EQ(Run(), 259);
    EXPECT_EQ(fakeWindowRecord.showStates,
              (std::vector<int>{PLATFORM_SW_SHOWDEFAULT, PLATFORM_SW_HIDE, PLATFORM_SW_HIDE}))
        << FakeWindowEvents();
    EXPECT_EQ(HideTick(), 2);
}

// Time-out, time-out flag, close title: in that order, so a bad time-out is
// the one reported when the close title is bad too.
TEST_F(WatchdogTest, TheSplashSettingsAreReadInTheirOrder)
{
    Configure({true, false, "2", "Tool", true});
    Run();
    std::vector<uint16_t> reads;
    for (const auto &[module, id] : fake.propertyReads)
        if (id == PROP_SPLASH_SECONDS || id == PROP_SPLASH_TIMEOUT_FAILS || id == PROP_SPLASH_CLOSE_TITLE)
            reads.push_back(id);
    EXPECT_EQ(reads, (std::vector<uint16_t>{PROP_SPLASH_SECONDS, PROP_SPLASH_TIMEOUT_FAILS,
                                            PROP_SPLASH_CLOSE_TITLE}));

    const std::string longTitle(128, 'T');
    for (const char *seconds : {static_cast<const char *>(nullptr), "0"}) {
        SetUp();
        Configure({true, false, seconds, longTitle.c_str(), true});
        EXPECT_EQ(Run(), 1);
        EXPECT_EQ(BoxTexts(), std::vector<std::string>{seconds ? MSG_SPLASH_TIMEOUT_INVALID
                                                               : MSG_SPLASH_TIMEOUT_MISSING});
    }
}

// ---------------------------------------------------------------- set-up failures

struct SetUpFailureCase {
    const char *name;
    SplashSettings settings;
    bool bitmapMissing;
    bool createWindowFails;
    bool setTimerFails;
    const char *message;   // null: ends without a message
};
void PrintTo(const SetUpFailureCase &row, std::ostream *out) { PrintRowName(row, out); }

using WatchdogSetUpFailureTest = WatchdogTable<SetUpFailureCase>;

TEST_P(WatchdogSetUpFailureTest, EndsWithOneAndStartsNothing)
{
    const SetUpFailureCase &c = GetParam();
    Configure(c.settings);
    fakeWindowScript.bitmapMissing = c.bitmapMissing;
    fakeWindowScript.createWindowFails = c.createWindowFails;
    fakeWindowScript.setTimerFails = c.setTimerFails;

    EXPECT_EQ(Run(), 1);
    EXPECT_TRUE(fake.spawns.empty());
    EXPECT_EQ(fakeWindowRecord.ticks, 0);
    if (c.message == nullptr) {
        EXPECT_TRUE(fake.messageBoxes.empty());
        return;
    }
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{c.message});
    // No splash is on screen under the message.
    EXPECT_FALSE(HasEvent("show 10"));
}

INSTANTIATE_TEST_SUITE_P(
    Table, WatchdogSetUpFailureTest,
    ::testing::Values(
        SetUpFailureCase{"NoBitmap", {true, false, "5", "Tool", false}, true, false, false, MSG_SPLASH_IMAGE},
        SetUpFailureCase{"NoWindowSplash", {true, false, "5", "Tool", false}, false, true, false, MSG_SPLASH_WINDOW},
        SetUpFailureCase{"NoWindowWait", {false, true}, false, true, false, MSG_SPLASH_WINDOW},
        SetUpFailureCase{"NoTimerSplash", {true, true, "5", "Tool", false}, false, false, true, nullptr},
        SetUpFailureCase{"NoTimerWait", {false, true}, false, false, true, nullptr}),
    RowName);

} // namespace
