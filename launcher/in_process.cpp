// The application in the launcher's own process: the runtime's jli.dll
// loaded here and its JLI_Launch called on a thread of its own, with the
// argv that the runtime's javaw.exe would have made of the argument line.
#include "launcher/launcher.h"

#include "core/launch_state.h"
#include "core/text.h"
#include "core/variant.h"
#include "properties/properties.h"

#include <string.h>

// JLI_Launch of jli.dll (Java 7 and later), C calling convention; jboolean
// is an unsigned char, jint a 32-bit int.
typedef int (*JliLaunchEntry)(int argc, char **argv, int jargc, const char **jargv, int appclassc,
                              const char **appclassv, const char *fullversion, const char *dotversion,
                              const char *pname, const char *lname, unsigned char javaargs,
                              unsigned char cpwildcard, unsigned char javaw, int32_t ergo);

static int IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

// Writes into buf (260 bytes) the full form (every level resolved, "\"
// throughout) of `head`, at most its first `count` bytes, followed by
// `tail`. 0 when it cannot be had.
static int FullPathOf(char *buf, const char *head, size_t count, const char *tail)
{
    char joined[260] = "";
    int fits = TextAppendCount(joined, sizeof joined, head, count);
    fits &= TextAppend(joined, sizeof joined, tail);
    return fits && PlatformFullPath(joined, buf, 260) != 0;
}

// jli.dll takes its runtime first from the running program's place: the
// directory above the program's directory when its bin holds java.dll,
// else its jre\bin. In-process the program is the launcher. 1 when the
// first such bin is there and is not `bin`, the resolved runtime's.
static int OtherRuntimeAbove(const char *launcherPath, int dirLength, const char *bin)
{
    static const char *const BELOW[] = {"\\..\\bin", "\\..\\jre\\bin"};
    for (const char *below : BELOW) {
        char candidate[260], probe[260];
        PlatformFileStatus status;
        if (FullPathOf(candidate, launcherPath, (size_t)dirLength, below)
            && FullPathOf(probe, candidate, sizeof candidate, "\\java.dll") && PlatformStat(probe, &status))
            return strcmp(candidate, bin) != 0;
    }
    return 0;
}

int LoadLaunchLibrary(PlatformModule module, const char *launcherPath, int dirLength)
{
    // <home>\bin holds jli.dll and the DLLs the runtime loads by name later
    // (its C runtime): it stays among the DLL directories. Without jli.dll
    // there is nothing to ask: the flag is not even read.
    char bin[260], library[260];
    if (!FullPathOf(bin, launchState.runtimePath, sizeof bin, "\\bin")
        || !FullPathOf(library, bin, sizeof bin, "\\jli.dll") || !PlatformFileExists(library)
        || !ReadFlagProperty(module, PROP_IN_PROCESS) || OtherRuntimeAbove(launcherPath, dirLength, bin)
        || !PlatformSetDllDirectory(bin))
        return 0;
    // No jli.dll (before Java 7), another bitness (error 193), no export.
    PlatformModule jli = PlatformLoadModule(library);
    launchState.jliLaunch = jli != nullptr ? PlatformLaunchEntry(jli) : nullptr;
    if (launchState.jliLaunch != nullptr)
        return 1;
    PlatformSetDllDirectory(nullptr);   // the spawned start finds the search as it was
    return 0;
}

// Every byte written stands for a byte read, and a word's NUL for the blank
// or the NUL after it: the words take at most the line's bytes, and each
// word but the last takes two of them with its blank.
static_assert(sizeof launchState.launchWords >= sizeof launchState.argumentLine, "the words fit");
static_assert(LAUNCH_ARGV_MAX >= 2 + (int)sizeof launchState.argumentLine / 2, "argv holds every word");

void SplitArgumentLine(void)
{
    char *out = launchState.launchWords;
    const char *p = launchState.argumentLine;
    int argc = 0;
    launchState.launchArgv[argc++] = launchState.launcherPath;
    for (;;) {
        while (IsBlank(*p))
            p++;
        if (*p == '\0')
            break;
        launchState.launchArgv[argc++] = out;
        int quoted = 0;
        while (*p != '\0' && (quoted || !IsBlank(*p))) {
            size_t slashes = 0;
            while (p[slashes] == '\\')
                slashes++;
            if (slashes != 0) {
                // Plain unless a quote follows: then 2n give n and the quote
                // still opens or closes, 2n+1 give n and a literal quote.
                size_t kept = p[slashes] == '"' ? slashes / 2 : slashes;
                for (size_t i = 0; i < kept; i++)
                    *out++ = '\\';
                p += slashes;
                if (*p == '"' && slashes % 2 != 0)
                    *out++ = *p++;
            } else if (*p == '"') {
                if (quoted && p[1] == '"') {
                    *out++ = '"';        // "" inside quotes: one quote, still quoted
                    p++;
                } else {
                    quoted = !quoted;
                }
                p++;
            } else {
                if (PlatformIsLeadByte((unsigned char)*p) && p[1] != '\0')
                    *out++ = *p++;       // a two-byte character stays whole
                *out++ = *p++;
            }
        }
        *out++ = '\0';
    }
    launchState.launchArgv[argc] = nullptr;
    launchState.launchArgc = argc;
}

unsigned char JliJavawFlag(void)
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
