/* Small pieces the end-to-end helper programs share. */
#ifndef TOVEMIRA_E2E_HELPER_COMMON_H
#define TOVEMIRA_E2E_HELPER_COMMON_H

#include <windows.h>
#include <string.h>

/* Seconds since 1970 (UTC), the clock the Linux side of the tests reads. */
static inline double UnixNow(void)
{
    FILETIME ft;
    ULARGE_INTEGER t;
    GetSystemTimeAsFileTime(&ft);
    t.LowPart = ft.dwLowDateTime;
    t.HighPart = ft.dwHighDateTime;
    return (double)(t.QuadPart - 116444736000000000ULL) / 1e7;
}

/* Cuts the line end (LF or CRLF) off a line read with fgets. */
static inline void TrimLineEnd(char *s)
{
    size_t n = strlen(s);
    while (n > 0 && (s[n - 1] == '\n' || s[n - 1] == '\r'))
        s[--n] = 0;
}

#endif
