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

// After the runtime home is settled in runtimePath: when <home>\bin\jli.dll
// exists and property 15 (read through `module`) is set, and unless jli.dll
// would take another runtime from the directory above the launcher's
// directory, puts <home>\bin among the DLL directories, loads jli.dll and
// keeps its JLI_Launch in launchState.jliLaunch. Returns 1 when it is there;
// 0 when the launch must start javaw.exe (the DLL search then as it was).
int LoadLaunchLibrary(PlatformModule module, const char *launcherPath, int dirLength);

// Splits launchState.argumentLine into launchArgv/launchArgc as the
// runtime's javaw.exe splits its command line (Microsoft C runtime rules
// since Visual C++ 2008): blanks and tabs outside quotes separate words; a
// double quote opens or closes a quoted part, which may hold blanks; inside
// one, "" is a literal quote; backslashes are plain unless a quote follows
// them: 2n then give n backslashes and the quote opens or closes, 2n+1 give
// n and a literal quote; a lead byte of the ANSI code page keeps its second
// byte. argv[0] is launchState.launcherPath; argv[argc] is null. The words
// always fit: they never take more room than the line.
void SplitArgumentLine(void);

// The javaw argument of JLI_Launch: 1, so that the runtime reports its own
// errors in a message box as its javaw.exe does. A console variant returns 0
// (errors on standard error, as java.exe).
unsigned char JliJavawFlag(void);

// The in-process thread's body: JLI_Launch(argc, argv, 0, null, 0, null,
// "", "", "java", "java", javaargs 0, cpwildcard 1, JliJavawFlag(), ergo 0).
// Returns its result: the application's exit status.
uint32_t RunLaunchLibrary(void);

// Property 16 through the running image: when stored and within 128
// characters, set as the process's app user model id.
void SetAppUserModelId(void);

#endif
