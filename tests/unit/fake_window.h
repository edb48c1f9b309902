// In-memory window, timer, process-status and message-loop operations for the
// unit tests. A test fills fakeWindowScript (screen, bitmap, failures, the
// other top-level windows and the runtime process over time), runs the code,
// and reads what happened from fakeWindowRecord.
//
// Time is counted in ticks: each PlatformMessageStep with an armed timer
// advances the clock by one tick and dispatches that timer's callback. The
// script's "at tick k" means "as seen by the k-th callback".
#ifndef TOVEMIRA_FAKE_WINDOW_H
#define TOVEMIRA_FAKE_WINDOW_H

#include "platform/platform.h"

#include <climits>
#include <string>
#include <vector>

// Another top-level window of the desktop, present from tick `fromTick` to
// tick `untilTick` inclusive (tick 0 is before the first callback).
struct FakeTopWindow {
    std::string title;
    int fromTick = 0;
    int untilTick = INT_MAX;
};

struct FakeWindowScript {
    int32_t screenWidth = 1024;
    int32_t screenHeight = 768;
    int32_t bitmapWidth = 300;
    int32_t bitmapHeight = 200;
    int32_t windowLeft = 0;          // where the new window's rectangle starts
    int32_t windowTop = 0;
    bool bitmapMissing = false;      // PlatformLoadSplashBitmap yields null
    bool createWindowFails = false;  // PlatformCreateSplashWindow yields null
    bool setTimerFails = false;      // PlatformSetTimer yields 0
    std::vector<FakeTopWindow> windows;

    // The runtime process: running (status 259) until tick processEndsAtTick
    // (0: never), from then on ended with processExitCode.
    int processEndsAtTick = 0;
    uint32_t processExitCode = 0;
    bool exitCodeQueryFails = false; // PlatformProcessExitCode yields 0, code untouched

    int maxTicks = 5000;             // a message loop running longer counts as hung
};

struct FakeTimerCall {
    PlatformWindow window;
    uint32_t id;
    uint32_t periodMs;
    PlatformTimerCallback callback;
};

struct FakeWindowRecord {
    std::vector<PlatformModule> createdWithImage;   // one per created window
    std::vector<PlatformModule> bitmapLoadedFrom;   // one per bitmap load
    std::vector<PlatformBitmap> bitmapsSet;         // handed to the window
    std::vector<std::pair<int32_t, int32_t>> moves; // x, y of each move
    std::vector<int> showStates;                    // every ShowWindow state
    int updates = 0;
    std::vector<FakeTimerCall> timersSet;
    std::vector<FakeTimerCall> timersKilled;        // periodMs and callback unused
    std::vector<int> enumerationTicks;              // tick of each enumeration
    std::vector<PlatformProcess> processesQueried;  // status and end queries
    std::vector<int> quitTicks;                     // tick of each quit request
    int ticks = 0;                                  // callbacks dispatched so far
    bool hung = false;        // the loop was asked for a message that never comes
    // Every operation in order, e.g. "create", "bitmap", "move 362 284",
    // "show 10", "update", "timer 1 1000", "kill 1", "tick 3", "enum", "quit",
    // "wait" (a wait for the process's end, which moves the clock to it).
    std::vector<std::string> events;
    // How many message boxes (fake.messageBoxes) had been shown before each event.
    std::vector<size_t> boxesBefore;
};

extern FakeWindowScript fakeWindowScript;
extern FakeWindowRecord fakeWindowRecord;

// Forgets the script, the record, the armed timer and a pending quit request.
void FakeWindowReset();

// The handle the fake gives the splash window.
PlatformWindow FakeSplashWindowHandle();

// The handle the fake gives the splash bitmap.
PlatformBitmap FakeSplashBitmapHandle();

// Whether the splash window is on screen now (last show state not hidden).
bool FakeSplashVisible();

// Whether a timer is armed now.
bool FakeTimerArmed();

// Joins the events (one blank between them), for readable assertions, with
// "box" where a message box was shown between them.
std::string FakeWindowEvents();

#endif
