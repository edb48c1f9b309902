// The splash window and the one-second watchdog that also waits for the
// application. All of it runs on the launcher's main thread; in-process the
// application runs on a launch thread of its own, whose end the watchdog
// waits for as it would for the runtime's process.
#ifndef TOVEMIRA_WATCHDOG_H
#define TOVEMIRA_WATCHDOG_H

#include "platform/platform.h"

#include <stdint.h>

const uint32_t WATCHDOG_TIMER_ID = 1;
const uint32_t WATCHDOG_PERIOD_MS = 1000;

// Creates the splash window (shown only with splashOn), shows the splash when
// asked and arms timer 1. Takes the running image's own handle and the
// start-up show state. Returns non-zero on success; 0 after a failure that
// has been reported (or, for a timer that cannot be armed, silently).
int StartWatchdog(PlatformModule image, int showState);

// Timer callback: counts the splash down, watches window titles, reads the
// runtime's exit status and ends the message loop when watching is over.
void WatchdogTick(PlatformWindow window);

// Stops timer 1 when the splash window exists, so that no tick runs while a
// start failure is reported. Harmless when the watchdog was never started.
void StopWatchdog(void);

#endif
