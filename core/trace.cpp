#include "core/trace.h"

#include "core/text.h"
#include "platform/platform.h"

#ifndef TOVEMIRA_LAUNCHER_VERSION
#define TOVEMIRA_LAUNCHER_VERSION "unknown"
#endif
#if defined(__x86_64__)
#define TOVEMIRA_TRACE_ARCH "x86_64"
#else
#define TOVEMIRA_TRACE_ARCH "i686"
#endif
#if TOVEMIRA_CONSOLE_LAUNCHER
#define TOVEMIRA_TRACE_VARIANT "console"
#else
#define TOVEMIRA_TRACE_VARIANT "gui"
#endif

static PlatformFile traceFile = PLATFORM_NO_FILE;

// One line is made at a time (the launch and a helper thread may both
// trace): the lock guards the buffers below. A value longer than they hold
// is cut, never written past. Kept out of the stack: frames stay small.
static volatile long traceBusy;
const uint32_t TRACE_UNITS = 2700;
const uint32_t LABEL_MAX = 60;
static uint16_t traceWide[TRACE_UNITS];
static char traceNarrow[2600];
static char traceLine[3 * TRACE_UNITS + LABEL_MAX + 4];
static uint32_t traceUsed;   // units of traceWide filled

int TraceOn(void)
{
    return traceFile != PLATFORM_NO_FILE;
}

void TraceStart(void)
{
    traceFile = PLATFORM_NO_FILE;
    uint16_t path[1024];
    uint32_t length = PlatformExpandWide((const uint16_t *)u"%TOVEMIRA_TRACE%", path, 1024);
    // Unset (the name comes back as written), empty or longer than a path
    // can be: no trace. Nor for an elevated launcher: the path is the
    // user's to choose, the rights would be the administrator's.
    if (length < 2 || length > 1024 || path[0] == '%' || PlatformElevated())
        return;
    traceFile = PlatformCreateFileWide(path);
    TraceText("tovemira launcher", TOVEMIRA_LAUNCHER_VERSION " " TOVEMIRA_TRACE_ARCH " " TOVEMIRA_TRACE_VARIANT);
}

// Starts a line: 0 when no trace is written, else 1 with the lock taken.
static int Begin(void)
{
    if (!TraceOn())
        return 0;
    while (__sync_lock_test_and_set(&traceBusy, 1)) {
    }
    traceUsed = 0;
    return 1;
}

// Puts at most `count` bytes of a narrow text in the process's code page.
static void PutNarrow(const char *text, uint32_t count)
{
    uint32_t n = 0;
    for (; n < count && n + 1 < sizeof traceNarrow && text[n] != '\0'; n++)
        traceNarrow[n] = text[n];
    traceNarrow[n] = '\0';
    uint32_t got = PlatformToWide(PLATFORM_CP_ANSI, traceNarrow, traceWide + traceUsed, TRACE_UNITS - traceUsed);
    traceUsed += got > 0 ? got - 1 : 0;
}

static void PutDecimal(uint32_t number)
{
    char digits[TEXT_DECIMAL_SIZE];
    PutNarrow(TextDecimal(digits, number), TEXT_DECIMAL_SIZE);
}

// Writes "label: " and traceWide's units as one UTF-8 line, line breaks
// inside made blanks, and lets go of the lock. A failed write is ignored.
static void End(const char *label)
{
    traceWide[traceUsed] = 0;
    uint32_t used = 0;
    while (*label != '\0' && used < LABEL_MAX)
        traceLine[used++] = *label++;
    traceLine[used++] = ':';
    traceLine[used++] = ' ';
    uint32_t got = PlatformFromWide(PLATFORM_CP_UTF8, traceWide, traceLine + used, sizeof traceLine - used - 2);
    used += got > 0 ? got - 1 : 0;
    for (uint32_t i = 0; i < used; i++)
        if (traceLine[i] == '\r' || traceLine[i] == '\n')
            traceLine[i] = ' ';
    traceLine[used++] = '\r';
    traceLine[used++] = '\n';
    PlatformWriteFile(traceFile, traceLine, used);
    __sync_lock_release(&traceBusy);
}

void TraceBytes(const char *label, const char *text, uint32_t count)
{
    if (!Begin())
        return;
    PutNarrow(text, count);
    End(label);
}

void TraceText(const char *label, const char *text)
{
    TraceBytes(label, text, (uint32_t)-1);
}

void TraceWide(const char *label, const uint16_t *text)
{
    if (!Begin())
        return;
    while (*text != 0 && traceUsed + 1 < TRACE_UNITS)
        traceWide[traceUsed++] = *text++;
    End(label);
}

void TraceNumber(const char *label, uint32_t number)
{
    if (!Begin())
        return;
    PutDecimal(number);
    End(label);
}

void TraceWindowsError(const char *label, uint32_t code)
{
    if (!Begin())
        return;
    PutNarrow("error ", 6);
    PutDecimal(code);
    uint32_t bare = traceUsed;
    PutNarrow(": ", 2);
    uint32_t got = PlatformErrorTextWide(code, traceWide + traceUsed, TRACE_UNITS - traceUsed);
    traceUsed += got < TRACE_UNITS - traceUsed ? got : 0;
    // The system's text ends in a line break; without one: the code alone.
    while (traceUsed > bare + 2 && traceWide[traceUsed - 1] <= ' ')
        traceUsed--;
    if (traceUsed == bare + 2)
        traceUsed = bare;
    End(label);
}

void TraceProperty(uint16_t id, const char *data, uint32_t length, int terminated)
{
    if (!Begin())
        return;
    PutDecimal(id);
    PutNarrow(terminated ? " " : " (no NUL) ", 10);
    PutNarrow(data, length);
    End("property");
}
