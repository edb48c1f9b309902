#include "launcher/argument_line.h"

#include "core/launch_state.h"
#include "core/messages.h"
#include "core/text.h"
#include "core/trace.h"
#include "launcher/options_files.h"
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

int AppendQuotedArgument(char *dst, size_t size, const char *arg)
{
    int fits = dst[0] == '\0' || TextAppend(dst, size, " ");
    if (arg[strcspn(arg, " \t\"")] == '\0')
        return fits & TextAppend(dst, size, arg);
    fits &= TextAppend(dst, size, "\"");
    for (const char *p = arg;; p++) {
        size_t slashes = 0;
        while (p[slashes] == '\\')
            slashes++;
        // Backslashes are plain unless a quote follows: before an inner
        // quote and before the closing one they are doubled.
        size_t kept = p[slashes] == '"' || p[slashes] == '\0' ? 2 * slashes : slashes;
        for (size_t i = 0; i < kept; i++)
            fits &= TextAppend(dst, size, "\\");
        p += slashes;
        if (*p == '\0')
            break;
        if (*p == '"')
            fits &= TextAppend(dst, size, "\\");
        // A two-byte character stays whole: its second byte may be a backslash.
        size_t bytes = PlatformIsLeadByte((unsigned char)*p) && p[1] != '\0' ? 2 : 1;
        fits &= TextAppendCount(dst, size, p, bytes);
        p += bytes - 1;
    }
    return fits & TextAppend(dst, size, "\"");
}

int BuildArgumentLine(PlatformModule module, const char *launcherPath, const char *tail)
{
    char *line = launchState.argumentLine;
    const size_t size = sizeof launchState.argumentLine;

    char appArgs[PROP_APP_ARGS_SIZE] = {0};
    if (ReadExpandedProperty(module, PROP_APP_ARGS, appArgs, sizeof appArgs) == PROPERTY_TOO_LONG) {
        ReportTooLong(MSG_ITEM_APP_ARGS);
        return 0;
    }

    // The options open the line; without them it starts at "-jar".
    line[0] = '\0';
    if (ReadExpandedProperty(module, PROP_RUNTIME_OPTIONS, line, size) == PROPERTY_TOO_LONG) {
        ReportTooLong(MSG_ITEM_RUNTIME_OPTIONS);
        return 0;
    }
    if (!AppendOptionsFiles(line, size))
        return 0;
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

// The runtime's own launcher splits its command line by these rules (which
// differ from the C runtime's where quotes follow a quote): n backslashes
// before a quote give n/2 and, for odd n, a literal quote; a quote right
// after a quote, outside quotes, is kept and opens them; a blank outside
// quotes ends the word, and the next word starts at the first character that
// is not a blank.
void SplitArgumentLine(void)
{
    char *out = launchState.launchWords;
    const char *p = launchState.argumentLine;
    int argc = 0;
    launchState.launchArgv[argc++] = launchState.launcherPath;
    while (IsBlank(*p))
        p++;
    while (*p != '\0') {
        launchState.launchArgv[argc++] = out;
        int quotes = 0, separator = 0;
        size_t slashes = 0;
        char prev = '\0';
        for (; *p != '\0'; p++) {
            char c = *p;
            if (separator && !IsBlank(c))
                break;
            if (c == '\\') {
                slashes++;
                prev = c;
                continue;
            }
            if (prev == '\\') {
                for (size_t i = c == '"' ? slashes / 2 : slashes; i != 0; i--)
                    *out++ = '\\';
            }
            if (c == '"') {
                if (prev == '\\' && slashes % 2 != 0)
                    *out++ = c;          // an escaped quote
                else if (prev == '"' && quotes % 2 == 0)
                    *out++ = c, quotes++;   // every other quote of a run: kept, and opens
                else if (prev == '\\' || quotes == 0)
                    quotes++;
                else
                    quotes--;
            } else if (IsBlank(c) && quotes % 2 == 0) {
                separator = 1;
            } else {
                if (PlatformIsLeadByte((unsigned char)c) && p[1] != '\0')
                    *out++ = *p++;       // a two-byte character stays whole
                *out++ = *p;
            }
            slashes = 0;
            prev = c;
        }
        while (prev == '\\' && slashes-- != 0)
            *out++ = '\\';
        *out++ = '\0';
    }
    launchState.launchArgv[argc] = nullptr;
    launchState.launchArgc = argc;
}
