#include "launcher/launcher.h"

#include "launcher/argument_line.h"

#include "core/launch_state.h"
#include "core/messages.h"
#include "core/text.h"
#include "core/trace.h"
#include "core/variant.h"
#include "properties/properties.h"
#include "runtime/installed_runtime.h"
#include "runtime/process_alias.h"
#include "splash/watchdog.h"

#include <string.h>

int StartupShowState(uint32_t flags, uint32_t showWindow)
{
    if (flags & PLATFORM_STARTF_USESHOWWINDOW)
        return (int)showWindow;
    return PLATFORM_SW_SHOWDEFAULT;
}

int ProcessEntry(void)
{
    TraceStart();
    const char *tail = CommandLineTail(PlatformCommandLine());
    uint32_t flags = 0, showWindow = 0;
    PlatformStartupInfo(&flags, &showWindow);
    return LauncherMain(PlatformImageHandle(), tail, StartupShowState(flags, showWindow));
}

// Writes into dst the launcher's directory (the first dirLength characters
// of launcherPath), "/" and `text`, unchanged. Returns 1, or 0 with dst
// empty when the whole does not fit.
static int JoinToLauncherDir(char *dst, size_t size, const char *launcherPath, int dirLength, const char *text)
{
    dst[0] = '\0';
    int fits = TextAppendCount(dst, size, launcherPath, (size_t)dirLength);
    fits &= TextAppend(dst, size, "/");
    fits &= TextAppend(dst, size, text);
    if (!fits)
        dst[0] = '\0';
    return fits;
}

// PROP_WORK_DIR: joins it to the launcher's directory into workDir and
// changes to it; a failed change is not reported. Returns 0 after reporting
// a value too long, else 1.
static int ChangeWorkingDirectory(PlatformModule module, const char *launcherPath, int dirLength)
{
    char relative[PROP_PATH_SIZE] = {0};
    int found = ReadProperty(module, PROP_WORK_DIR, relative, sizeof relative);
    if (found == 1 && JoinToLauncherDir(launchState.workDir, sizeof launchState.workDir,
                                        launcherPath, dirLength, relative)) {
        PlatformChangeDir(launchState.workDir);
        return 1;
    }
    if (found == 0)
        return 1;
    ReportTooLong(MSG_ITEM_WORK_DIR);
    return 0;
}

// Settles the runtime home in runtimePath: the runtime directory beside the
// launcher when its program (bin\javaw.exe, bin\java.exe in the console
// launcher) exists there, else an installed runtime.
// Returns 1, or 0 after a reported failure.
static int ResolveRuntime(PlatformModule module, const char *launcherPath, int dirLength)
{
    char relative[PROP_PATH_SIZE] = {0};
    int found = ReadProperty(module, PROP_RUNTIME_DIR, relative, sizeof relative);
    if (found == PROPERTY_TOO_LONG) {
        ReportTooLong(MSG_ITEM_RUNTIME_DIR);
        return 0;
    }
    if (found == 1) {
        char *home = launchState.runtimePath;
        if (!JoinToLauncherDir(home, sizeof launchState.runtimePath, launcherPath, dirLength, relative)
            || strlen(home) > RUNTIME_HOME_MAX) {
            ReportTooLong(MSG_ITEM_RUNTIME_DIR);
            return 0;
        }
        if (RuntimePresent(home))
            return 1;
    }
    return InstalledRuntimeBranch(module, launchState.runtimePath, sizeof launchState.runtimePath);
}

int PrepareLaunch(const char *tail)
{
    // 1. The launcher's own path.
    char *launcherPath = launchState.launcherPath;
    memset(launcherPath, 0, sizeof launchState.launcherPath);
    int dirLength = LauncherPath(launcherPath);
    if (dirLength == LAUNCHER_PATH_TOO_LONG) {
        ReportTooLong(MSG_ITEM_EXE_PATH);
        return 0;
    }
    if (dirLength == LAUNCHER_PATH_NOT_ANSI) {
        ReportError(MSG_PATH_NOT_ANSI);
        return 0;
    }
    if (dirLength < 0) {
        ReportError(MSG_NO_EXE_PATH);
        return 0;
    }

    // 2. The launcher's file opened as a module: its properties.
    PlatformModule module = PlatformLoadModule(launcherPath);
    if (module == nullptr) {
        ReportError(MSG_EXE_NOT_FOUND, launcherPath);
        return 0;
    }

    // 3. The error title; a longer one is cut.
    ReadPropertyCut(module, PROP_ERROR_TITLE, errorTitle, sizeof errorTitle);

    // 4. The working directory.
    if (!ChangeWorkingDirectory(module, launcherPath, dirLength))
        return 0;

    // 5. The process-alias flag, used at step 7.
    int aliasOn = ReadFlagProperty(module, PROP_PROCESS_ALIAS);

    // 6. The runtime: beside the launcher, else installed.
    if (!ResolveRuntime(module, launcherPath, dirLength))
        return 0;
    TextCopy(launchState.runtimeHome, sizeof launchState.runtimeHome, launchState.runtimePath);

    // 7. In-process when asked and the runtime's jli.dll loads; else the
    //    program to start: javaw.exe (java.exe) or its copy under the launcher's name.
    launchState.inProcess = LoadLaunchLibrary(module, launcherPath, dirLength);
    if (!launchState.inProcess)
        MakeProcessAlias(aliasOn, launcherPath, dirLength, launchState.runtimePath, sizeof launchState.runtimePath);

    // 8. The argument line, and in-process its words.
    if (!BuildArgumentLine(module, launcherPath, tail))
        return 0;
    if (launchState.inProcess)
        SplitArgumentLine();
    return 1;
}

// Starts launchState.runtimePath without waiting, its command line the
// quoted path, a blank and launchState.argumentLine. Returns the process
// handle, or PLATFORM_SPAWN_FAILED (then PlatformErrorText tells why).
static PlatformProcess SpawnRuntime(void)
{
    char quoted[PATH_SIZE] = "";
    if (!AppendQuoted(quoted, sizeof quoted, launchState.runtimePath))
        return PLATFORM_SPAWN_FAILED;   // PrepareLaunch keeps the program path short enough
    return PlatformSpawn(launchState.runtimePath, quoted, launchState.argumentLine);
}

// Starts the application without waiting, into childProcess: in-process
// JLI_Launch on a thread of its own, else the runtime's program. Returns 1,
// or 0 after reporting MSG_SPAWN_FAILED (the watchdog's timer stopped
// first: no tick may read the failure value while the message is open).
static int StartApplication(void)
{
    launchState.childProcess = launchState.inProcess ? PlatformStartThread(RunLaunchLibrary) : SpawnRuntime();
    if (launchState.childProcess != PLATFORM_SPAWN_FAILED)
        return 1;
    if (!CONSOLE_LAUNCHER)
        StopWatchdog();
    ReportError(MSG_SPAWN_FAILED, PlatformErrorText());
    return 0;
}

// The console launcher's launch: the runtime (in-process: JLI_Launch on a
// thread of its own) shares the launcher's console and standard handles;
// Ctrl+C and Ctrl+Break reach it while the launcher lives on; the launcher
// returns the runtime's exit status once it has ended (1 when that cannot
// be read). No splash, no watchdog.
static int RunInConsole(void)
{
    PlatformSurviveConsoleInterrupts();
    if (!StartApplication())
        return 1;
    launchState.childExitCode = 1;
    PlatformWaitEnded(launchState.childProcess);
    ReadChildExitCode();
    return (int)launchState.childExitCode;
}

int LauncherMain(PlatformModule image, const char *tail, int showState)
{
    // 1. Prepare.
    if (!PrepareLaunch(tail))
        return 1;
    if (CONSOLE_LAUNCHER)
        return RunInConsole();

    // 2. The splash and wait flags, read through the running image. In-process
    //    the launcher waits: its end would end the application.
    launchState.splashOn = ReadFlagProperty(nullptr, PROP_SPLASH_ON);
    launchState.waitForApp = ReadFlagProperty(nullptr, PROP_WAIT_FOR_APP) | launchState.inProcess;
    int watched = launchState.splashOn || launchState.waitForApp;

    // 3. In-process, before any window exists: the app user model id.
    if (launchState.inProcess)
        SetAppUserModelId();

    // 4. The splash window and the one-second watchdog, when asked for. In-
    //    process without the splash no window is needed: step 7 waits.
    int waitsOnly = launchState.inProcess && !launchState.splashOn;
    if (watched && !waitsOnly && !StartWatchdog(image, showState))
        return 1;

    // 5. Start the runtime without waiting: JLI_Launch on a thread of its
    //    own, or the runtime's program.
    if (!StartApplication())
        return 1;

    // 6. Unwatched: done; the application runs on by itself.
    if (!watched)
        return 0;

    // 7. The message loop, until the watchdog posts the quit request; or
    //    the end of the launch thread, on a thread that owns no window.
    if (waitsOnly) {
        PlatformWaitEnded(launchState.childProcess);
        ReadChildExitCode();
    }
    while (!waitsOnly && PlatformMessageStep()) {
    }

    // 8. The last exit status the watchdog read.
    return (int)launchState.childExitCode;
}
