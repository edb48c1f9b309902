// Interim in-memory window, timer and message-loop operations for the unit
// tests; replaced by the full fake with the watchdog.
#include "platform/platform.h"

int PlatformMessageStep(void) { return 0; }
void PlatformPostQuit(int) {}
int PlatformProcessExitCode(PlatformProcess, uint32_t *) { return 0; }
int PlatformProcessEnded(PlatformProcess) { return 0; }
PlatformWindow PlatformCreateSplashWindow(PlatformModule) { return nullptr; }
PlatformBitmap PlatformLoadSplashBitmap(PlatformModule) { return nullptr; }
void PlatformSetWindowBitmap(PlatformWindow, PlatformBitmap) {}
int PlatformWindowRect(PlatformWindow, int32_t *, int32_t *, int32_t *, int32_t *) { return 0; }
void PlatformScreenSize(int32_t *, int32_t *) {}
void PlatformMoveWindow(PlatformWindow, int32_t, int32_t) {}
void PlatformShowWindow(PlatformWindow, int) {}
void PlatformUpdateWindow(PlatformWindow) {}
int PlatformSetTimer(PlatformWindow, uint32_t, uint32_t, PlatformTimerCallback) { return 0; }
void PlatformKillTimer(PlatformWindow, uint32_t) {}
void PlatformEnumWindows(PlatformWindowCallback, intptr_t) {}
int PlatformWindowTitle(PlatformWindow, char *, int) { return 0; }
