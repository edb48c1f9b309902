// The splash window and the watchdog, run whole through LauncherMain on the
// fake platform: the fake's message loop dispatches one timer tick per step,
// the script says which windows exist and when the runtime ends. Shared by
// the splash's tests and the wait's.
#ifndef TOVEMIRA_WATCHDOG_FIXTURE_H
#define TOVEMIRA_WATCHDOG_FIXTURE_H

#include "core/launch_state.h"
#include "core/messages.h"
#include "launcher/launcher.h"
#include "properties/properties.h"
#include "splash/watchdog.h"
#include "tests/unit/fake_platform.h"
#include "tests/unit/fake_window.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

inline constexpr char kLauncherPath[] = "C:\\Apps\\Tool\\tool.exe";
inline constexpr char kJvmErrorTitle[] = "Java Virtual Machine Launcher";
inline constexpr char kApp[] = "Tool - main window";   // the application's window

// Optional property values: null leaves the property out.
struct SplashSettings {
    bool splash = false;
    bool wait = false;
    const char *seconds = nullptr;
    const char *closeTitle = nullptr;
    bool timeoutFails = false;
};

class WatchdogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FakeReset();
        FakeWindowReset();
        // A launcher with a usable runtime beside it.
        fake.moduleFileName = kLauncherPath;
        FakeAddFile(kLauncherPath, 24064);
        FakeAddFile("C:\\Apps\\Tool\\jre\\bin\\javaw.exe", 150000);
        FakeSetProperty(PROP_RUNTIME_DIR, "jre");
    }

    static void Configure(const SplashSettings &s)
    {
        if (s.splash)
            FakeSetProperty(PROP_SPLASH_ON, "true");
        if (s.wait)
            FakeSetProperty(PROP_WAIT_FOR_APP, "true");
        if (s.seconds != nullptr)
            FakeSetProperty(PROP_SPLASH_SECONDS, s.seconds);
        if (s.closeTitle != nullptr)
            FakeSetProperty(PROP_SPLASH_CLOSE_TITLE, s.closeTitle);
        if (s.timeoutFails)
            FakeSetProperty(PROP_SPLASH_TIMEOUT_FAILS, "true");
    }

    static int Run(int showState = PLATFORM_SW_SHOWDEFAULT)
    {
        return LauncherMain(FakeImageHandle(), "", showState);
    }
};

// The tick during which the splash was first hidden, 0 when it never was (a
// hidden start-up show state is no hiding).
inline int HideTick()
{
    int tick = 0;
    for (const std::string &event : fakeWindowRecord.events) {
        if (event.rfind("tick ", 0) == 0)
            tick = std::stoi(event.substr(5));
        else if (event == "show 0" && tick > 0)
            return tick;
    }
    return 0;
}

inline std::vector<std::string> BoxTexts()
{
    std::vector<std::string> texts;
    for (const FakeMessageBox &box : fake.messageBoxes)
        texts.push_back(box.text);
    return texts;
}

inline bool HasEvent(const std::string &name)
{
    for (const std::string &event : fakeWindowRecord.events)
        if (event == name)
            return true;
    return false;
}

// Every quit request comes right after timer 1 of the splash window stops, so
// no tick follows the one that posted it; the loop ended on its own.
inline void ExpectCleanEnd()
{
    EXPECT_FALSE(fakeWindowRecord.hung) << FakeWindowEvents();
    EXPECT_FALSE(FakeTimerArmed());
    const std::vector<std::string> &events = fakeWindowRecord.events;
    for (size_t i = 0; i < events.size(); ++i) {
        if (events[i] != "quit")
            continue;
        ASSERT_GT(i, 0u);
        EXPECT_EQ(events[i - 1], "kill 1") << FakeWindowEvents();
    }
    for (const FakeTimerCall &kill : fakeWindowRecord.timersKilled)
        EXPECT_EQ(kill.window, FakeSplashWindowHandle());
}

// A table of cases: each row has a `name`, which names its test.
template <class Row>
class WatchdogTable : public WatchdogTest, public ::testing::WithParamInterface<Row> {};

struct RowNamer {
    template <class Row>
    std::string operator()(const ::testing::TestParamInfo<Row> &info) const
    {
        std::string name = info.param.name;
        for (char &ch : name)
            if (ch == ' ')
                ch = '_';
        return name;
    }
};
inline const RowNamer RowName;

// A row prints as its name (each row type's PrintTo below), so that a
// failure says which row and GoogleTest never shows a row's bytes, addresses
// included.
template <class Row>
void PrintRowName(const Row &row, std::ostream *out)
{
    *out << row.name;
}

inline FakeTopWindow Window(const std::string &title, int fromTick = 0)
{
    FakeTopWindow w;
    w.title = title;
    w.fromTick = fromTick;
    return w;
}

#endif
