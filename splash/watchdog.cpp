// The splash window and the one-second watchdog. One hidden STATIC window
// owns timer 1; with the splash flag it also shows bitmap 1, centred. Each
// tick counts the splash down, looks for the application's window among all
// top-level window titles, and reads the application's exit status (the
// runtime process's, or in-process the launch thread's).
#include "splash/watchdog.h"

#include "core/launch_state.h"
#include "core/messages.h"
#include "properties/properties.h"

#include <stdlib.h>
#include <string.h>

namespace {

// The title of the Java runtime's own error window: it ends the splash too.
const char RUNTIME_ERROR_WINDOW_TITLE[] = "Java Virtual Machine Launcher";

// Reads PROP_SPLASH_SECONDS into splashSecondsLeft. Returns 1 when it lies
// in 1..900, else reports why and returns 0.
int ReadSplashSeconds(void)
{
    char text[PROP_SECONDS_SIZE];
    memset(text, 0, sizeof text);
    int found = ReadProperty(nullptr, PROP_SPLASH_SECONDS, text, sizeof text);
    if (found == 0) {
        ReportError(MSG_SPLASH_TIMEOUT_MISSING);
        return 0;
    }
    if (found == PROPERTY_TOO_LONG) {
        // More than 9 characters: no valid time-out is that long, and cutting
        // it could turn it into a different number.
        ReportError(MSG_SPLASH_TIMEOUT_INVALID);
        return 0;
    }
    launchState.splashSecondsLeft = atoi(text);
    int32_t seconds = launchState.splashSecondsLeft;
    if (seconds < PROP_SPLASH_SECONDS_MIN || seconds > PROP_SPLASH_SECONDS_MAX) {
        ReportError(MSG_SPLASH_TIMEOUT_INVALID);
        return 0;
    }
    return 1;
}

// Reads PROP_SPLASH_CLOSE_TITLE into splashCloseTitle; missing leaves it
// empty. An over-long title is refused (cutting it would change what closes
// the splash): reports and returns 0.
int ReadSplashCloseTitle(void)
{
    int found = ReadProperty(nullptr, PROP_SPLASH_CLOSE_TITLE, launchState.splashCloseTitle,
                             sizeof launchState.splashCloseTitle);
    if (found == PROPERTY_TOO_LONG) {
        ReportError(MSG_SPLASH_CLOSE_TITLE_TOO_LONG);
        return 0;
    }
    return 1;
}

// Hides the splash and leaves the splash phase.
void HideSplash(void)
{
    launchState.splashOn = 0;
    PlatformShowWindow(launchState.splashWindow, PLATFORM_SW_HIDE);
}

// Stops timer 1 of `window` and asks the message loop to end.
void EndWatching(PlatformWindow window)
{
    PlatformKillTimer(window, WATCHDOG_TIMER_ID);
    PlatformPostQuit(0);
}

// Window-enumeration callback: hides the splash when the window's title (its
// first 127 characters) contains splashCloseTitle or the Java runtime's error
// window title. `extra` is ignored. Always returns non-zero (go on).
int MatchSplashCloseWindow(PlatformWindow window, intptr_t)
{
    char title[128];
    if (PlatformWindowTitle(window, title, sizeof title) == 0)
        return 1;
    title[sizeof title - 1] = '\0';
    if (strstr(title, launchState.splashCloseTitle) != nullptr
        || strstr(title, RUNTIME_ERROR_WINDOW_TITLE) != nullptr)
        HideSplash();
    return 1;
}

// The splash phase of a tick: count down and watch the titles, or, once the
// count is spent, hide the splash and report a time-out when that is an error.
void SplashTick(PlatformWindow window)
{
    if (launchState.splashSecondsLeft != 0) {
        launchState.splashSecondsLeft -= 1;
        if (launchState.splashCloseTitle[0] != '\0')
            PlatformEnumWindows(MatchSplashCloseWindow, 0);
        return;
    }
    HideSplash();
    if (launchState.splashCloseTitle[0] != '\0' && launchState.timeoutIsError) {
        // Stop the timer first: the message box's own loop dispatches ticks.
        PlatformKillTimer(window, WATCHDOG_TIMER_ID);
        ReportError(MSG_START_TIMEOUT);
        // In-process the application is this process and runs on: keep
        // waiting for it rather than end it.
        if (!launchState.inProcess || !PlatformSetTimer(window, WATCHDOG_TIMER_ID, WATCHDOG_PERIOD_MS, WatchdogTick))
            PlatformPostQuit(0);
    }
}

// Reads the splash settings (time-out, time-out-is-error, close title) from
// the running image, gives splashWindow bitmap 1 of `image`, centres it on the
// primary screen and shows it with `showState`. Needs splashWindow. Returns
// non-zero on success, 0 after reporting why not.
int ShowSplash(PlatformModule image, int showState)
{
    if (!ReadSplashSeconds())
        return 0;
    launchState.timeoutIsError = ReadFlagProperty(nullptr, PROP_SPLASH_TIMEOUT_FAILS);
    if (!ReadSplashCloseTitle())
        return 0;

    PlatformBitmap bitmap = PlatformLoadSplashBitmap(image);
    if (bitmap == nullptr) {
        ReportError(MSG_SPLASH_IMAGE);
        return 0;
    }
    PlatformSetWindowBitmap(launchState.splashWindow, bitmap);

    // The window now has the bitmap's size; only that size is used.
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    PlatformWindowRect(launchState.splashWindow, &left, &top, &right, &bottom);
    int32_t screenWidth = 0, screenHeight = 0;
    PlatformScreenSize(&screenWidth, &screenHeight);
    // Signed division truncates toward zero: a bitmap 7 pixels wider than the
    // screen goes to -3, not -4.
    int32_t x = (screenWidth - (right - left)) / 2;
    int32_t y = (screenHeight - (bottom - top)) / 2;

    PlatformMoveWindow(launchState.splashWindow, x, y);
    PlatformShowWindow(launchState.splashWindow, showState);
    PlatformUpdateWindow(launchState.splashWindow);
    return 1;
}

} // namespace

int StartWatchdog(PlatformModule image, int showState)
{
    launchState.splashWindow = PlatformCreateSplashWindow(image);
    if (launchState.splashWindow == nullptr) {
        ReportError(MSG_SPLASH_WINDOW);
        return 0;
    }
    if (launchState.splashOn && !ShowSplash(image, showState))
        return 0;
    if (!PlatformSetTimer(launchState.splashWindow, WATCHDOG_TIMER_ID, WATCHDOG_PERIOD_MS, WatchdogTick))
        return 0;
    return 1;
}

void WatchdogTick(PlatformWindow window)
{
    if (launchState.splashOn)
        SplashTick(window);

    // Ask whether the process has ended before reading its status: a process
    // that ends with status 259 reads like a running one, and asking in this
    // order never takes the status of a running process as final.
    // In-process the handle is the launch thread's: it waits alike.
    int ended = PlatformProcessEnded(launchState.childProcess);
    ReadChildExitCode();

    if (ended || launchState.childExitCode != STILL_ACTIVE_STATUS) {
        EndWatching(launchState.splashWindow);
        return;
    }
    if (!launchState.splashOn && !launchState.waitForApp)
        EndWatching(launchState.splashWindow);
}

void StopWatchdog(void)
{
    if (launchState.splashWindow != nullptr)
        PlatformKillTimer(launchState.splashWindow, WATCHDOG_TIMER_ID);
}
