// The launch sequence: from the process entry to the exit code.
#ifndef TOVEMIRA_LAUNCHER_H
#define TOVEMIRA_LAUNCHER_H

#include "core/paths.h"
#include "platform/platform.h"

#include <stddef.h>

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

// After the runtime home is settled in runtimePath: when <home>\bin\jli.dll
// exists and property 15 (read through `module`) is set, and unless jli.dll
// would take another runtime from the directory above the launcher's
// directory, puts <home>\bin among the DLL directories, loads jli.dll and
// keeps its JLI_Launch in launchState.jliLaunch. Returns 1 when it is there;
// 0 when the launch must start javaw.exe (the DLL search then as it was).
int LoadLaunchLibrary(PlatformModule module, const char *launcherPath, int dirLength);

// In-process, after BuildArgumentLine: the argument line converted to
// launchState.runtimeCodePage when that is set and not UTF-8, then split
// into launchArgv/launchArgc by the runtime's own splitter (JLI_CmdToArgs)
// from the command line "<launcher path>" and the argument line; with a
// jli.dll that lacks it, by SplitArgumentLine. argv[argc] is null. Returns
// 1, or 0 after reporting more words than LAUNCH_ARGV_MAX holds.
int SplitForRuntime(void);

// The in-process thread's body: JLI_Launch(argc, argv, 0, null, 0, null,
// "", "", "java", "java", javaargs 0, cpwildcard 1, javaw, ergo 0), javaw 1 so
// that the runtime reports its own errors in a message box as its javaw.exe
// does, 0 in the console launcher (standard error, as java.exe).
// Returns its result: the application's exit status.
uint32_t RunLaunchLibrary(void);

// Property 16 through the running image: when stored and within 128
// characters, set as the process's app user model id.
void SetAppUserModelId(void);

#endif
