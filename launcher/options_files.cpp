#include "launcher/options_files.h"

#include "launcher/argument_line.h"

#include "core/environment.h"
#include "core/launch_state.h"
#include "core/messages.h"
#include "core/text.h"
#include "core/trace.h"
#include "properties/properties.h"

#include <string.h>

// Kept out of the stack: frames stay small.
static char expandSource[PROP_OPTIONS_SIZE];
static char optionsText[OPTIONS_FILE_MAX + 1];
static char optionLine[PROP_OPTIONS_SIZE];      // a line as read, then in the process's code page
static uint16_t optionWide[PROP_OPTIONS_SIZE];
static char optionExpanded[PROP_OPTIONS_SIZE];

int ReadExpandedProperty(PlatformModule module, uint16_t id, char *dst, size_t size)
{
    if (!launchState.expandVariables)
        return ReadProperty(module, id, dst, size);
    int found = ReadProperty(module, id, expandSource, sizeof expandSource);
    if (found != 1)
        return found;
    return ExpandVariables(expandSource, dst, size) ? 1 : PROPERTY_TOO_LONG;
}

static int IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r';
}

// Reports `message` for line `number` of the file at `path`: the path, the
// line's number and, when given, the line itself (cut to fit).
static void ReportLine(const char *message, const char *path, uint32_t number, const char *shown)
{
    char detail[160], digits[TEXT_DECIMAL_SIZE];
    TextCopy(detail, sizeof detail, TextDecimal(digits, number));
    if (shown != nullptr) {
        TextAppend(detail, sizeof detail, ": ");
        TextAppend(detail, sizeof detail, shown);
    }
    ReportError(message, path, MSG_ITEM_LINE, detail);
}

static void ReportTooLongFile(const char *path)
{
    ReportError(MSG_TOO_LONG, MSG_ITEM_OPTIONS_FILE, path, ".");
}

int AppendOptionsText(const char *text, uint32_t length, const char *path, char *line, size_t size)
{
    uint32_t at = 0, number = 0;
    int options = 0;
    if (length >= 3 && memcmp(text, "\xEF\xBB\xBF", 3) == 0)
        at = 3;
    while (at < length) {
        number++;
        uint32_t end = at;
        while (end < length && text[end] != '\n')
            end++;
        uint32_t next = end + 1;
        while (at < end && IsSpace(text[at]))
            at++;
        while (end > at && IsSpace(text[end - 1]))
            end--;
        uint32_t count = end - at;
        const char *raw = text + at;
        at = next;
        if (count == 0 || raw[0] == '#')
            continue;
        if (count >= sizeof optionLine) {
            ReportTooLongFile(path);
            return -1;
        }
        memcpy(optionLine, raw, count);
        optionLine[count] = '\0';
        // A NUL inside (UTF-16 text) or bytes that are no UTF-8.
        if (memchr(raw, '\0', count) != nullptr
            || PlatformToWide(PLATFORM_CP_UTF8, optionLine, optionWide, PROP_OPTIONS_SIZE) == 0) {
            ReportLine(MSG_OPTIONS_NOT_UTF8, path, number, nullptr);
            return -1;
        }
        if (PlatformFromWide(PLATFORM_CP_ANSI, optionWide, optionLine, sizeof optionLine) == 0) {
            ReportTooLongFile(path);
            return -1;
        }
        if (optionLine[0] != '-') {
            ReportLine(MSG_OPTIONS_BAD_LINE, path, number, optionLine);
            return -1;
        }
        if (!ExpandVariables(optionLine, optionExpanded, sizeof optionExpanded)
            || !AppendQuotedArgument(line, size, optionExpanded)) {
            ReportTooLongFile(path);
            return -1;
        }
        options++;
    }
    return options;
}

// Reads and appends one options file; a missing one is passed over.
static int AppendOptionsFile(const uint16_t *path, char *line, size_t size)
{
    TraceWide("options file", path);
    uint32_t error = 0;
    int32_t got = PlatformReadFileWide(path, optionsText, sizeof optionsText, &error);
    if (got < 0 && (error == 2 || error == 3)) {
        TraceNumber("options missing, error", error);
        return 1;
    }
    char shown[NARROW_PATH_SIZE];
    if (PlatformWideToAnsi(path, shown, sizeof shown) == 0)
        shown[0] = '\0';
    if (got < 0 || (uint32_t)got > OPTIONS_FILE_MAX) {
        TraceNumber("options unreadable, error", got < 0 ? error : 0);
        ReportError(MSG_OPTIONS_UNREADABLE, shown);
        return 0;
    }
    int options = AppendOptionsText(optionsText, (uint32_t)got, shown, line, size);
    TraceNumber("options read", (uint32_t)options);
    return options >= 0;
}

// Appends the units of `text` before `end` (or its zero unit) to the wide
// path in `path` of `*used` units (PATH_SIZE in all). 0 when it does not fit.
static int AppendUnits(uint16_t *path, uint32_t *used, const uint16_t *text, const uint16_t *end)
{
    for (; text != end && *text != 0; text++) {
        if (*used + 1 >= PATH_SIZE)
            return 0;
        path[(*used)++] = *text;
    }
    path[*used] = 0;
    return 1;
}

int AppendOptionsFiles(char *line, size_t size)
{
    if (!launchState.optionsFiles)
        return 1;
    // "\<name>": the launcher's file name less a final ".exe" in any case.
    const uint16_t *exe = launchState.launcherPathWide;
    const uint16_t *name = exe, *end = exe;
    for (; *end != 0; end++)
        if (*end == '\\')
            name = end;
    if (end - name > 4 && end[-4] == '.' && (end[-3] | 0x20) == 'e' && (end[-2] | 0x20) == 'x'
        && (end[-1] | 0x20) == 'e')
        end -= 4;
    const uint16_t *suffix = (const uint16_t *)u".vmoptions";

    // Beside the launcher; a path too long for the system is none.
    uint16_t path[PATH_SIZE];
    uint32_t used = 0;
    if (AppendUnits(path, &used, exe, end) && AppendUnits(path, &used, suffix, nullptr)
        && !AppendOptionsFile(path, line, size))
        return 0;

    // The user's own: any unelevated program of the user may write it.
    if (PlatformElevated())
        return 1;   // (an elevated launcher writes no trace)
    used = PlatformExpandWide((const uint16_t *)u"%APPDATA%", path, PATH_SIZE);
    if (used < 2 || used > PATH_SIZE || path[0] == '%') {
        TraceText("options file skipped", "no APPDATA");
        return 1;
    }
    used--;
    if (AppendUnits(path, &used, name, end) && AppendUnits(path, &used, name, end)
        && AppendUnits(path, &used, suffix, nullptr))
        return AppendOptionsFile(path, line, size);
    return 1;
}
