#include "runtime/java_version.h"

#include <string.h>

static int IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

static int IsSeparator(char c)
{
    return c == '.' || c == '_' || c == '+' || c == '-';
}

// Leaves `version` unusable (no numbers) and reports it.
static int Unusable(JavaVersion *version)
{
    memset(version, 0, sizeof *version);
    return 0;
}

int ParseJavaVersion(const char *text, JavaVersion *version)
{
    memset(version, 0, sizeof *version);
    const char *p = text;
    while (*p != '\0' && !IsDigit(*p))
        p++;
    while (IsDigit(*p)) {
        if (version->count == JAVA_VERSION_PARTS)
            return Unusable(version);
        uint32_t value = 0;
        for (int digits = 0; IsDigit(*p); digits++, p++) {
            // Nine digits reach at most 999999999, which fits 32 bits; leading zeros count as
            // digits.
            if (digits == 9)
                return Unusable(version);
            value = value * 10 + (uint32_t)(*p - '0');
        }
        version->part[version->count++] = value;
        // A separator counts only with a digit behind it, so "17-ea" ends as 17.
        if (!IsSeparator(*p) || !IsDigit(p[1]))
            break;
        p++;
    }
    if (version->count == 0)
        return 0;
    // "1.8.0_392" is read as 1, 8, 0, 392 and shifts to 8, 0, 392 with count 3; "1.9" stays as it
    // is.
    if (version->count >= 2 && version->part[0] == 1 && version->part[1] < 9) {
        for (int i = 1; i < JAVA_VERSION_PARTS; i++)
            version->part[i - 1] = version->part[i];
        // Clearing matters when all six parts were used, as the shift leaves the last one
        // duplicated.
        version->part[--version->count] = 0;
    }
    return 1;
}

int CompareJavaVersions(const JavaVersion *a, const JavaVersion *b, int parts)
{
    for (int i = 0; i < parts; i++) {
        // Compared rather than subtracted, because an unsigned difference would wrap.
        if (a->part[i] != b->part[i])
            return a->part[i] < b->part[i] ? -1 : 1;
    }
    return 0;
}

int JavaVersionInWindow(const JavaVersion *version, const JavaVersion *floor, const JavaVersion *ceiling)
{
    if (floor->count != 0 && CompareJavaVersions(version, floor, JAVA_VERSION_PARTS) < 0)
        return 0;
    // A ceiling of "11.0" admits 11.0.2 but not 11.1.
    return ceiling->count == 0 || CompareJavaVersions(version, ceiling, ceiling->count) <= 0;
}

int JavaVersionReadsAnsiCodePage(const JavaVersion *version)
{
    // The change came with 19 and went back into the 17 and 11 updates.
    uint32_t major = version->part[0];
    uint32_t since = major == 17 ? 5 : major == 11 ? 17 : 0;
    return major >= 19 || (since != 0 && (version->part[1] > 0 || version->part[2] >= since));
}
