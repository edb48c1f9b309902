// The launch sequence: from the process entry to the exit code.
#ifndef TOVEMIRA_LAUNCHER_H
#define TOVEMIRA_LAUNCHER_H

#include "core/paths.h"
#include "platform/platform.h"

#include <stddef.h>

// The position in `commandLine` where the arguments tail begins (past the
// program name and the blanks around it). The tail runs to the end of the
// text, unchanged; it may be empty.
const char *CommandLineTail(const char *commandLine);

// The show state for the splash window: the start-up show-window value when
// the flags carry the use-show-window bit, else the default show state (10).
int StartupShowState(uint32_t flags, uint32_t showWindow);

// Prepares and starts the launch. `image` is the running image's handle,
// `tail` the arguments tail, `showState` the start-up show state. Returns
// the exit code: 1 after a reported failure, 0 when started with neither
// the splash nor the wait flag, else the runtime's last exit status. The
// console launcher ignores both flags: it always waits for the runtime
// and returns its exit status.
int LauncherMain(PlatformModule image, const char *tail, int showState);

// Fills launchState: the error title, the working directory, the program
// to start (runtimePath) and the argument line. Returns 1 when prepared,
// 0 after a failure it has reported.
int PrepareLaunch(const char *tail);

// Fills launchState.argumentLine: runtime options, "-jar", the quoted
// launcher path, application arguments and the tail, each joined by one
// blank when present. Reads PROP_APP_ARGS and PROP_RUNTIME_OPTIONS through
// `module`. Returns 1, or 0 after reporting a value that does not fit.
int BuildArgumentLine(PlatformModule module, const char *launcherPath, const char *tail);

// Starts launchState.runtimePath without waiting (`mode` is always the
// no-wait mode, 1), its command line the quoted path, a blank and
// launchState.argumentLine. Returns the process handle, or
// PLATFORM_SPAWN_FAILED (then PlatformErrorText tells why).
PlatformProcess SpawnRuntime(int mode);

#endif
