#include "launcher/launcher.h"

#include "launcher/argument_line.h"
#include "launcher/options_files.h"

#include "core/environment.h"
#include "core/launch_state.h"
#include "core/messages.h"
#include "core/text.h"
#include "core/trace.h"
#include "core/variant.h"
#include "properties/properties.h"
#include "runtime/installed_runtime.h"
#include "runtime/java_version.h"
#include "runtime/process_alias.h"
#include "runtime/release_file.h"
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
    int code = LauncherMain(PlatformImageHandle(), tail, StartupShowState(flags, showWindow));
    TraceNumber("exit code", (uint32_t)code);
    return code;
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

// 1 when `path` starts from a drive's root ("C:\...") or a share ("\\...").
static int IsAbsolutePath(const char *path)
{
    return (path[0] != '\0' && path[1] == ':' && (path[2] == '\\' || path[2] == '/'))
        || (path[0] == '\\' && path[1] == '\\');
}

// PROP_WORK_DIR: joins it to the launcher's directory into workDir and
// changes to it; a failed change is not reported. With variables expanded,
// a value that became an absolute path is taken as it is. Returns 0 after
// reporting a value too long, else 1.
static int ChangeWorkingDirectory(PlatformModule module, const char *launcherPath, int dirLength)
{
    char relative[PROP_PATH_SIZE] = {0};
    int found = ReadExpandedProperty(module, PROP_WORK_DIR, relative, sizeof relative);
    if (found == 1 && ((launchState.expandVariables && IsAbsolutePath(relative))
                           ? TextCopy(launchState.workDir, sizeof launchState.workDir, relative)
                           : JoinToLauncherDir(launchState.workDir, sizeof launchState.workDir, launcherPath,
                                               dirLength, relative))) {
        TraceText("working dir", launchState.workDir);
        if (!PlatformChangeDir(launchState.workDir))
            TraceWindowsError("working dir not set", PlatformLastError());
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
        int present = RuntimePresent(home);
        TraceText(present ? "runtime dir" : "runtime dir lacks program", home);
        if (present)
            return 1;
    }
    return InstalledRuntimeBranch(module, launchState.runtimePath, sizeof launchState.runtimePath);
}

// Property 17 in a UTF-8 process (else nothing to do: 1): settles
// runtimeCodePage, the code page the runtime decodes its arguments with:
// UTF-8 when its release file names a version that reads the process's code
// page, else the system locale's.
// Such an older runtime still opens its files through the UTF-8 process
// code page: only ASCII means the same to both, so its home is made ASCII
// here and the launcher path must have an ASCII form. Returns 1 when the
// runtime may run in this process, 0 when it must be started (a path
// without an ASCII form, or a locale code page of more than one byte a
// character, whose second bytes the runtime's splitter would misread).
static int SettleRuntimeText(const char *launcherPath)
{
    if (!launchState.unicode || !launchState.utf8Process)
        return 1;
    JavaVersion version;
    uint32_t codePage = PLATFORM_CP_UTF8;
    if (!ParseJavaVersion(RuntimeRelease(), &version) || !JavaVersionReadsAnsiCodePage(&version))
        codePage = PlatformLegacyCodePage();
    launchState.runtimeCodePage = codePage;
    TraceNumber("runtime code page", codePage);
    if (codePage == PLATFORM_CP_UTF8)
        return 1;
    // The system locales' code pages of two bytes a character: 932, 936,
    // 949 and 950, the only ones from 932 to 950.
    if (codePage >= 932 && codePage <= 950)
        return 0;
    char jar[PATH_SIZE];
    TextCopy(jar, sizeof jar, launcherPath);
    return AsciiPath(jar) && AsciiPath(launchState.runtimePath);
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
    TraceText("launcher", launcherPath);

    // 2. The launcher's file opened as a module: its properties.
    PlatformModule module = PlatformLoadModule(launcherPath);
    if (module == nullptr) {
        ReportError(MSG_EXE_NOT_FOUND, launcherPath);
        return 0;
    }

    // 2a. Property 17: UTF-8 texts, whole in a UTF-8 process.
    launchState.unicode = ReadFlagProperty(module, PROP_UNICODE);
    launchState.utf8Process = PlatformAnsiCodePage() == PLATFORM_CP_UTF8;

    // 3. The error title; a longer one is cut.
    ReadPropertyCut(module, PROP_ERROR_TITLE, errorTitle, sizeof errorTitle);

    // 3a. Options files and variables; with either, the launcher's own two
    //     variables for the texts below and for the application.
    launchState.optionsFiles = ReadFlagProperty(module, PROP_OPTIONS_FILE);
    launchState.expandVariables = ReadFlagProperty(module, PROP_EXPAND_VARIABLES);
    if (launchState.optionsFiles || launchState.expandVariables)
        SetLauncherVariables();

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
    int mayRunHere = SettleRuntimeText(launcherPath);
    launchState.inProcess = mayRunHere && LoadLaunchLibrary(module, launcherPath, dirLength);
    if (!launchState.inProcess)
        MakeProcessAlias(aliasOn, launcherPath, dirLength, launchState.runtimePath, sizeof launchState.runtimePath);

    // 8. Property 17 in a UTF-8 process: a runtime that does not read UTF-8
    //    (an older one in-process, any started javaw.exe with its own code
    //    page) gets the launcher path in ASCII when it has such a form.
    uint32_t codePage = launchState.runtimeCodePage;
    if (codePage != 0 && !(launchState.inProcess && codePage == PLATFORM_CP_UTF8))
        AsciiPath(launcherPath);

    // 9. The argument line, and in-process its words.
    if (!BuildArgumentLine(module, launcherPath, tail))
        return 0;
    if (!launchState.inProcess)
        return 1;
    if (!SplitForRuntime())
        return 0;
    for (int i = 0; TraceOn() && i < launchState.launchArgc; i++)
        TraceText("argv", launchState.launchArgv[i]);
    return 1;
}

// Starts launchState.runtimePath without waiting, its command line the
// quoted path, a blank and launchState.argumentLine. A process alias that
// fails to start (another start may be rewriting it) gives way to the
// program it stands for, without a word. Returns the process handle, or
// PLATFORM_SPAWN_FAILED (then PlatformErrorText tells why).
static PlatformProcess SpawnRuntime(void)
{
    for (;;) {
        char quoted[PATH_SIZE] = "";
        TraceText("program", launchState.runtimePath);
        TraceText("arguments", launchState.argumentLine);
        // PrepareLaunch keeps the program path short enough to quote.
        PlatformProcess process = AppendQuoted(quoted, sizeof quoted, launchState.runtimePath)
                                      ? PlatformSpawn(launchState.runtimePath, quoted, launchState.argumentLine)
                                      : PLATFORM_SPAWN_FAILED;
        if (process != PLATFORM_SPAWN_FAILED || launchState.aliasOf[0] == '\0')
            return process;
        TraceWindowsError("alias failed", PlatformLastError());
        TextCopy(launchState.runtimePath, sizeof launchState.runtimePath, launchState.aliasOf);
        launchState.aliasOf[0] = '\0';
    }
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
    TraceWindowsError("start failed", PlatformLastError());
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
    TraceText("waiting for", "application");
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
    TraceText("waiting for", launchState.waitForApp ? "application" : "splash");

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
