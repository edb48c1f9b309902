// The watchdog's wait for the application (splash/watchdog.cpp): on which
// tick watching ends and which exit status the launcher returns, with the
// splash, the wait flag or both; the flags it reads and a failed start.
#include "tests/unit/watchdog_fixture.h"

#include <ostream>
#include <string>
#include <vector>

namespace {

// ---------------------------------------------------------------- the phases

struct PhaseCase {
    const char *name;
    SplashSettings settings;
    std::vector<FakeTopWindow> windows;
    int processEndsAtTick;     // 0: runs on
    uint32_t processExitCode;
    // expected
    int exitCode;
    int endTick;               // the tick that posted the quit request
    int hideTick;              // 0: the splash is never hidden
    const char *message;       // the one message shown, or null
};
void PrintTo(const PhaseCase &row, std::ostream *out) { PrintRowName(row, out); }

using WatchdogPhaseTest = WatchdogTable<PhaseCase>;

TEST_P(WatchdogPhaseTest, EndsOnTheRightTickWithTheLastStatusRead)
{
    const PhaseCase &c = GetParam();
    Configure(c.settings);
    fakeWindowScript.windows = c.windows;
    fakeWindowScript.processEndsAtTick = c.processEndsAtTick;
    fakeWindowScript.processExitCode = c.processExitCode;

    int exitCode = Run();

    EXPECT_EQ(exitCode, c.exitCode) << FakeWindowEvents();
    ASSERT_EQ(fake.spawns.size(), 1u);
    ASSERT_FALSE(fakeWindowRecord.quitTicks.empty()) << FakeWindowEvents();
    EXPECT_EQ(fakeWindowRecord.quitTicks.front(), c.endTick) << FakeWindowEvents();
    EXPECT_EQ(fakeWindowRecord.ticks, c.endTick) << "a tick ran after the quit request";
    EXPECT_EQ(HideTick(), c.hideTick) << FakeWindowEvents();
    if (c.message != nullptr)
        EXPECT_EQ(BoxTexts(), std::vector<std::string>{c.message});
    else
        EXPECT_TRUE(fake.messageBoxes.empty());
    ExpectCleanEnd();
}

INSTANTIATE_TEST_SUITE_P(
    Table, WatchdogPhaseTest,
    ::testing::Values(
        // splash only: ends on the tick that hides the splash, status 259
        PhaseCase{"SplashOnlyMatch", {true, false, "10", "Tool", false}, {Window(kApp, 3)}, 0, 0,
                  259, 3, 3, nullptr},
        PhaseCase{"SplashOnlyTimeOutWithoutTitle", {true, false, "2", nullptr, true}, {Window(kApp)}, 0, 0,
                  259, 3, 3, nullptr},
        PhaseCase{"SplashOnlyTimeOutNotAnError", {true, false, "2", "Tool", false}, {}, 0, 0,
                  259, 3, 3, nullptr},
        // the runtime ends during the splash: its status, the splash left as it is
        PhaseCase{"SplashOnlyRuntimeEnds", {true, false, "10", "Tool", false}, {}, 2, 7,
                  7, 2, 0, nullptr},
        PhaseCase{"SplashOnlyMatchAndEndSameTick", {true, false, "10", "Tool", false}, {Window(kApp, 4)}, 4, 5,
                  5, 4, 4, nullptr},
        // wait only: the application's status when it ends
        PhaseCase{"WaitOnly", {false, true, nullptr, nullptr, false}, {}, 4, 3,
                  3, 4, 0, nullptr},
        PhaseCase{"WaitOnlyExitCodeZero", {false, true, nullptr, nullptr, false}, {}, 1, 0,
                  0, 1, 0, nullptr},
        // an application that ends with 259 is told from a running one
        PhaseCase{"WaitOnlyEndsWithStillActiveStatus", {false, true, nullptr, nullptr, false}, {}, 2, 259,
                  259, 2, 0, nullptr},
        // both: the splash goes, the launcher stays until the application ends
        PhaseCase{"BothMatchThenEnd", {true, true, "10", "Tool", false}, {Window(kApp, 2)}, 5, 0,
                  0, 5, 2, nullptr},
        PhaseCase{"BothTimeOutThenEnd", {true, true, "2", "Tool", false}, {}, 6, 42,
                  42, 6, 3, nullptr},
        PhaseCase{"BothRuntimeEndsDuringSplash", {true, true, "10", "Tool", false}, {}, 2, 9,
                  9, 2, 0, nullptr},
        // a time-out reported as an error ends the launcher, whatever the wait flag says
        PhaseCase{"SplashTimeOutError", {true, false, "2", "Tool", true}, {}, 0, 0,
                  259, 3, 3, MSG_START_TIMEOUT},
        PhaseCase{"BothTimeOutError", {true, true, "2", "Tool", true}, {}, 0, 0,
                  259, 3, 3, MSG_START_TIMEOUT},
        // without a close title a time-out is never an error
        PhaseCase{"BothTimeOutErrorWithoutTitle", {true, true, "2", nullptr, true}, {}, 5, 1,
                  1, 5, 3, nullptr},
        PhaseCase{"BothTimeOutErrorWithEmptyTitle", {true, true, "2", "", true}, {Window(kApp)}, 5, 1,
                  1, 5, 3, nullptr},
        // tick N is the last counting tick: a match there beats the time-out
        PhaseCase{"MatchOnLastCountingTick", {true, false, "3", "Tool", true}, {Window(kApp, 3)}, 0, 0,
                  259, 3, 3, nullptr},
        // tick N+1 declares the time-out and does not look at titles any more
        PhaseCase{"WindowAfterTheLastCountingTick", {true, false, "3", "Tool", true}, {Window(kApp, 4)}, 0, 0,
                  259, 4, 4, MSG_START_TIMEOUT},
        PhaseCase{"TimeOutOfOne", {true, false, "1", "Tool", false}, {}, 0, 0,
                  259, 2, 2, nullptr},
        PhaseCase{"TimeOutOf900", {true, false, "900", "Tool", false}, {}, 0, 0,
                  259, 901, 901, nullptr}),
    RowName);

TEST_F(WatchdogTest, FailedStatusQueryDecidesOnTheLastValue)
{
    Configure({false, true});
    fakeWindowScript.exitCodeQueryFails = true;
    EXPECT_EQ(Run(), 0);   // nothing read yet: 0 is not 259, so watching ends
    EXPECT_EQ(fakeWindowRecord.ticks, 1);
    ExpectCleanEnd();
}

TEST_F(WatchdogTest, NeitherFlagMakesNoWindowAndReturnsZero)
{
    Configure({false, false, "5", "Tool", true});
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(fake.spawns.size(), 1u);
    EXPECT_TRUE(fakeWindowRecord.events.empty()) << FakeWindowEvents();
}

TEST_F(WatchdogTest, WaitOnlyKeepsTheWindowHiddenAndReadsNoSplashSettings)
{
    Configure({false, true, nullptr, "Tool", true});
    fakeWindowScript.windows = {Window(kApp)};
    fakeWindowScript.processEndsAtTick = 3;
    fakeWindowScript.processExitCode = 12;

    EXPECT_EQ(Run(), 12);
    EXPECT_EQ(FakeWindowEvents(),
              "create timer 1 1000 tick 1 tick 2 tick 3 kill 1 quit");
    EXPECT_EQ(fakeWindowRecord.createdWithImage, std::vector<PlatformModule>{FakeImageHandle()});
    for (const auto &[module, id] : fake.propertyReads) {
        EXPECT_NE(id, PROP_SPLASH_SECONDS);
        EXPECT_NE(id, PROP_SPLASH_CLOSE_TITLE);
        EXPECT_NE(id, PROP_SPLASH_TIMEOUT_FAILS);
    }
    ExpectCleanEnd();
}

TEST_F(WatchdogTest, FlagsAreReadThroughTheRunningImage)
{
    Configure({false, true});
    fakeWindowScript.processEndsAtTick = 1;
    Run();
    int flagReads = 0;
    for (const auto &[module, id] : fake.propertyReads) {
        if (id == PROP_SPLASH_ON || id == PROP_WAIT_FOR_APP) {
            EXPECT_EQ(module, nullptr);
            ++flagReads;
        }
    }
    EXPECT_EQ(flagReads, 2);
}

// The timer is armed when the start fails: it stops before the message, so
// no tick reads the status of the failure value meanwhile.
TEST_F(WatchdogTest, StartFailureStopsTheTimerBeforeItsMessage)
{
    for (SplashSettings settings : {SplashSettings{true, false, "5", "Tool", false}, SplashSettings{false, true}}) {
        SetUp();
        Configure(settings);
        fake.spawnFails = true;
        fake.spawnErrorText = "No such file or directory";

        EXPECT_EQ(Run(), 1);
        EXPECT_EQ(BoxTexts(), std::vector<std::string>{std::string(MSG_SPAWN_FAILED) + "No such file or directory"});
        std::string events = FakeWindowEvents();
        EXPECT_NE(events.find("kill 1 box"), std::string::npos) << events;
        EXPECT_FALSE(FakeTimerArmed());
        EXPECT_EQ(fakeWindowRecord.ticks, 0);
        EXPECT_TRUE(fakeWindowRecord.processesQueried.empty());
    }
}

} // namespace
