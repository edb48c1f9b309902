// The application in the launcher's own process: the runtime's jli.dll
// loaded here and its JLI_Launch called on a thread of its own, with the
// argv that the runtime's javaw.exe would have made of the argument line.
#include "launcher/launcher.h"

#include "launcher/argument_line.h"

#include "core/launch_state.h"
#include "core/messages.h"
#include "core/text.h"
#include "core/trace.h"
#include "core/variant.h"
#include "properties/properties.h"
#include "runtime/java_version.h"
#include "runtime/release_file.h"

#include <string.h>

// JLI_Launch of jli.dll (Java 7 and later; in-process only from Java 9 on,
// or a runtime in the directory above the launcher's), C calling convention; jboolean
// is an unsigned char, jint a 32-bit int.
typedef int (*JliLaunchEntry)(int argc, char **argv, int jargc, const char **jargv, int appclassc,
                              const char **appclassv, const char *fullversion, const char *dotversion,
                              const char *pname, const char *lname, unsigned char javaargs,
                              unsigned char cpwildcard, unsigned char javaw, int32_t ergo);

// Writes into buf (PATH_SIZE bytes) the full form (every level resolved, "\"
// throughout) of `head`, at most its first `count` bytes, followed by
// `tail`. 0 when it cannot be had.
static int FullPathOf(char *buf, const char *head, size_t count, const char *tail)
{
    char joined[PATH_SIZE] = "";
    int fits = TextAppendCount(joined, sizeof joined, head, count);
    fits &= TextAppend(joined, sizeof joined, tail);
    return fits && PlatformFullPath(joined, buf, PATH_SIZE) != 0;
}

// jli.dll takes its runtime first from the running program's place: the
// directory above the program's directory when its bin holds java.dll,
// else its jre\bin. In-process the program is the launcher. Returns 1 when
// the first such bin is `bin`, the resolved runtime's (paths compared as
// Windows does, letter case aside), -1 when it is another one, 0 when there
// is none.
static int RuntimeAbove(const char *launcherPath, int dirLength, const char *bin)
{
    static const char *const BELOW[] = {"\\..\\bin", "\\..\\jre\\bin"};
    for (const char *below : BELOW) {
        char candidate[PATH_SIZE], probe[PATH_SIZE];
        PlatformFileStatus status;
        if (FullPathOf(candidate, launcherPath, (size_t)dirLength, below)
            && FullPathOf(probe, candidate, sizeof candidate, "\\java.dll") && PlatformStat(probe, &status))
            return TextEqualNoCase(candidate, bin) ? 1 : -1;
    }
    return 0;
}

// The major version the resolved runtime's release file names; 0 when it
// cannot be read.
static uint32_t ReleaseMajor(void)
{
    JavaVersion version;
    uint32_t major = ParseJavaVersion(RuntimeRelease(), &version) ? version.part[0] : 0;
    TraceNumber("release major", major);
    return major;
}

int LoadLaunchLibrary(PlatformModule module, const char *launcherPath, int dirLength)
{
    // <home>\bin holds jli.dll and the DLLs the runtime loads by name later
    // (its C runtime): it stays among the DLL directories.
    char bin[PATH_SIZE], library[PATH_SIZE];
    if (!FullPathOf(bin, launchState.runtimePath, sizeof bin, "\\bin")
        || !FullPathOf(library, bin, sizeof bin, "\\jli.dll") || !PlatformFileExists(library)) {
        TraceText("spawn, no jli.dll", launchState.runtimePath);
        return 0;
    }
    // Without jli.dll there is nothing to ask: the flag is not even read.
    if (!ReadFlagProperty(module, PROP_IN_PROCESS)) {
        TraceText("spawn, in_process off", library);
        return 0;
    }
    // jli.dll must take the resolved runtime for its own. Failing the
    // launcher's place, jli.dll of Java 9 and later takes the runtime it
    // belongs to; before Java 9 it looks only in the registry, for a public
    // runtime of the version the caller names (none), and ends the process
    // when it finds none. A runtime without a readable release file counts
    // as one before Java 9.
    uint32_t major = ReleaseMajor();
    int above = RuntimeAbove(launcherPath, dirLength, bin);
    if (above < 0 || (above == 0 && major < 9)) {
        TraceText("spawn, jli.dll would take another runtime", launcherPath);
        return 0;
    }
    if (!PlatformSetDllDirectory(bin)) {
        TraceWindowsError("spawn, SetDllDirectory", PlatformLastError());
        return 0;
    }
    // No jli.dll (before Java 7), another bitness (error 193), no export.
    PlatformModule jli = PlatformLoadModule(library);
    if (jli == nullptr)
        TraceWindowsError("spawn, LoadLibrary", PlatformLastError());
    launchState.jliLaunch = jli != nullptr ? PlatformLaunchEntry(jli) : nullptr;
    launchState.jliModule = jli;
    if (launchState.jliLaunch != nullptr) {
        TraceText("in-process", library);
        // As the runtime's javaw.exe declares itself: per-monitor DPI-aware
        // from Java 9 on; Java 8 does not scale and stays unaware.
        if (major >= 9)
            TraceNumber("DPI-aware", (uint32_t)PlatformSetPerMonitorDpiAware());
        return 1;
    }
    TraceText("spawn, no JLI_Launch", library);
    PlatformSetDllDirectory(nullptr);   // the spawned start finds the search as it was
    return 0;
}

int SplitForRuntime(void)
{
    char *line = launchState.argumentLine;
    // UTF-8 stays as it is; an older runtime gets its locale's code page.
    if (launchState.runtimeCodePage != 0)
        TextFromUtf8(line, sizeof launchState.argumentLine, launchState.runtimeCodePage);
    // The command line the runtime's javaw.exe would have had. The runtime
    // keeps its words: launchArgv points into them.
    static char commandLine[PATH_SIZE + 3 + sizeof launchState.argumentLine];
    commandLine[0] = '\0';
    AppendQuoted(commandLine, sizeof commandLine, launchState.launcherPath);
    TextAppend(commandLine, sizeof commandLine, " ");
    TextAppend(commandLine, sizeof commandLine, line);
    PlatformStdArg *words = nullptr;
    int count = PlatformRuntimeSplit(launchState.jliModule, commandLine, &words);
    TraceNumber("JLI_CmdToArgs words", (uint32_t)count);
    if (count < 0) {
        SplitArgumentLine();
        return 1;
    }
    if (count >= LAUNCH_ARGV_MAX) {
        ReportTooLong(MSG_ITEM_ARGUMENT_LINE);
        return 0;
    }
    for (int i = 0; i < count; i++)
        launchState.launchArgv[i] = words[i].arg;
    launchState.launchArgv[count] = nullptr;
    launchState.launchArgc = count;
    return 1;
}

// The javaw argument of JLI_Launch: 1, so that the runtime reports its own
// errors in a message box as its javaw.exe does. A console variant gives 0
// (errors on standard error, as java.exe).
static unsigned char JliJavawFlag(void)
{
    return CONSOLE_LAUNCHER ? 0 : 1;   // the console launcher's errors go to its console
}

uint32_t RunLaunchLibrary(void)
{
    JliLaunchEntry launch = (JliLaunchEntry)launchState.jliLaunch;
    return (uint32_t)launch(launchState.launchArgc, launchState.launchArgv, 0, nullptr, 0, nullptr, "", "", "java",
                            "java", 0, 1, JliJavawFlag(), 0);
}

void SetAppUserModelId(void)
{
    char id[PROP_APP_USER_MODEL_ID_SIZE];
    uint16_t wide[PROP_APP_USER_MODEL_ID_SIZE];
    if (ReadProperty(nullptr, PROP_APP_USER_MODEL_ID, id, sizeof id) == 1
        && PlatformAnsiToWide(id, wide, PROP_APP_USER_MODEL_ID_SIZE) != 0)
        PlatformSetAppUserModelId(wide);
}
