// The launch sequence: from the process entry to the exit code.
#ifndef TOVEMIRA_LAUNCHER_H
#define TOVEMIRA_LAUNCHER_H

#include "platform/platform.h"

#include <stddef.h>

// Longest runtime home the launcher takes: its program path, the home and
// "\bin\javaw.exe", must fit the 260-byte quoted program path with its two
// double quotes (257 characters), so the home holds at most 243.
const size_t RUNTIME_HOME_MAX = 243;
// Longest program path that SpawnRuntime can quote in 260 bytes.
const size_t PROGRAM_PATH_MAX = 257;

// LauncherPath's result when the running image's file name fills the whole
// buffer (the platform cut it).
const int LAUNCHER_PATH_TOO_LONG = -2;

// The process entry: takes the arguments tail from the command line and the
// show state from the start-up information and runs LauncherMain. Returns
// the process exit code.
int ProcessEntry(void);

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
// the splash nor the wait flag, else the runtime's last exit status.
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

// Writes the running image's full path into `path` (260 bytes, zero-filled
// by the caller). Returns the index of its last backslash; -1 when the
// image's handle or file name cannot be had or the name holds no backslash;
// LAUNCHER_PATH_TOO_LONG when the name fills the whole buffer.
int LauncherPath(char path[260]);

// Appends "\bin\javaw.exe" to the runtime home in `home` (a buffer of
// `size` bytes). Returns 1, or 0 when it does not fit (home unchanged).
int RuntimeExePath(char *home, size_t size);

// 1 when `home` is not empty and "\bin\javaw.exe" below it has a file
// status (which then lands in launchState.fileStatus); else 0. The home
// itself is left unchanged.
int RuntimePresent(const char *home);

#endif
