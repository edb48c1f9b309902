#include "core/trace.h"

// Off until the trace's writer is built: every call returns at once.

void TraceStart(void)
{
}

int TraceOn(void)
{
    return 0;
}

void TraceText(const char *, const char *)
{
}

void TraceBytes(const char *, const char *, uint32_t)
{
}

void TraceWide(const char *, const uint16_t *)
{
}

void TraceNumber(const char *, uint32_t)
{
}

void TraceWindowsError(const char *, uint32_t)
{
}
