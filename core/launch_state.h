// LaunchState: the one process-wide record of settings and progress. It is
// zero when the process starts and never reset; each field is written only by
// the operations named beside it. Capacities count the terminating NUL.
//
// The other process-wide storage, each kept beside the one code that uses
// it: errorTitle (core/messages.cpp, the reports' caption); the wider
// search's state in progress, `search` (runtime/runtime_discovery.cpp); two
// scratch buffers kept out of the stack, the release file's head
// (ReleaseVersion) and the PE header (VisitImportedDlls); the wide copy of
// a text being converted (TextFromUtf8) and the runtime's command line
// (SplitForRuntime); and in platform/win32.cpp the armed timer's callback,
// the widened spawn texts and, on i686, the JLI_Launch and JLI_CmdToArgs
// thunks' targets.
#ifndef TOVEMIRA_LAUNCH_STATE_H
#define TOVEMIRA_LAUNCH_STATE_H

#include "core/launch_ids.h"
#include "core/paths.h"
#include "platform/platform.h"

#include <stdint.h>

const uint32_t STILL_ACTIVE_STATUS = 259;   // exit status of a process that still runs

// Room for a release file's version text, with its NUL.
const size_t RELEASE_VERSION_SIZE = 128;

// Where the runtime home came from (LaunchState::runtimeSource). The wider
// search reports its row's number instead (its first two rows are these two
// keys), JAVA_HOME the row count + 1.
const int32_t RUNTIME_SOURCE_NONE = 0;                  // beside the launcher, or nothing found yet
const int32_t RUNTIME_SOURCE_RUNTIME_ENVIRONMENT = 1;   // JavaSoft's runtime-environment key
const int32_t RUNTIME_SOURCE_DEVELOPMENT_KIT = 2;       // JavaSoft's development-kit key; the runtime in "\jre"

// Most entries of the in-process argv, its closing null included: the
// runtime's splitter may add words of JDK_JAVA_OPTIONS and @argfiles to
// those of the argument line.
const int LAUNCH_ARGV_MAX = 4096;

struct LaunchState {
    char splashCloseTitle[PROP_TITLE_SIZE]; // ShowSplash
    char argumentLine[PROP_OPTIONS_SIZE]; // BuildArgumentLine
    char runtimePath[PATH_SIZE];      // PrepareLaunch, FindInstalledRuntime, MakeProcessAlias
    char workDir[PROP_PATH_SIZE]; // PrepareLaunch
    char bestVersion[128];        // ScanVersionKeys
    char versionCeiling[PROP_VERSION_SIZE]; // PrepareLaunch
    char versionFloor[PROP_VERSION_SIZE]; // PrepareLaunch
    int32_t splashOn;             // LauncherMain; cleared when the splash is hidden
    int32_t waitForApp;           // LauncherMain
    uint32_t childExitCode;       // ReadChildExitCode
    int32_t runtimeSource;        // RUNTIME_SOURCE_*; the wider search: its row's number
    PlatformProcess childProcess; // LauncherMain (PLATFORM_SPAWN_FAILED after a failed start)
    PlatformWindow splashWindow;  // StartWatchdog
    int32_t splashSecondsLeft;    // ShowSplash, WatchdogTick
    int32_t timeoutIsError;       // ShowSplash
    PlatformFileStatus fileStatus; // every successful file-status query
    int32_t inProcess;            // PrepareLaunch: the application runs on childProcess, a thread
    void *jliLaunch;              // LoadLaunchLibrary: JLI_Launch of the runtime's jli.dll
    char launcherPath[PATH_SIZE];     // PrepareLaunch
    int32_t launchArgc;           // SplitArgumentLine
    char *launchArgv[LAUNCH_ARGV_MAX]; // SplitArgumentLine: argv[0] is launcherPath; null-ended
    char launchWords[PROP_OPTIONS_SIZE]; // SplitArgumentLine: the words of argumentLine
    int32_t unicode;              // PrepareLaunch: property 17
    int32_t utf8Process;          // PrepareLaunch: the process's ANSI code page is UTF-8
    uint32_t runtimeCodePage;     // SettleRuntimeText: the code page the runtime decodes its arguments with; 0 unknown
    PlatformModule jliModule;     // LoadLaunchLibrary: the runtime's jli.dll
    uint16_t launcherPathWide[PATH_SIZE]; // LauncherPath: the running image's long path as reported
    int32_t optionsFiles;         // PrepareLaunch: PROP_OPTIONS_FILE set
    int32_t expandVariables;      // PrepareLaunch: PROP_EXPAND_VARIABLES set
    char aliasOf[PATH_SIZE];      // MakeProcessAlias: the program its copy in runtimePath stands for
    char runtimeHome[PATH_SIZE];  // PrepareLaunch: the runtime's home, kept past the process alias
    int32_t releaseRead;          // RuntimeRelease: runtimeRelease holds the home's release version
    char runtimeRelease[RELEASE_VERSION_SIZE]; // RuntimeRelease: that JAVA_VERSION text, "" when none
};

extern LaunchState launchState;

// Reads the application's exit status into childExitCode: the launch
// thread's in-process, else the runtime process's; STILL_ACTIVE_STATUS while
// it runs. Leaves childExitCode unchanged when the status cannot be read.
void ReadChildExitCode(void);

#endif
