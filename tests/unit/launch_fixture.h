// A launcher on the fake machine, ready to start: its file at
// C:\Apps\Tool\tool.exe (as the running image's name) and helpers to place
// runtimes. Each test starts from FakeReset().
#ifndef TOVEMIRA_LAUNCH_FIXTURE_H
#define TOVEMIRA_LAUNCH_FIXTURE_H

#include "core/launch_state.h"
#include "core/messages.h"
#include "launcher/argument_line.h"
#include "launcher/launcher.h"
#include "properties/properties.h"
#include "runtime/installed_runtime.h"
#include "tests/unit/fake_platform.h"
#include "tests/unit/pe_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>

inline const std::string kLauncher = "C:\\Apps\\Tool\\tool.exe";
inline const std::string kJreKey = "SOFTWARE\\JavaSoft\\Java Runtime Environment";
inline const std::string kJdkKey = "SOFTWARE\\JavaSoft\\Java Development Kit";

// Puts the launcher's file on the machine as the running image.
inline void PlaceLauncher(const std::string &path = kLauncher)
{
    fake.moduleFileName = path;
    FakeAddFile(path, 24064);
}

// Puts a javaw.exe of `size` bytes below the runtime home `home`: a
// program that imports nothing (a runtime before Java 7).
inline void PlaceJavaw(const std::string &home, int32_t size = 150000)
{
    FakeAddFile(home + "\\bin\\javaw.exe", size).content = PeImage(true, {});
}

// Runs the whole launch with the given arguments tail.
inline int Launch(const char *tail = "")
{
    return LauncherMain(FakeImageHandle(), tail, 10);
}

// The text of the report for a value too long for its storage.
inline std::string TooLongText(const char *item)
{
    return std::string(MSG_TOO_LONG) + item + ".";
}

// The launch ended in exactly one report of `text` under `caption`, and no
// runtime was started.
inline void ExpectOnlyReport(const std::string &text, const std::string &caption)
{
    ASSERT_EQ(fake.messageBoxes.size(), 1u);
    EXPECT_EQ(fake.messageBoxes[0].text, text);
    EXPECT_EQ(fake.messageBoxes[0].caption, caption);
    EXPECT_TRUE(fake.spawns.empty());
}

// Sets the version window the runtime searches read.
inline void SetVersionWindow(const std::string &floor, const std::string &ceiling = "")
{
    std::strcpy(launchState.versionFloor, floor.c_str());
    std::strcpy(launchState.versionCeiling, ceiling.c_str());
}

// Runs a runtime search into a runtimePath that holds a marker; returns its
// result and what it left there. Every registry key it opened must be closed.
inline std::pair<int, std::string> RunSearch(int (*search)(char *runtimePath, size_t size))
{
    std::strcpy(launchState.runtimePath, "<unchanged>");
    int found = search(launchState.runtimePath, sizeof launchState.runtimePath);
    EXPECT_EQ(fake.openKeys, 0) << "a registry key was left open";
    return {found, launchState.runtimePath};
}

class LaunchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FakeReset();
        PlaceLauncher();
    }
};

#endif
