// Interim: the splash window and the watchdog are not built yet. A launcher
// whose properties ask for either refuses plainly instead of pretending.
#include "splash/watchdog.h"

#include "launcher/messages.h"

int StartWatchdog(PlatformModule, int)
{
    ReportError("Splash screen and waiting for the application are not supported by this build.");
    return 0;
}

void WatchdogTick(PlatformWindow)
{
}
