#include "launcher/argument_line.h"

#include "core/launch_state.h"
#include "core/messages.h"
#include "core/text.h"
#include "properties/properties.h"
#include "runtime/startup_cache.h"

#include <string.h>

static int IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

const char *CommandLineTail(const char *commandLine)
{
    const char *p = commandLine;
    while (IsBlank(*p))
        p++;
    // The program name: a quoted one runs to the closing quote (or the end,
    // when the quote is never closed), an unquoted one to the first blank.
    if (*p == '"') {
        p++;
        while (*p != '\0' && *p != '"')
            p++;
        if (*p == '"')
            p++;
    } else {
        while (*p != '\0' && !IsBlank(*p))
            p++;
    }
    while (IsBlank(*p))
        p++;
    return p;
}

int AppendQuoted(char *dst, size_t size, const char *path)
{
    int fits = TextAppend(dst, size, "\"");
    fits &= TextAppend(dst, size, path);
    fits &= TextAppend(dst, size, "\"");
    return fits;
}

int BuildArgumentLine(PlatformModule module, const char *launcherPath, const char *tail)
{
    char *line = launchState.argumentLine;
    const size_t size = sizeof launchState.argumentLine;

    char appArgs[PROP_APP_ARGS_SIZE] = {0};
    if (ReadProperty(module, PROP_APP_ARGS, appArgs, sizeof appArgs) == PROPERTY_TOO_LONG) {
        ReportTooLong(MSG_ITEM_APP_ARGS);
        return 0;
    }

    // The options open the line; without them it starts at "-jar".
    line[0] = '\0';
    if (ReadProperty(module, PROP_RUNTIME_OPTIONS, line, size) == PROPERTY_TOO_LONG) {
        ReportTooLong(MSG_ITEM_RUNTIME_OPTIONS);
        return 0;
    }
    // The startup cache's options, only where the rest of the line still
    // fits after them: blank, "-jar ", two quotes and two blanks.
    AppendStartupCache(module, line, size, strlen(launcherPath) + strlen(appArgs) + strlen(tail) + 10);

    // Nothing is trimmed or quoted but the launcher path: a text of blanks
    // counts as present and keeps its blanks.
    int fits = 1;
    if (line[0] != '\0')
        fits &= TextAppend(line, size, " ");
    fits &= TextAppend(line, size, "-jar ");
    fits &= AppendQuoted(line, size, launcherPath);
    if (appArgs[0] != '\0') {
        fits &= TextAppend(line, size, " ");
        fits &= TextAppend(line, size, appArgs);
    }
    if (!fits) {
        ReportTooLong(MSG_ITEM_ARGUMENT_LINE);
        return 0;
    }

    if (tail[0] != '\0') {
        if (!TextAppend(line, size, " ") || !TextAppend(line, size, tail)) {
            ReportTooLong(MSG_ITEM_COMMAND_TAIL);
            return 0;
        }
    }
    return 1;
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
